#include "history/odds_history.h"
#include "history/sqlite_database.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

namespace {

using test_support::readFile;
using test_support::TempDir;

// A store as version 1 of the program wrote it: one row of matches for each date and teams.
constexpr const char* FirstVersionStore = R"(
CREATE TABLE updates (id INTEGER PRIMARY KEY, recorded_at INTEGER NOT NULL, stamp TEXT NOT NULL);
CREATE TABLE matches (
    id INTEGER PRIMARY KEY, sport TEXT NOT NULL, date TEXT NOT NULL, team1 TEXT NOT NULL,
    team2 TEXT NOT NULL, present INTEGER NOT NULL, odds1 TEXT, draw TEXT, odds2 TEXT,
    was1 TEXT, was_draw TEXT, was2 TEXT, changed1 INTEGER, changed_draw INTEGER,
    changed2 INTEGER, UNIQUE (sport, date, team1, team2));
CREATE TABLE changes (
    match_id INTEGER NOT NULL REFERENCES matches (id),
    update_id INTEGER NOT NULL REFERENCES updates (id),
    odds1 TEXT, draw TEXT, odds2 TEXT, PRIMARY KEY (match_id, update_id)) WITHOUT ROWID;
PRAGMA user_version = 1;
INSERT INTO updates VALUES (1, 100, 'first'), (2, 200, 'second');
INSERT INTO matches VALUES
    (1, 'soccer', '2026-12-13 15:00', 'Reds', 'Blues', 1, '-120', '+250', '+130',
     '-150', NULL, NULL, 200, NULL, NULL),
    (2, 'golf', '2026-12-13 15:00', 'Par', 'Birdie', 0, NULL, NULL, NULL,
     NULL, NULL, NULL, NULL, NULL, NULL);
INSERT INTO changes VALUES (1, 1, '-150', '+250', '+130'), (2, 1, '+300', '', '+200'),
    (1, 2, '-120', '+250', '+130'), (2, 2, NULL, NULL, NULL);
)";

// A store as version 2 of the program wrote it, in write-ahead-log mode: a second Reds v Blues
// told apart by its occurrence, the odds file recorded last and the latest pruning's cut-off.
constexpr const char* SecondVersionStore = R"(
PRAGMA journal_mode = WAL;
CREATE TABLE updates (id INTEGER PRIMARY KEY, recorded_at INTEGER NOT NULL, stamp TEXT NOT NULL);
CREATE TABLE changes (
    match_id INTEGER NOT NULL REFERENCES matches (id),
    update_id INTEGER NOT NULL REFERENCES updates (id),
    odds1 TEXT, draw TEXT, odds2 TEXT, PRIMARY KEY (match_id, update_id)) WITHOUT ROWID;
CREATE TABLE matches (
    id INTEGER PRIMARY KEY, sport TEXT NOT NULL, date TEXT NOT NULL, team1 TEXT NOT NULL,
    team2 TEXT NOT NULL, occurrence INTEGER NOT NULL, present INTEGER NOT NULL,
    odds1 TEXT, draw TEXT, odds2 TEXT, was1 TEXT, was_draw TEXT, was2 TEXT,
    changed1 INTEGER, changed_draw INTEGER, changed2 INTEGER,
    UNIQUE (sport, date, team1, team2, occurrence));
ALTER TABLE updates ADD COLUMN feed_file TEXT;
CREATE INDEX matches_present ON matches (id) WHERE present = 1;
CREATE INDEX changes_by_update ON changes (update_id);
CREATE TABLE pruning (cut_off INTEGER NOT NULL);
PRAGMA user_version = 2;
INSERT INTO updates VALUES (1, 100, 'first', '2049:17:64128:100.0'),
    (2, 200, 'second', '2049:18:64200:200.5');
