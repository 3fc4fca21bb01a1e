#include "history/odds_history.h"

#include "history/feed_matches.h"
#include "history/sqlite_database.h"
#include "history/store_vfs.h"

#include <random>

namespace {

constexpr int BusyTimeoutMs = 2000;
constexpr std::int64_t SecondsPerDay = 24 * 60 * 60;

// A change whose odds are all null marks the match leaving the feed. Each match also keeps its
// odds now (present = 1) and, per column, the value before its latest change and when that
// change was recorded, so that a table's previous odds are one read of its matches.
constexpr const char* Schema = R"(
CREATE TABLE updates (
    id INTEGER PRIMARY KEY,
    recorded_at INTEGER NOT NULL,
    stamp TEXT NOT NULL
);
CREATE TABLE matches (
    id INTEGER PRIMARY KEY,
    sport TEXT NOT NULL,
    date TEXT NOT NULL,
    team1 TEXT NOT NULL,
    team2 TEXT NOT NULL,
    present INTEGER NOT NULL,
    odds1 TEXT, draw TEXT, odds2 TEXT,
    was1 TEXT, was_draw TEXT, was2 TEXT,
    changed1 INTEGER, changed_draw INTEGER, changed2 INTEGER,
    UNIQUE (sport, date, team1, team2)
);
CREATE TABLE changes (
    match_id INTEGER NOT NULL REFERENCES matches (id),
    update_id INTEGER NOT NULL REFERENCES updates (id),
    odds1 TEXT,
    draw TEXT,
    odds2 TEXT,
    PRIMARY KEY (match_id, update_id)
) WITHOUT ROWID;
PRAGMA user_version = 1;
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
    // A commit is one append to the write-ahead log and, synced, one flush of it, and is as
    // whole after a kill as with a rollback journal's creation, flushes and removal. The log is
    // copied into the database when the connection closes: a log left behind would be read
    // whole by every later connection, each rebuild of the window's among them.
    m_database->execute("PRAGMA journal_mode = WAL");
    m_database->execute(durability == Durability::Synced ? "PRAGMA synchronous = FULL"
                                                         : "PRAGMA synchronous = OFF");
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
    Statement current = m_database->prepare("PRAGMA application_id");
    current.step();
    if (current.integer(0) != 0)
        return;
    std::random_device random;
    // Never 0, which stands for none; a positive 32-bit number, as SQLite stores it.
    const std::uint32_t identity = (random() & 0x7FFFFFFFu) | 1u;
    m_database->execute("PRAGMA application_id = " + std::to_string(identity));
}

