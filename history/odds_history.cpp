#include "history/odds_history.h"

#include "history/feed_matches.h"
#include "history/match_recorder.h"
#include "history/sqlite_database.h"
#include "history/store_vfs.h"
#include "platform/file_identity.h"

#include <random>

#include <string>

namespace {

constexpr int BusyTimeoutMs = 2000;
constexpr std::int64_t SecondsPerDay = 24 * 60 * 60;

// A change whose odds are all null marks the match leaving the feed. Each match also keeps its
// odds now (present = 1) and, per column, the value before its latest change and when that
// change was recorded, so that a table's previous odds are one read of its matches. `pruning`
// holds the cut-off of the latest pruning, so that whether one is due takes no search.
std::string matchesTable(std::string_view name) {
    return "CREATE TABLE " + std::string{name} + R"( (
    id INTEGER PRIMARY KEY,
    sport TEXT NOT NULL,
    date TEXT NOT NULL,
    team1 TEXT NOT NULL,
    team2 TEXT NOT NULL,
    occurrence INTEGER NOT NULL,
    present INTEGER NOT NULL,
    odds1 TEXT, draw TEXT, odds2 TEXT,
    was1 TEXT, was_draw TEXT, was2 TEXT,
    changed1 INTEGER, changed_draw INTEGER, changed2 INTEGER,
    UNIQUE (sport, date, team1, team2, occurrence)
);
)";
}

// What version 2 adds to a store that has its other tables.
constexpr const char* SecondVersionAdditions = R"(
ALTER TABLE updates ADD COLUMN feed_file TEXT;
CREATE INDEX matches_present ON matches (id) WHERE present = 1;
CREATE INDEX changes_by_update ON changes (update_id);
CREATE TABLE pruning (cut_off INTEGER NOT NULL);
PRAGMA user_version = 2;
)";

// What version 3 adds: the matches the user watches, by their names, so that a watch outlives
// the match's rows.
constexpr const char* ThirdVersionAdditions = R"(
CREATE TABLE watches (
    sport TEXT NOT NULL,
    date TEXT NOT NULL,
    team1 TEXT NOT NULL,
    team2 TEXT NOT NULL,
    occurrence INTEGER NOT NULL,
    PRIMARY KEY (sport, date, team1, team2, occurrence)
) WITHOUT ROWID;
PRAGMA user_version = 3;
)";

constexpr const char* OtherTables = R"(
CREATE TABLE updates (
    id INTEGER PRIMARY KEY,
    recorded_at INTEGER NOT NULL,
    stamp TEXT NOT NULL
);
CREATE TABLE changes (
    match_id INTEGER NOT NULL REFERENCES matches (id),
    update_id INTEGER NOT NULL REFERENCES updates (id),
    odds1 TEXT,
    draw TEXT,
    odds2 TEXT,
    PRIMARY KEY (match_id, update_id)
) WITHOUT ROWID;
)";

// Version 1 kept one match for each date and teams; each of its matches is the first of those.
constexpr const char* FirstVersionMatchesCopied = R"(
INSERT INTO matches_v2 (id, sport, date, team1, team2, occurrence, present, odds1, draw, odds2,
                        was1, was_draw, was2, changed1, changed_draw, changed2)
SELECT id, sport, date, team1, team2, 0, present, odds1, draw, odds2,
       was1, was_draw, was2, changed1, changed_draw, changed2 FROM matches;
DROP TABLE matches;
ALTER TABLE matches_v2 RENAME TO matches;
)";

MatchOdds oddsAt(const Statement& row, int first) {
    return {std::string{row.text(first)}, std::string{row.text(first + 1)},
            std::string{row.text(first + 2)}};
}

// Rolls a transaction back unless it was committed.
class Transaction {
public:
    explicit Transaction(Database& database) : m_database{database} {
        // IMMEDIATE takes the write lock now, so a busy store fails before any work.
        m_database.execute("BEGIN IMMEDIATE");
    }
    ~Transaction() {
        if (!m_committed) {
            try {
                m_database.execute("ROLLBACK");
            } catch (const HistoryError&) {
                // SQLite has rolled back by itself when it could not go on.
            }
        }
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit() {
        m_database.execute("COMMIT");
        m_committed = true;
    }

private:
    Database& m_database;
    bool m_committed{};
};

} // namespace