INSERT INTO matches VALUES
    (1, 'soccer', '2026-12-13 15:00', 'Reds', 'Blues', 0, 1, '-120', '+250', '+130',
     '-150', NULL, NULL, 200, NULL, NULL),
    (2, 'soccer', '2026-12-13 15:00', 'Reds', 'Blues', 1, 1, '+400', '+500', '+600',
     NULL, NULL, NULL, NULL, NULL, NULL),
    (3, 'golf', '2026-12-13 15:00', 'Par', 'Birdie', 0, 0, NULL, NULL, NULL,
     NULL, NULL, NULL, NULL, NULL, NULL);
INSERT INTO changes VALUES (1, 1, '-150', '+250', '+130'), (2, 1, '+400', '+500', '+600'),
    (3, 1, '+300', '', '+200'), (1, 2, '-120', '+250', '+130'), (3, 2, NULL, NULL, NULL);
INSERT INTO pruning VALUES (-7775800);
)";

// Every row of version 1's tables, in a fixed order, the columns version 1 had; the Updates last,
// so that a recording adds to the end.
constexpr const char* FirstVersionRows =
    "SELECT id, sport, date, team1, team2, present, odds1, draw, odds2, "
    "was1, was_draw, was2, changed1, changed_draw, changed2 FROM matches ORDER BY id;"
    "SELECT * FROM changes ORDER BY match_id, update_id;"
    "SELECT id, recorded_at, stamp FROM updates ORDER BY id";
// The same of version 2's, whose tables version 3 leaves as they are.
constexpr const char* SecondVersionRows = "SELECT * FROM matches ORDER BY id;"
                                          "SELECT * FROM changes ORDER BY match_id, update_id;"
                                          "SELECT * FROM updates ORDER BY id";

// The rows that `rows` selects from the store, as text.
std::string dump(const std::string& file, const char* rows = FirstVersionRows) {
    // Opens its own connection, so the text shows what is in the file, whatever any OddsHistory
    // connection holds.
    sqlite3* database = nullptr;
    EXPECT_EQ(sqlite3_open(file.c_str(), &database), SQLITE_OK);
    std::string text;
    // sqlite3_exec calls this once for each result row of each statement in `rows`, so all rows
    // end up in one text in statement order. Each value ends with '|' and SQL NULL is written as
    // the word NULL, which keeps NULL and the empty string apart: a row (2, NULL, '') becomes
    // "2|NULL||". Returning nonzero would make sqlite3_exec stop early.
    const auto append = [](void* out, int count, char** values, char**) {
        auto& text = *static_cast<std::string*>(out);
        for (int i = 0; i < count; ++i)
            text += std::string{values[i] ? values[i] : "NULL"} + '|';
        text += '\n';
        return 0;
    };
    // EXPECT rather than ASSERT, since gtest's ASSERT macros only work in functions returning
    // void; on failure the partial text is returned and the caller's comparison fails as well.
    EXPECT_EQ(sqlite3_exec(database, rows, append, &text, nullptr), SQLITE_OK)
        << sqlite3_errmsg(database);
    sqlite3_close(database);
    return text;
}

