#include "board/odds_board.h"

#include "feed/locked_folder.h"
#include "history/match_watch.h"
#include "history/sqlite_database.h"
#include "history/store_files.h"
#include "odds/odds_table.h"
#include "platform/decimal_separator.h"

#include <algorithm>
#include <ctime>
#include <map>
#include <string_view>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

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
    m_movement = {};
    m_watchedRows.clear();
    m_rebuiltFrom = fileIdentity(m_oddsFile.path());
    rebuildOddsTable(
        {m_patterns, m_oddsFile, m_sport, m_format, m_decimalSeparator, m_grid, m_stampCaption});
    readMovement();
}

void OddsBoard::readMovement() {
    m_readingWarning.reset();
    try {
        if (OddsHistory* const history = openHistory()) {
            m_movement = tableMovement(m_grid, m_sport.word, history->oddsMovement(m_sport.word),
                                       history->latestUpdateTime(), m_format, m_decimalSeparator);
            m_watchedRows = rowsOf(m_grid, m_sport.word, history->watchedMatches(m_sport.word));
        }
    } catch (const HistoryError& error) {
        m_readingWarning = error.damaged() ? setDamagedHistoryAside() : std::nullopt;
        if (!m_readingWarning)
            m_readingWarning = std::string{"Odds history unavailable: "} + error.what();
    } catch (const std::exception& error) {
        m_readingWarning = std::string{"Odds history unavailable: "} + error.what();
    }
}

// Whoever meets a damaged store first moves it aside, so that it is one warning however many
// reads and Updates meet it; the next Update starts a new one. A running Update holds the folder
// and deals with the store itself.
std::optional<std::string> OddsBoard::setDamagedHistoryAside() {
    m_history.reset();
    try {
        LockedFolder folder{m_feed.folder.string()};
        const std::string aside =
            store_files::setDamagedStoreAside(folder.fd(), std::time(nullptr));
        folder.release();
        return "The odds history was damaged; it was moved to " + (m_feed.folder / aside).string();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool OddsBoard::oddsFileChanged() const {
    const std::optional<FileIdentity> now = fileIdentity(m_oddsFile.path());
    return now && now != m_rebuiltFrom;
}

bool OddsBoard::update(UpdateHost& host, const std::atomic<bool>& stop,
                       const DownloadTimeouts& timeouts) {
    // The Update records through a connection of its own, in the folder it holds; this one would
    // only keep the recording's files open after it.
    m_history.reset();
    HistoryRequest recording{m_historyKeepDays, std::nullopt, {}};
    m_watchedMoves.clear();
    bool updated = false;
    try {
        updated = runUpdate({m_feed, m_oddsFile, stop, timeouts, &recording}, host);
    } catch (...) {
        // A feed installed and recorded before a later step failed still had its warning.
        m_recordingWarning = recording.warning;
        throw;
    }
    m_recordingWarning = recording.warning;
    m_watchedMoves = std::move(recording.watchedMoves);
    if (!updated)
        return false;
    rebuild();
    return true;
}

bool OddsBoard::isWatched(int row) const {
    return std::binary_search(m_watchedRows.begin(), m_watchedRows.end(), row);
}

void OddsBoard::setWatched(int row, bool watched) {
    // The Update's connection and this one would hold the store open between them; a write
    // needs neither.
    m_history.reset();
    setMatchWatched(m_feed.folder, matchAt(row), watched);
    const auto place = std::lower_bound(m_watchedRows.begin(), m_watchedRows.end(), row);
    if (watched && (place == m_watchedRows.end() || *place != row))
        m_watchedRows.insert(place, row);
    else if (!watched && place != m_watchedRows.end() && *place == row)
        m_watchedRows.erase(place);
}

bool OddsBoard::showsNamesOf(int row, const MatchKey& match) const {
    return m_grid.cell(DateColumn, row) == match.date &&
           m_grid.cell(Team1Column, row) == match.team1 &&
           m_grid.cell(Team2Column, row) == match.team2;
}

MatchKey OddsBoard::matchAt(int row) const {
    MatchKey match{std::string{m_sport.word}, std::string{m_grid.cell(DateColumn, row)},
                   std::string{m_grid.cell(Team1Column, row)},
                   std::string{m_grid.cell(Team2Column, row)}};
    // A match listed again with the same date and teams is told apart by its order.
    for (int above = 1; above < row; ++above)
        match.occurrence += showsNamesOf(above, match);
    return match;
}

OddsHistory* OddsBoard::openHistory() const {
    const std::string file = (m_feed.folder / OddsHistory::FileName).string();
    struct stat status {};
    if (::lstat(file.c_str(), &status) != 0) {
        m_history.reset();
        return nullptr;
    }
    const std::pair identity{status.st_dev, status.st_ino};
    if (m_history && !m_historyUnchanging && identity == m_historyFile)
        return m_history.get();
    m_history.reset();
    m_historyFile = identity;
    // Whatever sits in the store's names, the same words as an Update's.
    store_files::checkNames(m_feed.folder);
    try {
        m_history = std::make_unique<OddsHistory>(file, OddsHistory::Durability::Synced,
                                                  OddsHistory::Access::ReadOnly);
        m_historyUnchanging = false;
    } catch (const HistoryError& error) {
        // A folder the user may only read cannot hold the index SQLite reads a logged store by.
        const std::string folder = m_feed.folder.empty() ? "." : m_feed.folder.string();
        if (error.damaged() || ::access(folder.c_str(), W_OK) == 0)
            throw;
        try {
            m_history = std::make_unique<OddsHistory>(file, OddsHistory::Durability::Synced,
                                                      OddsHistory::Access::Unchanging);
            m_historyUnchanging = true;
        } catch (const HistoryError&) {
            throw error;
        }
    }
    return m_history.get();
}

std::vector<OddsChange> OddsBoard::changesOf(const MatchKey& match) const {
    OddsHistory* const history = openHistory();
    return history ? history->changesOf(match) : std::vector<OddsChange>{};
}

int OddsBoard::rowOf(const MatchKey& match) const {
    if (match.sport != m_sport.word)
        return -1;
    int occurrence = 0;
    for (int row = 1; row < m_grid.rowCount(); ++row)
        if (showsNamesOf(row, match) && occurrence++ == match.occurrence)
            return row;
    return -1;
}

TableHistory OddsBoard::tableHistory() const {
    OddsHistory* const history = openHistory();
    TableHistory matches;
    std::map<std::tuple<std::string_view, std::string_view, std::string_view>, int> seen;
    // Row 0 is the title row; a sport without matches has no other.
    for (int row = 1; row < m_grid.rowCount(); ++row) {
        MatchKey match{std::string{m_sport.word}, std::string{m_grid.cell(DateColumn, row)},
                       std::string{m_grid.cell(Team1Column, row)},
                       std::string{m_grid.cell(Team2Column, row)}};
        match.occurrence = seen[{m_grid.cell(DateColumn, row), m_grid.cell(Team1Column, row),
                                 m_grid.cell(Team2Column, row)}]++;
        std::vector<OddsChange> changes =
            history ? history->changesOf(match) : std::vector<OddsChange>{};
        matches.emplace_back(std::move(match), std::move(changes));
    }
    return matches;
}
