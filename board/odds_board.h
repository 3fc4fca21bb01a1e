#pragma once

#include "board/feed_location.h"
#include "board/odds_movement.h"
#include "board/update.h"
#include "feed/download_file.h"
#include "history/odds_history.h"
#include "odds/odds_cell.h"
#include "odds/sports.h"
#include "odds/stamp_caption.h"
#include "odds/string_grid.h"
#include "platform/file_identity.h"
#include "platform/pattern_engine.h"
#include "platform/text_file.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

// Every match of a table with its recorded changes, in the table's order.
using TableHistory = std::vector<std::pair<MatchKey, std::vector<OddsChange>>>;

// What the window shows and the state behind it: odds.xml, the selected sport and odds format,
// and the table and last-updated caption rebuilt from the file. Every change of selection and
// every Update ends with a rebuild from scratch; an error stops it where it stands and reaches
// the caller, with what was filled so far left in the table.
class OddsBoard {
public:
    // Shows odds.xml in `feed`'s folder and updates it from its address. Nothing is read before
    // the first rebuild; the selection starts at initialSport() in American odds.
    explicit OddsBoard(FeedLocation feed);
    OddsBoard(const OddsBoard&) = delete;
    OddsBoard& operator=(const OddsBoard&) = delete;

    const Sport& sport() const { return m_sport; }
    OddsFormat oddsFormat() const { return m_format; }
    char decimalSeparator() const { return m_decimalSeparator; }
    const StringGrid& grid() const { return m_grid; }
    std::string_view stampCaption() const { return m_stampCaption.text(); }
    const FeedLocation& feed() const { return m_feed; }

    // The sport's texts must outlive the board, as those of sports() do.
    void selectSport(const Sport& sport);
    void setOddsFormat(OddsFormat format);
    // Takes effect at the next rebuild.
    void setDecimalSeparator(char separator) { m_decimalSeparator = separator; }
    void rebuild();
    // Whether odds.xml is no longer the file the last rebuild began to read: another program
    // has put a new one in its place, or changed it. A file gone is no new feed.
    bool oddsFileChanged() const;

    // Fetches the feed into the folder, installs it when it is one, records it in the folder's
    // odds history, and rebuilds. When `stop` turns true meanwhile, the Update ends early
    // without a rebuild and returns false.
    bool update(UpdateHost& host, const std::atomic<bool>& stop,
                const DownloadTimeouts& timeouts = {});
    // Why the last Update could not record its feed in the history, or else why the last
    // rebuild could not read it, if either failed.
    const std::optional<std::string>& historyWarning() const {
        return m_recordingWarning ? m_recordingWarning : m_readingWarning;
    }
    // How the odds cells of the table came to their prices, as the last rebuild read it from the
    // history; none when that rebuild stopped with an error.
    const TableMovement& movement() const { return m_movement; }
    // The watched matches whose odds the last Update changed, as it recorded them.
    const std::vector<WatchedMove>& watchedMoves() const { return m_watchedMoves; }
    // The table rows of watched matches, in increasing order, as the last rebuild read them.
    const std::vector<int>& watchedRows() const { return m_watchedRows; }
    bool isWatched(int row) const;
    // Watches the match of table row `row`, or stops watching it, in the folder's odds history;
    // throws HistoryError or FileError, with the watches as they were.
    void setWatched(int row, bool watched);
    // How many days the history keeps its changes, from the next Update on.
    void setHistoryKeepDays(int days) { m_historyKeepDays = days; }

    // The match a row of the table shows, for a row below the title row.
    MatchKey matchAt(int row) const;
    // The table row that shows `match`, or -1 when the table does not.
    int rowOf(const MatchKey& match) const;
    // Every recorded change of a match, oldest first; throws HistoryError.
    std::vector<OddsChange> changesOf(const MatchKey& match) const;
    // Every match of the table with its recorded changes; throws HistoryError.
    TableHistory tableHistory() const;

private:
    // The folder's history, or null while it has none: reading makes no store where no Update
    // has recorded one. One connection serves every read; a store moved aside or replaced since
    // is opened anew. Throws HistoryError.
    OddsHistory* openHistory() const;
    // Reads movement() for the table just rebuilt; a history that cannot be read leaves none.
    void readMovement();
    // Whether table row `row` shows the date and teams of `match`.
    bool showsNamesOf(int row, const MatchKey& match) const;
    // Moves a damaged store aside; returns the warning that says where, or none when it stays.
    std::optional<std::string> setDamagedHistoryAside();

    const FeedLocation m_feed;
    TextFile m_oddsFile;
    PatternEngine m_patterns;
    Sport m_sport;
    OddsFormat m_format = OddsFormat::American;
    char m_decimalSeparator;
    StringGrid m_grid{6, 3, 1};
    StampCaption m_stampCaption;
    int m_historyKeepDays = OddsHistory::DefaultKeepDays;
    TableMovement m_movement;
    std::vector<int> m_watchedRows;
    std::vector<WatchedMove> m_watchedMoves;
    std::optional<std::string> m_recordingWarning;
    std::optional<std::string> m_readingWarning;
    std::optional<FileIdentity> m_rebuiltFrom;
    mutable std::unique_ptr<OddsHistory> m_history;
    mutable std::pair<dev_t, ino_t> m_historyFile{};
    // Read without SQLite's files beside it, in a folder that cannot hold them: such a
    // connection never sees later changes, so each read opens it anew.
    mutable bool m_historyUnchanging{};
};
