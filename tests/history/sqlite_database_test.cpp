/*
 * Tests the Database and Statement wrappers on in-memory SQLite databases. The cases bind and read
 * back texts holding any bytes, 64-bit integers and NULLs. They check that SQLite failures become
 * HistoryError carrying SQLite's message, and that a statement is used again after a failure once
 * it is reset. They also check that a text holding more than one statement is refused at prepare.
 */
#include "history/sqlite_database.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class InMemoryDatabase : public testing::Test {
protected:
    // ":memory:" gives each test a new empty database that goes with the connection.
    Database m_database{":memory:", DatabaseAccess::ReadWrite, 0};
};

TEST_F(InMemoryDatabase, BindsAndReadsTextsAsBytesIntegersAndNulls) {
    m_database.execute("CREATE TABLE t (id INTEGER PRIMARY KEY, text TEXT, number INTEGER)");
    // The length 9 is given, so the zero byte and the bytes after it stay in the string; reading
    // back an equal string shows text is bound and read by length, not up to a terminator.
    const std::string bytes{"Caf\xE9 N\0L", 9};
    // -1 << 40 needs more than 32 bits, so the round trip shows integers are bound and read as
    // signed 64-bit values.
    m_database.prepare("INSERT INTO t (text, number) VALUES (?, ?)")
        .bind(1, bytes)
        .bind(2, std::int64_t{-1} << 40)
        .run();
    EXPECT_EQ(m_database.lastInsertId(), 1);
    m_database.prepare("INSERT INTO t (text, number) VALUES (?, ?)").bindNull(1).bindNull(2).run();
    EXPECT_EQ(m_database.lastInsertId(), 2);

    Statement rows = m_database.prepare("SELECT text, number FROM t ORDER BY id");
    ASSERT_TRUE(rows.step());
    EXPECT_EQ(rows.text(0), bytes);
    EXPECT_EQ(rows.integer(1), std::int64_t{-1} << 40);
    ASSERT_TRUE(rows.step());
    EXPECT_TRUE(rows.isNull(0));
    EXPECT_TRUE(rows.isNull(1));
    EXPECT_FALSE(rows.step());
}

TEST_F(InMemoryDatabase, AFailedStatementThrowsSqlitesWordsAndTheStatementRunsAgain) {
    m_database.execute("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT UNIQUE)");
    Statement insert = m_database.prepare("INSERT INTO t (name) VALUES (?)");
    insert.bind(1, "once").run();
    try {
        insert.bind(1, "once").run();
        FAIL() << "a second row of one unique name was stored";
    } catch (const HistoryError& error) {
        EXPECT_NE(std::string{error.what()}.find("UNIQUE"), std::string::npos) << error.what();
        // A constraint failure is an ordinary refusal, so the error must not report the database
        // as damaged.
        EXPECT_FALSE(error.damaged());
    }
    // After reset and a fresh bind the same prepared statement inserts again; id 2 shows the
    // refused row took no id.
    insert.reset();
    insert.bind(1, "twice").run();
    EXPECT_EQ(m_database.lastInsertId(), 2);
    // A statement naming a table that doesn't exist fails already at prepare, not at its first
    // step.
    EXPECT_THROW(m_database.prepare("SELECT nothing FROM nowhere"), HistoryError);
}

struct PreparedText {
    const char* name;
    const char* sql;
    bool accepted;
};

class OneStatement : public testing::TestWithParam<PreparedText> {};

// Only the first statement of a text would ever run, so a second one is refused, not dropped.
TEST_P(OneStatement, IsAllAPrepareTakes) {
    Database database{":memory:", DatabaseAccess::ReadWrite, 0};
    database.execute("CREATE TABLE t (x INTEGER)");
    if (GetParam().accepted) {
        Statement statement = database.prepare(GetParam().sql);
        EXPECT_TRUE(statement.step());
    } else {
        // The refused texts include a second statement that is invalid, so the refusal does not
        // depend on what follows being valid SQL.
        EXPECT_THROW(database.prepare(GetParam().sql), HistoryError);
        // Nothing of the refused text ran.
        Statement count = database.prepare("SELECT count(*) FROM t");
        ASSERT_TRUE(count.step());
        // A count of zero shows the INSERT after SELECT 1 never ran.
        EXPECT_EQ(count.integer(0), 0);
    }
}

// Texts whose tail is only semicolons, blanks or comments count as one statement; each name
// becomes the test's suffix, e.g. Texts/OneStatement.IsAllAPrepareTakes/two_selects.
INSTANTIATE_TEST_SUITE_P(
    Texts, OneStatement,
    testing::Values(PreparedText{"alone", "SELECT 1", true},
                    PreparedText{"semicolons_and_blanks", "SELECT 1 ;; \n\t;", true},
                    PreparedText{"comments", "SELECT 1; -- done\n /* really */ ;", true},
                    PreparedText{"two_selects", "SELECT 1; SELECT 2", false},
                    PreparedText{"an_insert_after", "SELECT 1; INSERT INTO t VALUES (1)", false},
                    PreparedText{"after_a_comment", "SELECT 1; /* then */ INSERT INTO t VALUES (1)",
                                 false},
                    PreparedText{"a_broken_second", "SELECT 1; SELEC 2", false}),
    [](const testing::TestParamInfo<PreparedText>& info) { return info.param.name; });

} // namespace
