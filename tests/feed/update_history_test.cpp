// The odds history as an Update keeps it: never at the feed's cost, in the folder the Update
// holds, never more open than the odds, and never lost to what others leave beside it.
#include "board/odds_board.h"
#include "feed_drift.h"
#include "feed_generator.h"
#include "history/match_watch.h"
#include "history/odds_history.h"
#include "tests/history/feed_text.h"
#include "tests/history/watched_move_printing.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using test_support::readFile;
using test_support::TempDir;
using test_support::writeFile;

constexpr const char* FeedPath = "/xmloddsfeed/tessarineodds.aspx";
const std::atomic<bool> NoStop{false};

class NoWindow : public UpdateHost {
public:
    void showPanel() override {}
    void hidePanel() override {}
    void processPendingEvents() override {}
    void showWaitMessage(const std::string&) override {}
};

std::string generated(std::uint32_t seed, std::uint64_t bytes = 200'000) {
    return generateFeed(FeedOptions{.targetBytes = bytes, .seed = seed});
}

// Puts `text` in odds.xml's place as an install does, so that whoever holds the old one open
// still reads the old one.
void install(const std::string& folder, const std::string& text) {
    writeFile(folder + "/odds.xml.next", text);
    fs::rename(folder + "/odds.xml.next", folder + "/odds.xml");
}

// One answer of SQL from a store, or "(none)".
std::string queryStore(const std::string& store, const char* sql) {
    sqlite3* database = nullptr;
    std::string result = "(none)";
    if (sqlite3_open_v2(store.c_str(), &database, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(database, sql, -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0))
            result = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        sqlite3_finalize(statement);
    }
    sqlite3_close(database);
    return result;
}

std::string updatesIn(const std::string& store) {
    return queryStore(store, "SELECT count(*) FROM updates");
}

void runSql(const std::string& file, const char* sql) {
    sqlite3* database = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &database), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(database, sql, nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(database);
    sqlite3_close(database);
}

std::vector<std::string> namesStartingWith(const std::string& folder, const std::string& prefix) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator{folder})
        if (entry.path().filename().string().starts_with(prefix))
            names.push_back(entry.path().filename().string());
    return names;
}

// A feed folder with its old odds, a server with the next feed and the board of the window.
class UpdateHistoryTest : public testing::Test {
public:
    void SetUp() override { writeFile(m_dir.file("odds.xml"), generated(1)); }

    // Runs the window's Update of `folder` (the test's own by default); returns the board's
    // history warning, or the error the Update ended with, as "error: ...".
    std::optional<std::string> update(const std::string& body, std::string folder = {}) {
        m_server.handle(FeedPath, test_support::answer(200, body));
        return updateFrom(m_server.url(FeedPath), folder.empty() ? m_dir.path() : folder);
    }

    std::optional<std::string> updateFrom(const std::string& url, const std::string& folder) {
        OddsBoard board{FeedLocation{folder, url}};
        NoWindow window;
        try {
            board.update(window, NoStop);
        } catch (const std::exception& error) {
            return std::string{"error: "} + error.what();
        }
        return board.historyWarning();
    }

    std::string store() const { return m_dir.file("history.sqlite"); }

    test_support::LoopbackHttpServer m_server;
    TempDir m_dir;
};