std::int64_t userVersion(const std::string& file) {
    sqlite3* database = nullptr;
    EXPECT_EQ(sqlite3_open(file.c_str(), &database), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(database, "PRAGMA user_version", -1, &statement, nullptr);
    sqlite3_step(statement);
    const std::int64_t version = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    sqlite3_close(database);
    return version;
}

// sqlite3_exec runs every statement of the script in turn, including the second script's switch to
// write-ahead-log mode. A failed ASSERT returns from this helper only; the calling test goes on
// but is marked failed.
void writeStore(const std::string& file, const char* sql) {
    sqlite3* database = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &database), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(database, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(database);
}

void writeFirstVersionStore(const std::string& file) {
    writeStore(file, FirstVersionStore);
}

// Four-field keys; the five-field form with 1 used below names a second Reds v Blues on the same
// date, which stores from version 2 on tell apart by occurrence.
const MatchKey Reds{"soccer", "2026-12-13 15:00", "Reds", "Blues"};
const MatchKey Par{"golf", "2026-12-13 15:00", "Par", "Birdie"};

TEST(SchemaUpgrade, AFirstVersionStoreIsReadThenUpgradedLosingNothing) {
    const TempDir dir;
    const std::string file = dir.file("history.sqlite");
    writeFirstVersionStore(file);
    const std::string before = dump(file);

    // Opening alone does not upgrade: the reads below work on version 1's tables, and user_version
    // is still 1 after them.
    OddsHistory history{file};
    const std::vector<OddsChange> redsBefore = history.changesOf(Reds);
    const auto movementBefore = history.oddsMovement("soccer");
    ASSERT_EQ(redsBefore.size(), 2u);
    ASSERT_EQ(movementBefore.size(), 1u);
    // The earlier price -150 and its time 200 come from the was1 and changed1 columns the script
    // wrote for Reds.
    EXPECT_EQ(movementBefore.at(Reds).previous[0], (PreviousPrice{"-150", 200}));
    // Version 1 has no occurrence, so a second Reds v Blues has no history at all.
    EXPECT_TRUE(history.changesOf({"soccer", Reds.date, "Reds", "Blues", 1}).empty());
    EXPECT_EQ(userVersion(file), 1);

    history.upgradeSchema();
    EXPECT_EQ(userVersion(file), OddsHistory::SchemaVersion);
    // dump selects only version 1's columns, so the upgrade may add columns and tables but must
    // leave these rows the same down to their text.
    EXPECT_EQ(dump(file), before);
    EXPECT_EQ(history.changesOf(Reds), redsBefore);
    // Par's second change is its leaving in update 2, the row with NULL odds.
    EXPECT_EQ(history.changesOf(Par).size(), 2u);
    EXPECT_EQ(history.oddsMovement("soccer"), movementBefore);
    EXPECT_EQ(history.latestUpdateTime(), 200);

    // The upgraded store goes on recording, a second Reds v Blues apart from the first.
    history.record(
        {"third", 300, {{Reds, {"-120", "+250", "+130"}}, {Reds, {"+400", "+500", "+600"}}}});
    // The first Reds comes at unchanged odds, so it keeps its two changes; the same key listed
    // again becomes occurrence 1 with its first change.
    EXPECT_EQ(history.changesOf(Reds).size(), 2u);
    EXPECT_EQ(history.changesOf({"soccer", Reds.date, "Reds", "Blues", 1}).size(), 1u);
}

TEST(SchemaUpgrade, ARecordingUpgradesAFirstVersionStoreInItsTransaction) {
    const TempDir dir;
    const std::string file = dir.file("history.sqlite");
    writeFirstVersionStore(file);
    OddsHistory history{file};
    history.record({"third", 300, {{Reds, {"-110", "+250", "+130"}}}});
    EXPECT_EQ(userVersion(file), OddsHistory::SchemaVersion);
    // Reds moves to -110, a third change, and its previous price becomes -120 at the new time 300.
    EXPECT_EQ(history.changesOf(Reds).size(), 3u);
    EXPECT_EQ(history.oddsMovement("soccer").at(Reds).previous[0], (PreviousPrice{"-120", 300}));
    // The golf match had left and is still gone: nothing new for it.
    EXPECT_EQ(history.changesOf(Par).size(), 2u);
}

// A store of an earlier version, its rows, and a feed that changes none of its matches.
struct EarlierStore {
    const char* name;
    const char* sql;
    int version;
    const char* rows;
    // Matches at the odds the store already holds, so a recording adds an Update row and no change
    // or match row.
    std::vector<FeedMatch> unchanged;
};

// The version-2 feed lists Reds twice, at the odds of the store's occurrences 0 and 1, so neither
// moves.
std::vector<EarlierStore> earlierStores() {
    const MatchOdds reds{"-120", "+250", "+130"};
    return {
        {"first_version", FirstVersionStore, 1, FirstVersionRows, {{Reds, reds}}},
        {"second_version",
         SecondVersionStore,
         2,
         SecondVersionRows,
         {{Reds, reds}, {Reds, {"+400", "+500", "+600"}}}},
    };
}

// dump's formatting makes a count of one read "1|\n". Neither earlier script has this table, and
// the tests below expect it once a recording has upgraded the store.
bool hasWatchesTable(const std::string& file) {
    return dump(file, "SELECT count(*) FROM sqlite_schema WHERE name = 'watches'") == "1|\n";
}

// SetUp writes the store and keeps its rows before any OddsHistory opens the file. Members are
// initialised in declaration order, so m_dir exists before m_file names a path in it.
class EarlierStoreTest : public testing::TestWithParam<EarlierStore> {
protected:
    void SetUp() override {
        writeStore(m_file, GetParam().sql);
        m_rows = dump(m_file, GetParam().rows);
    }

    const TempDir m_dir;
    const std::string m_file = m_dir.file("history.sqlite");
    std::string m_rows;
};

TEST_P(EarlierStoreTest, IsUpgradedToTheLatestVersionLosingNoRow) {
    OddsHistory history{m_file};
    history.upgradeSchema();
    EXPECT_EQ(userVersion(m_file), OddsHistory::SchemaVersion);
    EXPECT_EQ(dump(m_file, GetParam().rows), m_rows);
    EXPECT_TRUE(history.watchedMatches("soccer").empty());
    history.setWatched(Reds, true);
    EXPECT_EQ(history.watchedMatches("soccer"), std::vector<MatchKey>{Reds});
}

TEST_P(EarlierStoreTest, ARecordingUpgradesItKeepingEveryRow) {
    OddsHistory history{m_file};
    history.record({"third", 300, GetParam().unchanged});
    EXPECT_EQ(userVersion(m_file), OddsHistory::SchemaVersion);
    EXPECT_TRUE(hasWatchesTable(m_file));
    // The one row more is the new Update's.
    const std::string rows = dump(m_file, GetParam().rows);
    // The new Update takes id 3 after the scripts' ids 1 and 2. Updates are selected last, so its
    // row is the only text after the old snapshot, "3|300|third|", followed for version 2 by its
    // feed_file column.
    ASSERT_TRUE(rows.starts_with(m_rows)) << rows;
    EXPECT_TRUE(rows.substr(m_rows.size()).starts_with("3|300|third|")) << rows;
}

// The upgrade is part of the recording's transaction: a recording that fails takes it back.
TEST_P(EarlierStoreTest, ARecordingThatFailsLeavesItAsItWas) {
    // A trigger that aborts every insert into updates makes the recording fail. Whichever of the
    // upgrade and the insert runs first, the version, the watches table and every row must come
    // out as before.
    writeStore(m_file, "CREATE TRIGGER refused BEFORE INSERT ON updates "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    OddsHistory history{m_file};
    EXPECT_THROW(history.record({"third", 300, GetParam().unchanged}), HistoryError);
    EXPECT_EQ(userVersion(m_file), GetParam().version);
    EXPECT_FALSE(hasWatchesTable(m_file));
    EXPECT_EQ(dump(m_file, GetParam().rows), m_rows);
}

TEST_P(EarlierStoreTest, AReadOnlyOpenChangesNothing) {
    // Raw bytes, so any write at all would show, even one that leaves every row the same.
    const std::string bytes = readFile(m_file);
    {
        // The inner block closes the connection before the bytes are compared again.
        OddsHistory history{m_file, OddsHistory::Durability::Synced, OddsHistory::Access::ReadOnly};
        // The watch queries answer empty on a store without the watches table rather than failing.
        EXPECT_TRUE(history.watchedMatches("soccer").empty());
        EXPECT_TRUE(history.watchedMovesSince(0).empty());
        // Two changes in both versions: updates 1 and 2 in version 1, and in version 2 only those
        // of occurrence 0.
        EXPECT_EQ(history.changesOf(Reds).size(), 2u);
    }
    EXPECT_EQ(readFile(m_file), bytes);
    EXPECT_EQ(userVersion(m_file), GetParam().version);
}

// The name field becomes the test's suffix, e.g.
// Versions/EarlierStoreTest.IsUpgradedToTheLatestVersionLosingNoRow/first_version.
INSTANTIATE_TEST_SUITE_P(Versions, EarlierStoreTest, testing::ValuesIn(earlierStores()),
                         [](const auto& info) { return std::string{info.param.name}; });

} // namespace
