#include "board/odds_board.h"

#include "odds/odds_table.h"
#include "platform/decimal_separator.h"

#include <utility>

OddsBoard::OddsBoard(FeedLocation feed)
    : m_feed{std::move(feed)}, m_sport{initialSport()}, m_decimalSeparator{readDecimalSeparator()} {
    m_oddsFile.setPath((m_feed.folder / OddsFileName).string());
}

void OddsBoard::selectSport(const Sport& sport) {
    m_sport = sport;
    rebuild();
}

void OddsBoard::setOddsFormat(OddsFormat format) {
    m_format = format;
    rebuild();
}

// The file's identity is taken before the read, so that a file put in its place meanwhile shows
// as a change, never as the one read.
void OddsBoard::rebuild() {
    m_rebuiltFrom = fileIdentity(m_oddsFile.path());
    rebuildOddsTable(
        {m_patterns, m_oddsFile, m_sport, m_format, m_decimalSeparator, m_grid, m_stampCaption});
}

bool OddsBoard::oddsFileChanged() const {
    const std::optional<FileIdentity> now = fileIdentity(m_oddsFile.path());
    return now && now != m_rebuiltFrom;
}

bool OddsBoard::update(UpdateHost& host, const std::atomic<bool>& stop,
                       const DownloadTimeouts& timeouts) {
    if (!runUpdate({m_feed, m_oddsFile, stop, timeouts}, host))
        return false;
    rebuild();
    return true;
}