namespace {

DatabaseAccess databaseAccess(OddsHistory::Access access) {
    switch (access) {
    case OddsHistory::Access::ReadOnly:
        return DatabaseAccess::ReadOnly;
    case OddsHistory::Access::Unchanging:
        return DatabaseAccess::Unchanging;
    case OddsHistory::Access::ReadWrite:
        break;
    }
    return DatabaseAccess::ReadWrite;
}

} // namespace

OddsHistory::OddsHistory(const std::filesystem::path& file, Durability durability, Access access)
    : m_database{std::make_unique<Database>(file.string(), databaseAccess(access), BusyTimeoutMs,
                                            storeVfsName())} {
    const std::int64_t found = schemaVersion();
    if (found > SchemaVersion)
        throw HistoryError{"the history was written by a newer version of the program", false};
    // The tables come with the first recording, in its transaction: one flush fewer.
    m_hasTables = found != 0;
    if (access != Access::ReadWrite)
        return;
    // A commit is one append to the write-ahead log, as whole after a kill as with a rollback
    // journal's creation, flushes and removal. The log is copied into the database when the
    // connection closes: a log left behind would be read whole by every later connection, each
    // rebuild of the window's among them. Appended unsynced, it is flushed by the copy that
    // settle() makes at once: the flush of a synced commit came before the same copy's own.
    m_database->execute("PRAGMA journal_mode = WAL");
    m_synced = durability == Durability::Synced;
    m_database->execute(m_synced ? "PRAGMA synchronous = NORMAL" : "PRAGMA synchronous = OFF");
    // Pruning's working table stays in memory, never in a file outside the folder.
    m_database->execute("PRAGMA temp_store = MEMORY");
    // A recording looks up every match of the feed: with the store's pages at hand rather than
    // read again from the system, a large feed records several times faster. Taken as needed.
    m_database->execute("PRAGMA cache_size = -32768");
}

bool OddsHistory::belongsHere(std::uint32_t identity) {
    Statement own =
        m_database->prepare("SELECT (SELECT application_id FROM pragma_application_id), "
                            "(SELECT count(*) FROM sqlite_schema WHERE type = 'table'), "
                            "(SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name IN "
                            "('updates', 'matches', 'changes'))");
    own.step();
    const std::int64_t found = own.integer(0);
    const std::int64_t tables = own.integer(1);
    const std::int64_t ownTables = own.integer(2);
    const bool ownSchema = tables == 0 ? !m_hasTables : m_hasTables && ownTables == 3;
    return ownSchema && (identity == 0 || found == identity);
}

void OddsHistory::stampIdentity() {
    {
        Statement current = m_database->prepare("PRAGMA application_id");
        current.step();
        if (current.integer(0) != 0)
            return;
    }
    std::random_device random;
    // Never 0, which stands for none; a positive 32-bit number, as SQLite stores it.
    const std::uint32_t identity = (random() & 0x7FFFFFFFu) | 1u;
    m_database->execute("PRAGMA application_id = " + std::to_string(identity));
    settle();
}

void OddsHistory::settle() {
    if (!m_synced)
        return;
    // The window holds the store open, so the copy made on closing may never come. This one
    // waits, as for a lock, for a reader of an earlier state to finish; one that outlasts the
    // wait leaves the rest to a later write's copy or the closing's. The write stands either way.
    m_database->execute("PRAGMA wal_checkpoint(FULL)");
}

std::int64_t OddsHistory::schemaVersion() {
    Statement version = m_database->prepare("PRAGMA user_version");
    version.step();
    return version.integer(0);
}

OddsHistory::~OddsHistory() = default;

bool OddsHistory::isEmpty() {
    if (!m_hasTables)
        return true;
    Statement any = m_database->prepare("SELECT 1 FROM updates LIMIT 1");
    return !any.step();
}

void OddsHistory::prepareTables() {
    // Another program may have made or upgraded them since this one looked.
    const std::int64_t version = schemaVersion();
    if (version == 0) {
        m_database->execute(OtherTables + matchesTable("matches") + SecondVersionAdditions +
                            ThirdVersionAdditions);
    } else if (version == 1) {
        m_database->execute(matchesTable("matches_v2") + FirstVersionMatchesCopied +
                            SecondVersionAdditions + ThirdVersionAdditions);
    } else if (version == 2) {
        m_database->execute(ThirdVersionAdditions);
    }
    m_hasTables = true;
}