TEST_F(UpdateHistoryTest, AnUpdateThatInstallsNothingMakesNoStore) {
    const struct {
        const char* name;
        std::function<std::optional<std::string>(UpdateHistoryTest&)> run;
    } cases[] = {
        {"odds.xml a folder",
         [](UpdateHistoryTest& test) {
             fs::remove(test.m_dir.file("odds.xml"));
             fs::create_directory(test.m_dir.file("odds.xml"));
             return test.update(generated(2));
         }},
        {"a short answer", [](UpdateHistoryTest& test) { return test.update("short"); }},
        {"no server",
         [](UpdateHistoryTest& test) {
             return test.updateFrom("http://127.0.0.1:9/feed", test.m_dir.path());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<std::string> result = c.run(*this);
        EXPECT_TRUE(!result || result->starts_with("error: ")) << *result;
        EXPECT_EQ(namesStartingWith(m_dir.path(), "history.sqlite"), std::vector<std::string>{});
    }
}

// A window closed as the copy begins: the Update ends as if it had not begun, so the history
// keeps its latest Update and the next start still shows the marks of that one.
class ClosedAtTheCopy : public NoWindow {
public:
    void runLongWork(const std::function<void()>& work) override {
        // The first long work is the download, the second the copy.
        if (++m_works == 2)
            m_stop = true;
        work();
    }

    std::atomic<bool> m_stop{};

private:
    int m_works{};
};

TEST_F(UpdateHistoryTest, AnUpdateStoppedDuringTheCopyRecordsNothing) {
    ASSERT_EQ(update(generated(2)), std::nullopt);
    const std::string latest =
        queryStore(store(), "SELECT max(id) || ' ' || max(recorded_at) FROM updates");
    ASSERT_EQ(updatesIn(store()), "2");

    m_server.handle(FeedPath, test_support::answer(200, generated(3)));
    OddsBoard board{FeedLocation{m_dir.path(), m_server.url(FeedPath)}};
    ClosedAtTheCopy window;
    EXPECT_FALSE(board.update(window, window.m_stop));

    EXPECT_EQ(readFile(m_dir.file("odds.xml")), generated(2));
    EXPECT_EQ(updatesIn(store()), "2");
    EXPECT_EQ(queryStore(store(), "SELECT max(id) || ' ' || max(recorded_at) FROM updates"),
              latest);
}

// The history goes with the folder the Update locked, as the feed does, whatever has the
// folder's name by the time the download ends.
TEST_F(UpdateHistoryTest, RecordsInTheFolderTheUpdateHolds) {
    const std::string held = m_dir.file("feeds");
    const std::string moved = m_dir.file("feeds.moved");
    fs::create_directory(held);
    writeFile(held + "/odds.xml", generated(1));
    const std::string newFeed = generated(2);
    m_server.handle(
        FeedPath, [&](const test_support::HttpRequest&, test_support::HttpConnection& connection) {
            fs::rename(held, moved);
            fs::create_directory(held);
            writeFile(held + "/odds.xml", generated(3));
            connection.send(test_support::httpResponse(200, newFeed));
        });
    EXPECT_EQ(updateFrom(m_server.url(FeedPath), held), std::nullopt);
    EXPECT_EQ(readFile(moved + "/odds.xml"), newFeed);
    EXPECT_EQ(updatesIn(moved + "/history.sqlite"), "2");
    EXPECT_EQ(namesStartingWith(held, "history.sqlite"), std::vector<std::string>{});
}

TEST_F(UpdateHistoryTest, RecordsThroughALinkInTheFolderPath) {
    fs::create_directory_symlink(m_dir.path(), m_dir.file("link"));
    EXPECT_EQ(update(generated(2), m_dir.file("link") + "/"), std::nullopt);
    EXPECT_EQ(updatesIn(store()), "2");
}

TEST_F(UpdateHistoryTest, ALinkAsTheStoresOwnNameIsRefused) {
    writeFile(m_dir.file("elsewhere"), "mine");
    fs::create_symlink(m_dir.file("elsewhere"), store());
    const std::optional<std::string> warning = update(generated(2));
    ASSERT_TRUE(warning);
    EXPECT_NE(warning->find("not a regular file"), std::string::npos) << *warning;
    EXPECT_EQ(readFile(m_dir.file("elsewhere")), "mine");
}

// Polled while the first recording runs, every file of the store is at most as open as odds.xml
// (0600 here), as another user would find it; an existing store never widens.
TEST_F(UpdateHistoryTest, TheStoreIsNeverMoreOpenThanTheOdds) {
    fs::permissions(m_dir.path(), fs::perms(0755));
    ::chmod(m_dir.file("odds.xml").c_str(), 0600);
    std::atomic<bool> done{false};
    std::atomic<mode_t> seen{0};
    std::thread poller{[&] {
        while (!done) {
            for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
                struct stat status {};
                if (::lstat((store() + suffix).c_str(), &status) == 0)
                    seen |= status.st_mode & 0077;
            }
        }
    }};
    const std::optional<std::string> warning = update(generated(2, 2'000'000));
    done = true;
    poller.join();
    EXPECT_EQ(warning, std::nullopt);
    EXPECT_EQ(seen.load(), 0u) << std::oct << seen.load();

    // A user's private store stays private when odds.xml is wider.
    ::chmod(m_dir.file("odds.xml").c_str(), 0644);
    EXPECT_EQ(update(generated(3)), std::nullopt);
    struct stat status {};
    ASSERT_EQ(::stat(store().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(UpdateHistoryTest, ANewerVersionsStoreIsLeftByteForByte) {
    runSql(store(), "CREATE TABLE later (x); INSERT INTO later VALUES (1); "
                    "PRAGMA user_version = 99");
    const std::string before = readFile(store());
    const std::optional<std::string> warning = update(generated(2));
    ASSERT_TRUE(warning);
    EXPECT_NE(warning->find("newer version"), std::string::npos) << *warning;
    EXPECT_EQ(readFile(store()), before);
    EXPECT_EQ(namesStartingWith(m_dir.path(), "history.sqlite"),
              std::vector<std::string>{"history.sqlite"});
}

// What may already hold the name a damaged store would be moved to.
struct TakenName {
    const char* name;
    std::function<void(const std::string& path)> make;
    std::function<void(const std::string& path)> check;
};

class DamagedStoreTest : public UpdateHistoryTest, public testing::WithParamInterface<TakenName> {};

// Two damaged stores within one second each keep their own name beside whatever else has one;
// nothing there is replaced.
TEST_P(DamagedStoreTest, IsMovedAsideToAFreeName) {
    std::vector<std::string> taken;
    const std::time_t now = std::time(nullptr);
    for (std::time_t second = now; second <= now + 2; ++second) {
        std::tm local{};
        localtime_r(&second, &local);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
        taken.push_back(store() + ".damaged-" + stamp);
        GetParam().make(taken.back());
    }
    for (const char* bytes : {"first damaged store", "second damaged store"}) {
        writeFile(store(), std::string(4096, bytes[0]) + bytes);
        const std::optional<std::string> warning = update(generated(2));
        ASSERT_TRUE(warning);
        EXPECT_NE(warning->find("moved to"), std::string::npos) << *warning;
    }
    for (const std::string& path : taken)
        GetParam().check(path);
    std::vector<std::string> kept;
    for (const std::string& name : namesStartingWith(m_dir.path(), "history.sqlite.damaged-"))
        if (fs::is_regular_file(fs::symlink_status(m_dir.file(name))))
            kept.push_back(readFile(m_dir.file(name)));
    for (const char* bytes : {"first damaged store", "second damaged store"})
        EXPECT_NE(std::find(kept.begin(), kept.end(), std::string(4096, bytes[0]) + bytes),
                  kept.end())
            << bytes;
    EXPECT_EQ(updatesIn(store()), "2");
}

INSTANTIATE_TEST_SUITE_P(
    Names, DamagedStoreTest,
    testing::Values(
        TakenName{"nothing", [](const std::string&) {}, [](const std::string&) {}},
        TakenName{"a_file", [](const std::string& path) { writeFile(path, "the user's"); },
                  [](const std::string& path) { EXPECT_EQ(readFile(path), "the user's"); }},
        TakenName{"a_folder", [](const std::string& path) { fs::create_directory(path); },
                  [](const std::string& path) { EXPECT_TRUE(fs::is_directory(path)); }},
        TakenName{
            "a_link", [](const std::string& path) { fs::create_symlink("/nowhere/at/all", path); },
            [](const std::string& path) { EXPECT_EQ(fs::read_symlink(path), "/nowhere/at/all"); }}),
    [](const auto& info) { return std::string{info.param.name}; });

// A log or journal of another database, planted beside a store that has recorded an Update: it
// never changes the store, and goes aside whole.
struct ForeignFile {
    const char* name;
    const char* suffix;
    // What the warning calls it.
    const char* told;
    // Writes the file to plant into `path`, using the scratch folder `scratch`.
    std::function<void(const std::string& scratch, const std::string& path)> make;
};

// Runs `sql` on a database of another program in `scratch` and copies the file SQLite keeps
// beside it with `suffix` to `path` while that database is still open.
void plantWhatSqliteKeepsBeside(const std::string& scratch, const char* sql, const char* suffix,
                                const std::string& path) {
    sqlite3* other = nullptr;
    const std::string file = scratch + "other.db";
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    fs::copy_file(file + suffix, path, fs::copy_options::overwrite_existing);
    sqlite3_close(other);
}

std::vector<ForeignFile> foreignFiles() {
    return {
        {"another_databases_log", "-wal", "a log that was not its own",
         [](const std::string& scratch, const std::string& path) {
             plantWhatSqliteKeepsBeside(scratch,
                                        "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0; "
                                        "CREATE TABLE updates (id); CREATE TABLE secrets (x); "
                                        "INSERT INTO secrets VALUES ('theirs')",
                                        "-wal", path);
         }},
        {"another_brenlow_stores_log", "-wal", "a log that was not its own",
         [](const std::string& scratch, const std::string& path) {
             const std::string file = scratch + "history.sqlite";
             writeFile(scratch + "odds.xml", generated(7));
             const int odds = ::open((scratch + "odds.xml").c_str(), O_RDONLY | O_CLOEXEC);
             OddsHistory other{file};
             other.record(odds, 100, OddsHistory::DefaultKeepDays);
             other.stampIdentity();
             ::close(odds);
             // Copied while the store is open, before its log goes into it.
             fs::copy_file(file + "-wal", path, fs::copy_options::overwrite_existing);
         }},
        {"a_journal_beside_a_logged_store", "-journal", "a journal that was not its own",
         [](const std::string& scratch, const std::string& path) {
             plantWhatSqliteKeepsBeside(
                 scratch,
                 "PRAGMA cache_size = 1; CREATE TABLE updates (x); "
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                 "FROM n WHERE i < 200) INSERT INTO updates "
                 "SELECT randomblob(1000) FROM n; BEGIN; DELETE FROM updates",
                 "-journal", path);
         }},
    };
}

class ForeignFileTest : public UpdateHistoryTest,
                        public testing::WithParamInterface<ForeignFile> {};

TEST_P(ForeignFileTest, NeverChangesTheStore) {
    ASSERT_EQ(update(generated(2)), std::nullopt);
    ASSERT_EQ(updatesIn(store()), "2");
    const TempDir scratch;
    const std::string planted = store() + GetParam().suffix;
    GetParam().make(scratch.path(), planted);
    ASSERT_TRUE(fs::file_size(planted) > 0);
    const std::string foreign = readFile(planted);

    const std::optional<std::string> warning = update(generated(3));
    ASSERT_TRUE(warning);
    EXPECT_NE(warning->find(GetParam().told), std::string::npos) << *warning;
    EXPECT_EQ(updatesIn(store()), "3");
    EXPECT_EQ(queryStore(store(), "SELECT count(*) FROM sqlite_schema WHERE name = 'secrets'"),
              "0");
    const std::vector<std::string> aside = namesStartingWith(
        m_dir.path(), std::string{"history.sqlite"} + GetParam().suffix + ".foreign-");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(readFile(m_dir.file(aside.front())), foreign);
}

INSTANTIATE_TEST_SUITE_P(Planted, ForeignFileTest, testing::ValuesIn(foreignFiles()),
                         [](const auto& info) { return std::string{info.param.name}; });

// A store that a watch made, before any Update recorded, tells its own log from another
// store's all the same.
TEST_F(UpdateHistoryTest, AStoreAWatchMadeTellsAnotherStoresLog) {
    setMatchWatched(m_dir.path(), {"soccer", "2026-12-13 15:00", "Reds", "Blues"}, true);
    const TempDir scratch;
    const std::vector<ForeignFile> files = foreignFiles();
    const auto other = std::find_if(files.begin(), files.end(), [](const ForeignFile& file) {
        return std::string_view{file.name} == "another_brenlow_stores_log";
    });
    ASSERT_NE(other, files.end());
    other->make(scratch.path(), store() + other->suffix);

    const std::optional<std::string> warning = update(generated(3));
    ASSERT_TRUE(warning);
    EXPECT_NE(warning->find(other->told), std::string::npos) << *warning;
    EXPECT_EQ(updatesIn(store()), "2");
}

// A store another program set to rollback mode, left by a kill in the middle of a transaction:
// its journal is its own, and rolls the half-made change back rather than going aside.
TEST_F(UpdateHistoryTest, ARollbackStoresOwnJournalIsReplayed) {
    ASSERT_EQ(update(generated(2)), std::nullopt);
    const TempDir scratch;
    const std::string copy = scratch.file("history.sqlite");
    fs::copy_file(store(), copy);
    runSql(copy, "PRAGMA journal_mode = DELETE");
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(copy.c_str(), &other), SQLITE_OK);
    // A cache of one page writes the change into the store before its commit.
    ASSERT_EQ(sqlite3_exec(other, "PRAGMA cache_size = 1; BEGIN; DELETE FROM changes", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    fs::copy_file(copy, store(), fs::copy_options::overwrite_existing);
    fs::copy_file(copy + "-journal", store() + "-journal");
    sqlite3_close(other);
    ASSERT_TRUE(fs::file_size(store() + "-journal") > 0);

    EXPECT_EQ(update(generated(3)), std::nullopt);
    EXPECT_EQ(updatesIn(store()), "3");
    EXPECT_NE(queryStore(store(), "SELECT count(*) FROM changes WHERE update_id = 1"), "0");
    EXPECT_EQ(namesStartingWith(m_dir.path(), "history.sqlite-journal.foreign-"),
              std::vector<std::string>{});
}

// A feed installed by an Update that ended before recording it (killed, say) is what the next
// Update finds in odds.xml: it is recorded then, before the new one.
TEST_F(UpdateHistoryTest, AFeedInstalledButNeverRecordedIsRecordedNext) {
    DriftingFeed book{FeedOptions{.targetBytes = 100'000, .seed = 4}, DriftOptions{.seed = 4}};
    install(m_dir.path(), book.text("13-12-2026 10:00:00 GMT"));
    book.step();
    ASSERT_EQ(update(book.text("13-12-2026 10:05:00 GMT")), std::nullopt);
    ASSERT_EQ(updatesIn(store()), "2");
    book.step();
    install(m_dir.path(), book.text("13-12-2026 10:10:00 GMT"));
    book.step();
    ASSERT_EQ(update(book.text("13-12-2026 10:15:00 GMT")), std::nullopt);
    EXPECT_EQ(queryStore(store(), "SELECT group_concat(stamp, ' | ') FROM updates ORDER BY id"),
              "13-12-2026\r\n10:00:00 GMT | 13-12-2026\r\n10:05:00 GMT | "
              "13-12-2026\r\n10:10:00 GMT | 13-12-2026\r\n10:15:00 GMT");
    // The feed found is recorded once: the next Update adds only its own.
    ASSERT_EQ(update(book.text("13-12-2026 10:20:00 GMT")), std::nullopt);
    EXPECT_EQ(updatesIn(store()), "5");
}

// A real kill between an Update's install and its recording: the recording waits for another
// program's hold on the store, and the Update is killed once its feed is in place. The next
// Update records that feed before its own.
TEST_F(UpdateHistoryTest, AnUpdateKilledBeforeItsRecordingIsMadeGoodByTheNext) {
    DriftingFeed book{FeedOptions{.targetBytes = 100'000, .seed = 6}, DriftOptions{.seed = 6}};
    const auto next = [&book](const char* time) {
        book.step();
        return book.text(std::string{"13-12-2026 "} + time + " GMT");
    };
    install(m_dir.path(), book.text("13-12-2026 10:00:00 GMT"));
    ASSERT_EQ(update(next("10:05:00")), std::nullopt);
    const std::string killed = next("10:10:00");
    m_server.handle(FeedPath, test_support::answer(200, killed));

    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(store().c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        updateFrom(m_server.url(FeedPath), m_dir.path());
        ::_exit(0);
    }
    bool installed = false;
    for (int wait = 0; wait < 1000 && !installed; ++wait) {
        installed = readFile(m_dir.file("odds.xml")) == killed;
        if (!installed)
            ::usleep(10'000);
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    ASSERT_TRUE(installed);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(updatesIn(store()), "2");

    ASSERT_EQ(update(next("10:15:00")), std::nullopt);
    EXPECT_EQ(queryStore(store(), "SELECT group_concat(stamp, ' | ') FROM updates ORDER BY id"),
              "13-12-2026\r\n10:00:00 GMT | 13-12-2026\r\n10:05:00 GMT | "
              "13-12-2026\r\n10:10:00 GMT | 13-12-2026\r\n10:15:00 GMT");
}

// Padded to a size an Update installs.
std::string padded(std::string feed) {
    while (feed.size() < 64128)
        feed += "<Filler>odds to come</Filler>\n";
    return feed;
}

// Two matches listed with the same date and teams keep histories of their own, in the table's
// marks and in each one's changes.
TEST_F(UpdateHistoryTest, MatchesListedTwiceKeepTheirOwnHistories) {
    const auto feed = [](const char* time, const char* secondOdds) {
        return padded(test_feeds::feed(
            time, test_feeds::competition("SOC", "FB",
                                          {{"Reds", "Blues", "+150", "+220", "-110"},
                                           {"Reds", "Blues", secondOdds, "+230", "-120"}})));
    };
    writeFile(m_dir.file("odds.xml"), feed("10:00:00", "+300"));
    ASSERT_EQ(update(feed("10:05:00", "+350")), std::nullopt);
    OddsBoard board{FeedLocation{m_dir.path(), "http://127.0.0.1:9/"}};
    board.rebuild();
    ASSERT_EQ(board.grid().rowCount(), 3);
    EXPECT_EQ(board.movement().row(1), nullptr);
    ASSERT_NE(board.movement().row(2), nullptr);
    EXPECT_EQ((*board.movement().row(2))[0].move, PriceMove::Longer);
    EXPECT_EQ((*board.movement().row(2))[0].was, "+300");
    EXPECT_EQ(board.changesOf(board.matchAt(1)).size(), 1u);
    EXPECT_EQ(board.changesOf(board.matchAt(2)).size(), 2u);
    const TableHistory table = board.tableHistory();
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[0].second.size(), 1u);
    EXPECT_EQ(table[1].second.size(), 2u);
}

// A match watched in the table: each Update tells whether it moved, whatever the others did.
TEST_F(UpdateHistoryTest, ReportsTheMovesOfAMatchWatchedInTheTable) {
    const auto feed = [](const char* greensOdds, const char* redsOdds) {
        return padded(test_feeds::feed(
            "10:00:00", test_feeds::competition("SOC", "FB",
                                                {{"Greens", "Whites", greensOdds, "+240", "-120"},
                                                 {"Reds", "Blues", redsOdds, "+220", "-110"}})));
    };
    const MatchKey reds{"soccer", "2026-12-13 15:00", "Reds", "Blues"};
    const auto redsAt = [](const char* odds1) { return MatchOdds{odds1, "+220", "-110"}; };
    writeFile(m_dir.file("odds.xml"), feed("+110", "+150"));
    OddsBoard board{FeedLocation{m_dir.path(), m_server.url(FeedPath)}};
    board.rebuild();
    ASSERT_EQ(board.matchAt(2), reds);
    board.setWatched(2, true);
    EXPECT_EQ(board.watchedRows(), std::vector<int>{2});

    const struct {
        const char* name;
        std::string feed;
        std::vector<WatchedMove> moves;
    } updates[] = {
        {"the first Update", feed("+110", "+170"), {{reds, redsAt("+150"), redsAt("+170")}}},
        {"another match moved", feed("+130", "+170"), {}},
        {"moved again", feed("+130", "-105"), {{reds, redsAt("+170"), redsAt("-105")}}},
    };
    NoWindow window;
    for (const auto& update : updates) {
        SCOPED_TRACE(update.name);
        m_server.handle(FeedPath, test_support::answer(200, update.feed));
        ASSERT_TRUE(board.update(window, NoStop));
        EXPECT_EQ(board.historyWarning(), std::nullopt);
        EXPECT_EQ(board.watchedMoves(), update.moves);
        EXPECT_EQ(board.watchedRows(), std::vector<int>{2});
    }
}

// Real mounts, which need root.
class MountedFeedFolder : public UpdateHistoryTest {
protected:
    void mountTmpfs(std::uint64_t bytes) {
        if (geteuid() != 0)
            GTEST_SKIP() << "mounting a tmpfs needs root";
        m_options = "size=" + std::to_string(bytes);
        if (::mount("tmpfs", m_folder.path().c_str(), "tmpfs", 0, m_options.c_str()) != 0)
            GTEST_SKIP() << "tmpfs cannot be mounted here: " << std::strerror(errno);
        m_mounted = true;
    }
    void TearDown() override {
        if (m_mounted)
            ::umount2(m_folder.path().c_str(), MNT_DETACH);
    }

    TempDir m_folder;
    std::string m_options;
    bool m_mounted{};
};

std::uint64_t pages(std::uint64_t bytes) {
    return (bytes + 4095) / 4096 * 4096;
}

// Room for the old feed, the download and the new one, and a little more: the Update installs,
// and a recording that finds no room gives back what it took.
TEST_F(MountedFeedFolder, TheFeedFirstOnAFullDisk) {
    const std::string oldFeed = generated(1);
    const std::string newFeed = generated(2);
    mountTmpfs(pages(oldFeed.size()) + 2 * pages(newFeed.size()) + 64 * 1024);
    if (!m_mounted)
        return;
    writeFile(m_folder.file("odds.xml"), oldFeed);
    for (const std::string& feed : {newFeed, generated(3)}) {
        const std::optional<std::string> result = update(feed, m_folder.path());
        EXPECT_TRUE(!result || !result->starts_with("error: ")) << *result;
        EXPECT_EQ(readFile(m_folder.file("odds.xml")), feed);
        if (result) {
            EXPECT_EQ(namesStartingWith(m_folder.path(), "history.sqlite"),
                      std::vector<std::string>{});
        }
    }
}

// A folder the user can only read: the marks and the history are still read.
TEST_F(MountedFeedFolder, AReadOnlyFolderStillShowsTheHistory) {
    mountTmpfs(8 << 20);
    if (!m_mounted)
        return;
    DriftingFeed book{FeedOptions{.targetBytes = 100'000, .seed = 5}, DriftOptions{.seed = 5}};
    writeFile(m_folder.file("odds.xml"), book.text("13-12-2026 10:00:00 GMT"));
    book.step();
    ASSERT_EQ(update(book.text("13-12-2026 10:05:00 GMT"), m_folder.path()), std::nullopt);
    ASSERT_EQ(::mount("tmpfs", m_folder.path().c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY,
                      m_options.c_str()),
              0);
    OddsBoard board{FeedLocation{m_folder.path(), "http://127.0.0.1:9/"}};
    board.rebuild();
    EXPECT_EQ(board.historyWarning(), std::nullopt);
    EXPECT_FALSE(board.movement().empty());
    EXPECT_FALSE(board.changesOf(board.matchAt(1)).empty());
}

} // namespace
