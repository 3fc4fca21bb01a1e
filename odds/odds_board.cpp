/*
 * Keeps the window's selection and rebuilds the odds table from odds.xml after every change,
 * passing the board's members by reference to rebuildOddsTable.
 */
#include "odds/odds_board.h"

#include "odds/odds_table.h"
#include "platform/decimal_separator.h"

#include <utility>

OddsBoard::OddsBoard(std::string feedDir)
    : m_feedDir{std::move(feedDir)}, m_sport{initialSport()}, m_decimalSeparator{
                                                                  readDecimalSeparator()} {
    // Uses the member, because the parameter has already been moved from.
    m_oddsFile.setPath(m_feedDir + OddsFileName);
}

void OddsBoard::selectSport(const Sport& sport) {
    m_sport = sport;
    rebuild();
}

void OddsBoard::setOddsFormat(OddsFormat format) {
    m_format = format;
    rebuild();
}

void OddsBoard::rebuild() {
    rebuildOddsTable(
        {m_patterns, m_oddsFile, m_sport, m_format, m_decimalSeparator, m_grid, m_stampCaption});
}

bool OddsBoard::update(const std::string& feedUrl, UpdateHost& host, const std::atomic<bool>& stop,
                       const DownloadTimeouts& timeouts) {
    // When runUpdate returns false, no rebuild happens and the table keeps its rows.
    if (!runUpdate({feedUrl, m_feedDir, m_oddsFile, stop, timeouts}, host))
        return false;
    rebuild();
    return true;
}