bool OddsHistory::record(int oddsFd, std::int64_t recordedAt, int keepDays, RecordWhen when) {
    if (when == RecordWhen::Changed && !isEmpty())
        return false;
    record(readFeedRecord("/proc/self/fd/" + std::to_string(oddsFd), recordedAt), keepDays);
    return true;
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

void OddsHistory::record(const FeedRecord& feed, int keepDays) {
    Transaction transaction{*m_database};
    // Another program may have made them since this one looked.
    if (!m_hasTables && schemaVersion() == 0)
        m_database->execute(Schema);
    struct Known {
        std::int64_t id;
        bool present;
        MatchOdds odds;
        PreviousOdds previous;
    };
    std::map<MatchKey, Known> known;
    {
        Statement rows = m_database->prepare(
            "SELECT id, sport, date, team1, team2, present, odds1, draw, odds2, was1, was_draw, "
            "was2, changed1, changed_draw, changed2 FROM matches");
        while (rows.step()) {
            Known match{rows.integer(0), rows.integer(5) != 0, oddsAt(rows, 6), {}};
            for (int col = 0; col < 3; ++col)
                if (!rows.isNull(9 + col))
                    match.previous[col] =
                        PreviousPrice{std::string{rows.text(9 + col)}, rows.integer(12 + col)};
            known.emplace(MatchKey{std::string{rows.text(1)}, std::string{rows.text(2)},
                                   std::string{rows.text(3)}, std::string{rows.text(4)}},
                          std::move(match));
        }
    }

    m_database->prepare("INSERT INTO updates (recorded_at, stamp) VALUES (?, ?)")
        .bind(1, feed.recordedAt)
        .bind(2, feed.stamp)
        .run();
    const std::int64_t updateId = m_database->lastInsertId();

    Statement addMatch = m_database->prepare(
        "INSERT INTO matches (sport, date, team1, team2, present, odds1, draw, odds2) "
        "VALUES (?, ?, ?, ?, 1, ?, ?, ?)");
    Statement setMatch = m_database->prepare(
        "UPDATE matches SET present = ?, odds1 = ?, draw = ?, odds2 = ?, was1 = ?, was_draw = ?, "
        "was2 = ?, changed1 = ?, changed_draw = ?, changed2 = ? WHERE id = ?");
    Statement addChange = m_database->prepare(
        "INSERT INTO changes (match_id, update_id, odds1, draw, odds2) VALUES (?, ?, ?, ?, ?)");
    const auto store = [&](std::int64_t id, const Known& match) {
        setMatch.bind(1, std::int64_t{match.present});
        for (int col = 0; col < 3; ++col) {
            if (match.present)
                setMatch.bind(2 + col, match.odds[col]);
            else
                setMatch.bindNull(2 + col);
            if (match.previous[col])
                setMatch.bind(5 + col, match.previous[col]->value)
                    .bind(8 + col, match.previous[col]->changedAt);
            else
                setMatch.bindNull(5 + col).bindNull(8 + col);
        }
        setMatch.bind(11, id).run();
    };

    std::map<MatchKey, bool> seen;
    for (const FeedMatch& match : feed.matches) {
        // A match listed twice in one feed counts once, with its first odds.
        if (!seen.emplace(match.key, true).second)
            continue;
        auto found = known.find(match.key);
        Known next{0, true, match.odds, {}};
        if (found == known.end()) {
            addMatch.bind(1, match.key.sport)
                .bind(2, match.key.date)
                .bind(3, match.key.team1)
                .bind(4, match.key.team2)
                .bind(5, match.odds[0])
                .bind(6, match.odds[1])
                .bind(7, match.odds[2])
                .run();
            next.id = m_database->lastInsertId();
        } else if (found->second.present && found->second.odds == match.odds) {
            continue;
        } else {
            next.id = found->second.id;
            // Back after leaving, what it had before is no previous price.
            if (found->second.present)
                for (int col = 0; col < 3; ++col)
                    next.previous[col] =
                        found->second.odds[col] == match.odds[col]
                            ? found->second.previous[col]
                            : PreviousPrice{found->second.odds[col], feed.recordedAt};
            store(next.id, next);
        }
        addChange.bind(1, next.id)
            .bind(2, updateId)
            .bind(3, match.odds[0])
            .bind(4, match.odds[1])
            .bind(5, match.odds[2])
            .run();
    }
    for (const auto& [key, match] : known)
        if (match.present && !seen.contains(key)) {
            store(match.id, Known{match.id, false, {}, {}});
            addChange.bind(1, match.id).bind(2, updateId).bindNull(3).bindNull(4).bindNull(5).run();
        }

    const std::int64_t cutOff = feed.recordedAt - std::int64_t{keepDays} * SecondsPerDay;
    Statement oldest = m_database->prepare("SELECT min(recorded_at) FROM updates");
    if (oldest.step() && oldest.integer(0) < cutOff)
        prune(cutOff);
    transaction.commit();
    m_hasTables = true;
}

// The state at the cut-off stays: a change goes only when a later one is also older.
void OddsHistory::prune(std::int64_t cutOff) {
    m_database
        ->prepare(R"(
DELETE FROM changes AS c
WHERE (SELECT recorded_at FROM updates WHERE id = c.update_id) < ?1
  AND EXISTS (SELECT 1 FROM changes AS later JOIN updates AS u ON u.id = later.update_id
              WHERE later.match_id = c.match_id AND later.update_id > c.update_id
                AND u.recorded_at <= ?1))")
        .bind(1, cutOff)
        .run();
    // A match that left the feed before the cut-off has nothing left to tell.
    m_database
        ->prepare(R"(
DELETE FROM changes AS c
WHERE c.odds1 IS NULL AND (SELECT recorded_at FROM updates WHERE id = c.update_id) < ?)")
        .bind(1, cutOff)
        .run();
    m_database->execute(
        "DELETE FROM matches WHERE NOT EXISTS (SELECT 1 FROM changes WHERE match_id = matches.id);"
        "DELETE FROM updates WHERE id <> (SELECT max(id) FROM updates) AND NOT EXISTS "
        "(SELECT 1 FROM changes WHERE update_id = updates.id)");
}

std::vector<OddsChange> OddsHistory::changesOf(const MatchKey& match) {
    if (!m_hasTables)
        return {};
    Statement rows = m_database->prepare(R"(
SELECT u.recorded_at, u.stamp, c.odds1, c.draw, c.odds2
FROM matches m JOIN changes c ON c.match_id = m.id JOIN updates u ON u.id = c.update_id
WHERE m.sport = ? AND m.date = ? AND m.team1 = ? AND m.team2 = ?
ORDER BY c.update_id)");
    rows.bind(1, match.sport).bind(2, match.date).bind(3, match.team1).bind(4, match.team2);
    std::vector<OddsChange> changes;
    while (rows.step())
        changes.push_back({rows.integer(0), std::string{rows.text(1)},
                           rows.isNull(2) ? std::nullopt : std::optional{oddsAt(rows, 2)}});
    return changes;
}

std::map<MatchKey, OddsMovement> OddsHistory::oddsMovement(std::string_view sport) {
    if (!m_hasTables)
        return {};
    // "+sport" reads the table in order; through the index on the names SQLite would look each
    // row up on its own, several times slower for a whole sport.
    Statement rows = m_database->prepare(
        "SELECT date, team1, team2, odds1, draw, odds2, was1, was_draw, was2, changed1, "
        "changed_draw, changed2 FROM matches WHERE +sport = ? AND present = 1 AND "
        "(was1 IS NOT NULL OR was_draw IS NOT NULL OR was2 IS NOT NULL)");
    rows.bind(1, sport);
    std::map<MatchKey, OddsMovement> movement;
    while (rows.step()) {
        OddsMovement odds{oddsAt(rows, 3), {}};
        for (int col = 0; col < 3; ++col)
            if (!rows.isNull(6 + col))
                odds.previous[col] =
                    PreviousPrice{std::string{rows.text(6 + col)}, rows.integer(9 + col)};
        movement.emplace(MatchKey{std::string{sport}, std::string{rows.text(0)},
                                  std::string{rows.text(1)}, std::string{rows.text(2)}},
                         std::move(odds));
    }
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