void OddsHistory::upgradeSchema() {
    if (!m_hasTables)
        return;
    Transaction transaction{*m_database};
    prepareTables();
    transaction.commit();
    settle();
}

namespace {

// The odds file's identity as the store keeps it: a feed installed is a new file, and one
// rewritten in place has another size or time.
std::string feedFileOf(int oddsFd) {
    const std::optional<FileIdentity> file = fileIdentity(oddsFd);
    if (!file)
        return {};
    return std::to_string(file->device) + ":" + std::to_string(file->inode) + ":" +
           std::to_string(file->size) + ":" + std::to_string(file->modifiedSeconds) + "." +
           std::to_string(file->modifiedNanoseconds);
}

} // namespace

bool OddsHistory::record(int oddsFd, std::int64_t recordedAt, int keepDays, RecordWhen when) {
    const std::string feedFile = feedFileOf(oddsFd);
    Transaction transaction{*m_database};
    prepareTables();
    Statement lastFile =
        m_database->prepare("SELECT feed_file FROM updates ORDER BY id DESC LIMIT 1");
    // The very file recorded last needs no reading to know that nothing changed.
    if (when == RecordWhen::Changed && !feedFile.empty() && lastFile.step() &&
        lastFile.text(0) == feedFile)
        return false;
    lastFile.reset();
    std::optional<MatchRecorder> recorder;
    readFeedMatches(
        oddsFd, [&](std::string_view stamp) { recorder.emplace(*m_database, recordedAt, stamp); },
        [&](const FeedMatchView& match) { recorder->compare(match); });
    recorder->recordDepartures();
    const bool changed = when == RecordWhen::Always || recorder->changedSinceLast();
    if (!changed) {
        // The same feed in another file: the last Update stands for it from now on.
        m_database->prepare("DELETE FROM updates WHERE id = :id")
            .bind(1, recorder->updateId())
            .run();
    }
    m_database
        ->prepare("UPDATE updates SET feed_file = :feed_file WHERE id = "
                  "(SELECT max(id) FROM updates)")
        .bind(1, feedFile)
        .run();
    if (changed)
        pruneIfDue(recordedAt, keepDays);
    transaction.commit();
    settle();
    return changed;
}

void OddsHistory::record(const FeedRecord& feed, int keepDays) {
    Transaction transaction{*m_database};
    prepareTables();
    MatchRecorder recorder{*m_database, feed.recordedAt, feed.stamp};
    for (const FeedMatch& match : feed.matches)
        recorder.compare({match.key.sport,
                          match.key.date,
                          match.key.team1,
                          match.key.team2,
                          {match.odds[0], match.odds[1], match.odds[2]}});
    recorder.recordDepartures();
    pruneIfDue(feed.recordedAt, keepDays);
    transaction.commit();
    settle();
}

// At each recording that moves the cut-off past an Update, only the changes that the move made
// prunable go: a recording prunes about what one Update added, on day 91 as on day 2.
void OddsHistory::pruneIfDue(std::int64_t recordedAt, int keepDays) {
    const std::int64_t cutOff = recordedAt - std::int64_t{keepDays} * SecondsPerDay;
    std::optional<std::int64_t> previous;
    Statement last = m_database->prepare("SELECT cut_off FROM pruning");
    if (last.step()) {
        if (cutOff <= last.integer(0))
            return;
        previous = last.integer(0);
    }
    prune(cutOff, previous);
}

