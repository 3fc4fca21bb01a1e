#include "history/odds_history.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

namespace {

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

// Every row of the store as text, in a fixed order, the columns version 1 had.
std::string dump(const std::string& file) {
    sqlite3* database = nullptr;
    EXPECT_EQ(sqlite3_open(file.c_str(), &database), SQLITE_OK);
    std::string rows;
    const auto append = [](void* out, int count, char** values, char**) {
        auto& text = *static_cast<std::string*>(out);
        for (int i = 0; i < count; ++i)
            text += std::string{values[i] ? values[i] : "NULL"} + '|';
        text += '\n';
        return 0;
    };
    EXPECT_EQ(sqlite3_exec(database,
                           "SELECT id, recorded_at, stamp FROM updates ORDER BY id;"
                           "SELECT id, sport, date, team1, team2, present, odds1, draw, odds2, "
                           "was1, was_draw, was2, changed1, changed_draw, changed2 "
                           "FROM matches ORDER BY id;"
                           "SELECT * FROM changes ORDER BY match_id, update_id",
                           append, &rows, nullptr),
              SQLITE_OK);
    sqlite3_close(database);
    return rows;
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

void writeFirstVersionStore(const std::string& file) {
    sqlite3* database = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &database), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(database, FirstVersionStore, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(database);
}

const MatchKey Reds{"soccer", "2026-12-13 15:00", "Reds", "Blues"};
const MatchKey Par{"golf", "2026-12-13 15:00", "Par", "Birdie"};

TEST(SchemaUpgrade, AFirstVersionStoreIsReadThenUpgradedLosingNothing) {
    const TempDir dir;
    const std::string file = dir.file("history.sqlite");
    writeFirstVersionStore(file);
    const std::string before = dump(file);

    OddsHistory history{file};
    const std::vector<OddsChange> redsBefore = history.changesOf(Reds);
    const auto movementBefore = history.oddsMovement("soccer");
    ASSERT_EQ(redsBefore.size(), 2u);
    ASSERT_EQ(movementBefore.size(), 1u);
    EXPECT_EQ(movementBefore.at(Reds).previous[0], (PreviousPrice{"-150", 200}));
    EXPECT_TRUE(history.changesOf({"soccer", Reds.date, "Reds", "Blues", 1}).empty());
    EXPECT_EQ(userVersion(file), 1);

    history.upgradeSchema();
    EXPECT_EQ(userVersion(file), OddsHistory::SchemaVersion);
    EXPECT_EQ(dump(file), before);
    EXPECT_EQ(history.changesOf(Reds), redsBefore);
    EXPECT_EQ(history.changesOf(Par).size(), 2u);
    EXPECT_EQ(history.oddsMovement("soccer"), movementBefore);
    EXPECT_EQ(history.latestUpdateTime(), 200);

    // The upgraded store goes on recording, a second Reds v Blues apart from the first.
    history.record(
        {"third", 300, {{Reds, {"-120", "+250", "+130"}}, {Reds, {"+400", "+500", "+600"}}}});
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
    EXPECT_EQ(history.changesOf(Reds).size(), 3u);
    EXPECT_EQ(history.oddsMovement("soccer").at(Reds).previous[0], (PreviousPrice{"-120", 300}));
    // The golf match had left and is still gone: nothing new for it.
    EXPECT_EQ(history.changesOf(Par).size(), 2u);
}

} // namespace
