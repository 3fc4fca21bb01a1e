#include "history/odds_history.h"

#include "history/sqlite_database.h"

namespace {

constexpr int BusyTimeoutMs = 2000;
constexpr std::int64_t SecondsPerDay = 24 * 60 * 60;

// A change whose odds are all null marks the match leaving the feed.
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

// Each match with its latest change.
constexpr const char* LatestChanges = R"(
SELECT m.id, m.sport, m.date, m.team1, m.team2, c.odds1, c.draw, c.odds2
FROM matches m JOIN changes c ON c.match_id = m.id
WHERE c.update_id = (SELECT max(update_id) FROM changes WHERE match_id = m.id)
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

OddsHistory::OddsHistory(const std::filesystem::path& file)
    : m_database{std::make_unique<Database>(file, BusyTimeoutMs)} {
    Statement version = m_database->prepare("PRAGMA user_version");
    version.step();
    const std::int64_t found = version.integer(0);
    if (found > SchemaVersion)
        throw HistoryError{"the history was written by a newer version of the program", false};
    if (found == 0) {
        Transaction transaction{*m_database};
        m_database->execute(Schema);
        transaction.commit();
    }
}

OddsHistory::~OddsHistory() = default;

bool OddsHistory::isEmpty() {
    Statement any = m_database->prepare("SELECT 1 FROM updates LIMIT 1");
    return !any.step();
}

void OddsHistory::record(const FeedRecord& feed, int keepDays) {
    Transaction transaction{*m_database};
    struct Latest {
        std::int64_t id;
        std::optional<MatchOdds> odds;
    };
    std::map<MatchKey, Latest> latest;
    {
        Statement rows = m_database->prepare(LatestChanges);
        while (rows.step()) {
            MatchKey key{std::string{rows.text(1)}, std::string{rows.text(2)},
                         std::string{rows.text(3)}, std::string{rows.text(4)}};
            latest.emplace(std::move(key),
                           Latest{rows.integer(0),
                                  rows.isNull(5) ? std::nullopt : std::optional{oddsAt(rows, 5)}});
        }
    }

    m_database->prepare("INSERT INTO updates (recorded_at, stamp) VALUES (?, ?)")
        .bind(1, feed.recordedAt)
        .bind(2, feed.stamp)
        .run();
    const std::int64_t updateId = m_database->lastInsertId();

    Statement addMatch =
        m_database->prepare("INSERT INTO matches (sport, date, team1, team2) VALUES (?, ?, ?, ?)");
    Statement addChange = m_database->prepare(
        "INSERT OR REPLACE INTO changes (match_id, update_id, odds1, draw, odds2) "
        "VALUES (?, ?, ?, ?, ?)");
    std::map<MatchKey, bool> seen;
    for (const FeedMatch& match : feed.matches) {
        // A match listed twice in one feed counts once, with its first odds.
        if (!seen.emplace(match.key, true).second)
            continue;
        const auto found = latest.find(match.key);
        std::int64_t matchId = 0;
        if (found == latest.end()) {
            addMatch.bind(1, match.key.sport)
                .bind(2, match.key.date)
                .bind(3, match.key.team1)
                .bind(4, match.key.team2)
                .run();
            matchId = m_database->lastInsertId();
        } else if (found->second.odds == match.odds) {
            continue;
        } else {
            matchId = found->second.id;
        }
        addChange.bind(1, matchId)
            .bind(2, updateId)
            .bind(3, match.odds[0])
            .bind(4, match.odds[1])
            .bind(5, match.odds[2])
            .run();
    }
    for (const auto& [key, last] : latest)
        if (last.odds && !seen.contains(key))
            addChange.bind(1, last.id).bind(2, updateId).bindNull(3).bindNull(4).bindNull(5).run();

    // The state at the cut-off stays: a change goes only when a later one is also older.
    const std::int64_t cutOff = feed.recordedAt - std::int64_t{keepDays} * SecondsPerDay;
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
    transaction.commit();
}

std::vector<OddsChange> OddsHistory::changesOf(const MatchKey& match) {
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

std::map<MatchKey, PreviousOdds> OddsHistory::previousOdds(std::string_view sport) {
    // Newest first per match: each column's current value, then the first older one that
    // differs is its previous value, changed at the time of the row just newer than it.
    Statement rows = m_database->prepare(R"(
SELECT m.date, m.team1, m.team2, u.recorded_at, c.odds1, c.draw, c.odds2
FROM matches m JOIN changes c ON c.match_id = m.id JOIN updates u ON u.id = c.update_id
WHERE m.sport = ?
ORDER BY m.id, c.update_id DESC)");
    rows.bind(1, sport);
    std::map<MatchKey, PreviousOdds> previous;
    struct Walk {
        MatchKey key;
        bool current{};                      // the match is in the feed now
        MatchOdds values;                    // each column's current value
        std::array<std::int64_t, 3> since{}; // when each column's current value was recorded
        std::array<bool, 3> done{};
        PreviousOdds found;
    } walk;
    const auto finish = [&] {
        if (walk.current)
            previous.emplace(std::move(walk.key), walk.found);
    };
    bool started = false;
    while (rows.step()) {
        MatchKey key{std::string{sport}, std::string{rows.text(0)}, std::string{rows.text(1)},
                     std::string{rows.text(2)}};
        const std::int64_t time = rows.integer(3);
        const bool present = !rows.isNull(4);
        if (!started || key != walk.key) {
            if (started)
                finish();
            started = true;
            walk = Walk{};
            walk.key = std::move(key);
            walk.current = present;
            if (present) {
                walk.values = oddsAt(rows, 4);
                walk.since.fill(time);
            }
            continue;
        }
        if (!walk.current)
            continue;
        if (!present) {
            // Before it left and came back: nothing older is its previous value.
            walk.done.fill(true);
            continue;
        }
        for (int col = 0; col < 3; ++col) {
            if (walk.done[col])
                continue;
            const std::string_view value = rows.text(4 + col);
            if (value == walk.values[col]) {
                walk.since[col] = time;
            } else {
                walk.found[col] = PreviousPrice{std::string{value}, walk.since[col]};
                walk.done[col] = true;
            }
        }
    }
    if (started)
        finish();
    return previous;
}