// The state at the cut-off stays: a change goes only when a later one is also older, and a
// match's leaving once it is older. Updates are numbered in the order they were recorded, so the
// changes up to a number are the older ones, found through the index on their Update. Only the
// matches with a change between the previous cut-off and this one can have lost anything since.
void OddsHistory::prune(std::int64_t cutOff, std::optional<std::int64_t> previousCutOff) {
    Statement bounds =
        m_database->prepare("SELECT (SELECT max(id) FROM updates WHERE recorded_at < :cut_off), "
                            "(SELECT max(id) FROM updates WHERE recorded_at <= :cut_off), "
                            "(SELECT max(id) FROM updates WHERE recorded_at < :previous)");
    bounds.bind(1, cutOff);
    if (previousCutOff)
        bounds.bind(2, *previousCutOff);
    else
        bounds.bindNull(2);
    bounds.step();
    const std::int64_t older = bounds.integer(0);
    const std::int64_t atCutOff = bounds.integer(1);
    const std::int64_t previousOlder = bounds.integer(2);
    bounds.reset();
    m_database->prepare("DELETE FROM pruning").run();
    m_database->prepare("INSERT INTO pruning (cut_off) VALUES (:cut_off)").bind(1, cutOff).run();
    // Nothing has come within the cut-off since the last pruning.
    if (atCutOff <= previousOlder)
        return;
    m_database->execute(
        "CREATE TEMP TABLE IF NOT EXISTS pruned (match_id INTEGER, update_id INTEGER); "
        "DELETE FROM temp.pruned");
    m_database
        ->prepare(R"(
INSERT INTO temp.pruned
SELECT c.match_id, c.update_id FROM changes AS c
WHERE c.match_id IN (SELECT match_id FROM changes
                     WHERE update_id > :previous_older AND update_id <= :at_cut_off)
  AND c.update_id <= :older
  AND (c.odds1 IS NULL AND c.draw IS NULL AND c.odds2 IS NULL
       OR EXISTS (SELECT 1 FROM changes AS later
                  WHERE later.match_id = c.match_id AND later.update_id > c.update_id
                    AND later.update_id <= :at_cut_off)))")
        .bind(1, previousOlder)
        .bind(2, atCutOff)
        .bind(3, older)
        .run();
    m_database->execute(R"(
DELETE FROM changes WHERE (match_id, update_id) IN (SELECT match_id, update_id FROM temp.pruned);
DELETE FROM matches WHERE id IN (SELECT match_id FROM temp.pruned) AND present = 0
  AND NOT EXISTS (SELECT 1 FROM changes WHERE match_id = matches.id);
DELETE FROM updates WHERE id IN (SELECT update_id FROM temp.pruned)
  AND id <> (SELECT max(id) FROM updates)
  AND NOT EXISTS (SELECT 1 FROM changes WHERE update_id = updates.id);
DELETE FROM temp.pruned)");
}

bool OddsHistory::keepsOccurrences() {
    return schemaVersion() >= 2;
}

bool OddsHistory::keepsWatches() {
    return m_hasTables && schemaVersion() >= 3;
}

std::vector<OddsChange> OddsHistory::changesOf(const MatchKey& match) {
    if (!m_hasTables)
        return {};
    // A store not yet upgraded holds first occurrences only.
    const bool occurrences = keepsOccurrences();
    if (!occurrences && match.occurrence != 0)
        return {};
    Statement rows = m_database->prepare(std::string{R"(
SELECT u.recorded_at, u.stamp, c.odds1, c.draw, c.odds2
FROM matches m JOIN changes c ON c.match_id = m.id JOIN updates u ON u.id = c.update_id
WHERE m.sport = :sport AND m.date = :date AND m.team1 = :team1 AND m.team2 = :team2)"} +
                                         (occurrences ? " AND m.occurrence = :occurrence" : "") +
                                         " ORDER BY c.update_id");
    rows.bind(1, match.sport).bind(2, match.date).bind(3, match.team1).bind(4, match.team2);
    if (occurrences)
        rows.bind(5, std::int64_t{match.occurrence});
    std::vector<OddsChange> changes;
    while (rows.step())
        changes.push_back({rows.integer(0), std::string{rows.text(1)},
                           rows.isNull(2) ? std::nullopt : std::optional{oddsAt(rows, 2)}});
    return changes;
}

std::unordered_map<MatchKey, OddsMovement, MatchKeyHash>
OddsHistory::oddsMovement(std::string_view sport) {
    if (!m_hasTables)
        return {};
    // "+sport" and "+present" read the table in order; through the index on the names or on the
    // present matches SQLite would look each row up on its own, several times slower for a
    // whole sport.
    Statement rows = m_database->prepare(
        std::string{"SELECT date, team1, team2, odds1, draw, odds2, was1, was_draw, was2, "
                    "changed1, changed_draw, changed2, "} +
        (keepsOccurrences() ? "occurrence" : "0") +
        " FROM matches WHERE +sport = ? AND +present = 1 AND "
        "(was1 IS NOT NULL OR was_draw IS NOT NULL OR was2 IS NOT NULL)");
    rows.bind(1, sport);
    std::unordered_map<MatchKey, OddsMovement, MatchKeyHash> movement;
    // Room for as many as the last read found, so that a table's worth is not rehashed as it grows.
    movement.reserve(m_movementSize);
    while (rows.step()) {
        OddsMovement odds{oddsAt(rows, 3), {}};
        for (int col = 0; col < 3; ++col)
            if (!rows.isNull(6 + col))
                odds.previous[col] =
                    PreviousPrice{std::string{rows.text(6 + col)}, rows.integer(9 + col)};
        movement.emplace(MatchKey{std::string{sport}, std::string{rows.text(0)},
                                  std::string{rows.text(1)}, std::string{rows.text(2)},
                                  static_cast<int>(rows.integer(12))},
                         std::move(odds));
    }
    m_movementSize = movement.size();
    return movement;
}

std::optional<std::int64_t> OddsHistory::latestUpdateTime() {
    if (!m_hasTables)
        return std::nullopt;
    Statement latest =
        m_database->prepare("SELECT recorded_at FROM updates ORDER BY id DESC LIMIT 1");
    if (!latest.step())
        return std::nullopt;
    return latest.integer(0);
}

std::int64_t OddsHistory::latestUpdateNumber() {
    if (!m_hasTables)
        return 0;
    Statement latest = m_database->prepare("SELECT ifnull(max(id), 0) FROM updates");
    latest.step();
    return latest.integer(0);
}

void OddsHistory::setWatched(const MatchKey& match, bool watched) {
    Transaction transaction{*m_database};
    prepareTables();
    m_database
        ->prepare(watched ? "INSERT OR IGNORE INTO watches (sport, date, team1, team2, occurrence) "
                            "VALUES (?, ?, ?, ?, ?)"
                          : "DELETE FROM watches WHERE sport = ? AND date = ? AND team1 = ? AND "
                            "team2 = ? AND occurrence = ?")
        .bind(1, match.sport)
        .bind(2, match.date)
        .bind(3, match.team1)
        .bind(4, match.team2)
        .bind(5, std::int64_t{match.occurrence})
        .run();
    transaction.commit();
    settle();
}

std::vector<MatchKey> OddsHistory::watchedMatches(std::string_view sport) {
    if (!keepsWatches())
        return {};
    Statement rows =
        m_database->prepare("SELECT date, team1, team2, occurrence FROM watches WHERE sport = ?");
    rows.bind(1, sport);
    std::vector<MatchKey> matches;
    while (rows.step())
        matches.push_back({std::string{sport}, std::string{rows.text(0)}, std::string{rows.text(1)},
                           std::string{rows.text(2)}, static_cast<int>(rows.integer(3))});
    return matches;
}

namespace {

std::optional<MatchOdds> changedOdds(const Statement& row, int first) {
    if (row.isNull(first) && row.isNull(first + 1) && row.isNull(first + 2))
        return std::nullopt;
    return oddsAt(row, first);
}

} // namespace

std::vector<WatchedMove> OddsHistory::watchedMovesSince(std::int64_t since) {
    if (!keepsWatches())
        return {};
    // For each watched match with a change since then: its latest change, and its odds as they
    // stood then, or, for a match first met since (a first Update records the feed it replaces
    // first), as it was first met.
    Statement rows = m_database->prepare(R"(
SELECT m.sport, m.date, m.team1, m.team2, m.occurrence,
       before.odds1, before.draw, before.odds2,
       latest.odds1, latest.draw, latest.odds2
FROM watches w
JOIN matches m ON m.sport = w.sport AND m.date = w.date AND m.team1 = w.team1
              AND m.team2 = w.team2 AND m.occurrence = w.occurrence
JOIN changes latest ON latest.match_id = m.id
 AND latest.update_id = (SELECT max(update_id) FROM changes WHERE match_id = m.id)
JOIN changes before ON before.match_id = m.id
 AND before.update_id = ifnull((SELECT max(update_id) FROM changes
                                WHERE match_id = m.id AND update_id <= :since),
                               (SELECT min(update_id) FROM changes WHERE match_id = m.id))
WHERE latest.update_id > :since
ORDER BY m.id)");
    rows.bind(1, since);
    std::vector<WatchedMove> moves;
    while (rows.step()) {
        WatchedMove move{{std::string{rows.text(0)}, std::string{rows.text(1)},
                          std::string{rows.text(2)}, std::string{rows.text(3)},
                          static_cast<int>(rows.integer(4))},
                         changedOdds(rows, 5),
                         changedOdds(rows, 8)};
        if (move.before && move.before != move.after)
            moves.push_back(std::move(move));
    }
    return moves;
}
