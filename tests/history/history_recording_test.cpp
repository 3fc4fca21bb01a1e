#include "history/feed_matches.h"
#include "history/history_recording.h"
#include "history/match_watch.h"
#include "history/odds_history.h"
#include "platform/sys_io.h"
#include "tests/history/watched_move_printing.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using test_support::readFile;
using test_support::TempDir;

std::string feedWith(const char* redsOdds) {
    return std::string{R"(<?xml version="1.0"?>
<!--12-12-2026 21:30:05 GMT-->
<Competition id="SOC" sprtyp="FB" compno="17" name="League">
  <Match id="1">
      <Name>Reds v Blues</Name>
      <Date>2026-12-13 15:00</Date>
    <Bet type="SM">
      <line name="odds1">)"} +
           redsOdds + R"(</line>
      <line name="oddsdraw">+250</line>
      <line name="odds2">+130</line>
    </Bet>
  </Match>
</Competition>
<Competition id="WNBA" sprtyp="BK" compno="4" name="Hoops">
  <Match id="3">
      <Name>Suns v Moons</Name>
      <Date>2026-12-15 20:00</Date>
    <Bet type="SM">
      <line name="odds2">-170</line>
    </Bet>
  </Match>
</Competition>
)";
}

const MatchKey Reds{"soccer", "2026-12-13 15:00", "Reds", "Blues"};

// The feed folder held open, as the Update holds it.
class HeldFolder {
public:
    explicit HeldFolder(const std::string& path)
        : m_fd{::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)} {}
    ~HeldFolder() { ::close(m_fd); }
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

// What an Update's recording around the install of `feed` ended with.
struct Recorded {
    std::optional<std::string> warning;
    std::vector<WatchedMove> watchedMoves;
};

// An Update's recording around the install of `feed`, which takes odds.xml's place as the
// Update's install does.
Recorded recordedUpdate(const TempDir& dir, const std::string& feed, std::int64_t now,
                        int keepDays = OddsHistory::DefaultKeepDays) {
    const HeldFolder folder{dir.path()};
    HistoryRecording recording{folder.fd(), dir.path(), keepDays};
    recording.beforeInstall(now);
    dir.write("odds.xml.new", feed);
    std::filesystem::rename(dir.file("odds.xml.new"), dir.file("odds.xml"));
    recording.afterInstall(now);
    return {recording.warning(), recording.watchedMoves()};
}

std::optional<std::string> recordUpdate(const TempDir& dir, const std::string& feed,
                                        std::int64_t now,
                                        int keepDays = OddsHistory::DefaultKeepDays) {
    return recordedUpdate(dir, feed, now, keepDays).warning;
}

TEST(FeedRecord, HoldsEveryMatchOfEverySportAsTheTableShowsIt) {
    const TempDir dir;
    const FeedRecord record = readFeedRecord(dir.write("odds.xml", feedWith("-150")), 42);
    EXPECT_EQ(record.stamp, "12-12-2026\r\n21:30:05 GMT");
    EXPECT_EQ(record.recordedAt, 42);
    ASSERT_EQ(record.matches.size(), 2u);
    EXPECT_EQ(record.matches[0].key, Reds);
    EXPECT_EQ(record.matches[0].odds, (MatchOdds{"-150", "+250", "+130"}));
    EXPECT_EQ(record.matches[1].key, (MatchKey{"basketball", "2026-12-15 20:00", "Suns", "Moons"}));
}

TEST(HistoryRecording, TheFirstUpdateAlreadyShowsMovement) {
    const TempDir dir;
    dir.write("odds.xml", feedWith("-150"));
    EXPECT_EQ(recordUpdate(dir, feedWith("-120"), 200), std::nullopt);

    OddsHistory history{dir.file("history.sqlite")};
    const PreviousOdds previous = history.oddsMovement("soccer").at(Reds).previous;
    EXPECT_EQ(previous[0], (PreviousPrice{"-150", 200}));
    // The feed it replaced is recorded once, not at every Update.
    EXPECT_EQ(recordUpdate(dir, feedWith("-110"), 300), std::nullopt);
    EXPECT_EQ(history.changesOf(Reds).size(), 3u);
}

MatchOdds redsAt(const char* odds1) {
    return {odds1, "+250", "+130"};
}

// How the folder came to the Update that installs Reds at -120, and the moves it reports.
struct WatchedUpdate {
    const char* name;
    std::function<void(const TempDir&)> before;
    std::vector<WatchedMove> moves;
};

// The folder's store has recorded Reds at -150, and watches it.
void recordedAndWatched(const TempDir& dir) {
    dir.write("odds.xml", feedWith("-150"));
    ASSERT_EQ(recordUpdate(dir, feedWith("-150"), 100), std::nullopt);
    OddsHistory{dir.file("history.sqlite")}.setWatched(Reds, true);
}

std::vector<WatchedUpdate> watchedUpdates() {
    return {
        {"moved", recordedAndWatched, {{Reds, redsAt("-150"), redsAt("-120")}}},
        {"not_moved",
         [](const TempDir& dir) {
             recordedAndWatched(dir);
             ASSERT_EQ(recordUpdate(dir, feedWith("-120"), 200), std::nullopt);
         },
         {}},
        {"unwatched",
         [](const TempDir& dir) {
             recordedAndWatched(dir);
             OddsHistory{dir.file("history.sqlite")}.setWatched(Reds, false);
         },
         {}},
        // The store a watch made has no Update yet: the feed the user watched the match in is
        // recorded first.
        {"first_update_after_a_watch",
         [](const TempDir& dir) {
             dir.write("odds.xml", feedWith("-150"));
             setMatchWatched(dir.path(), Reds, true);
         },
         {{Reds, redsAt("-150"), redsAt("-120")}}},
        // A feed installed by an Update that never recorded it: the moves count from the
        // store's last Update.
        {"after_a_feed_never_recorded",
         [](const TempDir& dir) {
             recordedAndWatched(dir);
             dir.write("odds.xml.new", feedWith("-130"));
             std::filesystem::rename(dir.file("odds.xml.new"), dir.file("odds.xml"));
         },
         {{Reds, redsAt("-150"), redsAt("-120")}}},
    };
}

class WatchedUpdateTest : public testing::TestWithParam<WatchedUpdate> {};

TEST_P(WatchedUpdateTest, ReportsTheWatchedMatchesItMoved) {
    const TempDir dir;
    GetParam().before(dir);
    const Recorded recorded = recordedUpdate(dir, feedWith("-120"), 300);
    EXPECT_EQ(recorded.warning, std::nullopt);
    EXPECT_EQ(recorded.watchedMoves, GetParam().moves);
}

INSTANTIATE_TEST_SUITE_P(Updates, WatchedUpdateTest, testing::ValuesIn(watchedUpdates()),
                         [](const auto& info) { return std::string{info.param.name}; });

// Makes the folder's history unusable in one way; returns what the warning must contain.
using Spoil = std::function<std::string(const TempDir&)>;

struct Failure {
    const char* name;
    Spoil spoil;
    bool movedAside;
};

void runSqlite(const std::string& file, const char* sql) {
    sqlite3* database = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &database), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(database, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(database);
}

std::vector<Failure> failures() {
    return {
        {"random_bytes",
         [](const TempDir& dir) {
             dir.write("history.sqlite", std::string(4096, '\x5a'));
             return std::string{"damaged"};
         },
         true},
        {"a_newer_schema",
         [](const TempDir& dir) {
             runSqlite(dir.file("history.sqlite"), "PRAGMA user_version = 99");
             return std::string{"newer version"};
         },
         false},
        {"a_folder_in_its_place",
         [](const TempDir& dir) {
             std::filesystem::create_directory(dir.file("history.sqlite"));
             return std::string{"Odds history unavailable: "};
         },
         false},
    };
}

class HistoryFailure : public testing::TestWithParam<Failure> {};

// "-20261213-140200" for `now`, in local time, as an aside's name ends.
std::string asideStamp(std::time_t now) {
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "-%Y%m%d-%H%M%S", &local);
    return stamp;
}

// The odds stay as they are and the recording ends in one warning; a damaged store is moved
// aside, never deleted, and a fresh one records the Update.
TEST_P(HistoryFailure, LeavesTheOddsAndWarnsOnce) {
    const TempDir dir;
    const std::string odds = dir.write("odds.xml", feedWith("-150"));
    const std::string expected = GetParam().spoil(dir);
    const std::optional<std::string> warning = recordUpdate(dir, feedWith("-150"), 200);
    ASSERT_TRUE(warning);
    EXPECT_NE(warning->find(expected), std::string::npos) << *warning;
    EXPECT_EQ(readFile(odds), feedWith("-150"));

    bool aside = false;
    for (const auto& entry : std::filesystem::directory_iterator{dir.path()})
        if (entry.path().filename().string().starts_with("history.sqlite.damaged-")) {
            aside = true;
            // The first aside of a second takes the plain name; only a taken one is numbered.
            EXPECT_EQ(entry.path().filename(), "history.sqlite.damaged" + asideStamp(200));
            EXPECT_NE(warning->find(entry.path().string()), std::string::npos);
            EXPECT_EQ(readFile(entry.path()), std::string(4096, '\x5a'));
        }
    EXPECT_EQ(aside, GetParam().movedAside);
    if (GetParam().movedAside) {
        EXPECT_EQ(OddsHistory{dir.file("history.sqlite")}.changesOf(Reds).size(), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(Failures, HistoryFailure, testing::ValuesIn(failures()),
                         [](const auto& info) { return std::string{info.param.name}; });

// A name is free only when none of the files going aside has it: the log of a damaged store
// never replaces a user's file that has the aside's log name, and goes aside with its store.
TEST(HistoryRecording, ADamagedStoresLogNeverReplacesAFileOfItsAsideName) {
    const TempDir dir;
    dir.write("odds.xml", feedWith("-150"));
    dir.write("history.sqlite", std::string(4096, '\x5a'));
    dir.write("history.sqlite-wal", "the store's log");
    const std::string taken = "history.sqlite.damaged" + asideStamp(200);
    dir.write(taken + "-wal", "the user's");

    const std::optional<std::string> warning = recordUpdate(dir, feedWith("-150"), 200);
    ASSERT_TRUE(warning);
    EXPECT_NE(warning->find(dir.file(taken + "-2") + " and"), std::string::npos) << *warning;
    EXPECT_EQ(readFile(dir.file(taken + "-wal")), "the user's");
    EXPECT_FALSE(std::filesystem::exists(dir.file(taken)));
    EXPECT_EQ(readFile(dir.file(taken + "-2")), std::string(4096, '\x5a'));
    EXPECT_EQ(readFile(dir.file(taken + "-2-wal")), "the store's log");
}

// A store root makes takes odds.xml's owner and its group, each on its own, so that whoever may
// read the odds may read their history too, whether an Update or a watch made it.
TEST(HistoryRecording, AStoreRootMakesBelongsToTheOddsOwnerAndGroup) {
    if (geteuid() != 0)
        GTEST_SKIP() << "giving a file away needs root";
    constexpr uid_t Nobody = 65534;
    const struct {
        const char* name;
        uid_t owner;
        gid_t group;
    } owners[] = {{"nobody_nogroup", Nobody, Nobody},
                  {"root_nogroup", 0, Nobody},
                  {"nobody_root", Nobody, 0}};
    const auto giveAway = [](const std::string& file, uid_t owner, gid_t group) {
        ASSERT_EQ(::chown(file.c_str(), owner, group), 0);
        ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    };
    const struct {
        const char* name;
        std::function<void(const TempDir&, uid_t, gid_t)> make;
    } makers[] = {
        {"recording",
         [&](const TempDir& dir, uid_t owner, gid_t group) {
             const HeldFolder folder{dir.path()};
             HistoryRecording recording{folder.fd(), dir.path(), OddsHistory::DefaultKeepDays};
             recording.beforeInstall(200);
             giveAway(dir.write("odds.xml.new", feedWith("-150")), owner, group);
             std::filesystem::rename(dir.file("odds.xml.new"), dir.file("odds.xml"));
             recording.afterInstall(200);
             EXPECT_EQ(recording.warning(), std::nullopt);
         }},
        {"watch",
         [](const TempDir& dir, uid_t, gid_t) { setMatchWatched(dir.path(), Reds, true); }},
    };
    for (const auto& maker : makers)
        for (const auto& o : owners) {
            SCOPED_TRACE(std::string{maker.name} + " " + o.name);
            const TempDir dir;
            giveAway(dir.write("odds.xml", feedWith("-120")), o.owner, o.group);
            maker.make(dir, o.owner, o.group);
            struct stat store {};
            ASSERT_EQ(::stat(dir.file("history.sqlite").c_str(), &store), 0);
            EXPECT_EQ(store.st_uid, o.owner);
            EXPECT_EQ(store.st_gid, o.group);
            EXPECT_EQ(store.st_mode & 07777, 0640u);
        }
}

// The one number that `sql` answers from `database`, or -1 when it cannot be read.
int queryNumber(sqlite3* database, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    int number = -1;
    if (sqlite3_prepare_v2(database, sql, -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        number = sqlite3_column_int(statement, 0);
    sqlite3_finalize(statement);
    return number;
}

// Overwrites page `page` of the store's file, counted from 1, with bytes no page holds.
void spoilPage(const std::string& store, int page, int pageSize) {
    const int fd = ::open(store.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    const std::string garbage(static_cast<std::size_t>(pageSize), '\x5a');
    EXPECT_EQ(::pwrite(fd, garbage.data(), garbage.size(), off_t{page - 1} * pageSize),
              static_cast<ssize_t>(garbage.size()));
    ::close(fd);
}

// Another program may hold the store open with what it wrote still only in the log: a damaged
// store goes aside with that log, under the aside's own name, so that the copy opens with it.
TEST(HistoryRecording, ADamagedStoreGoesAsideWithWhatItsLogHolds) {
    const TempDir dir;
    dir.write("odds.xml", feedWith("-150"));
    ASSERT_EQ(recordUpdate(dir, feedWith("-150"), 100), std::nullopt);
    const std::string store = dir.file("history.sqlite");
    runSqlite(store, "CREATE TABLE kept (x)");
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(store.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_db_config(other, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "INSERT INTO kept VALUES (1), (2)", nullptr, nullptr, nullptr),
              SQLITE_OK);
    // A page of the matches, which the log does not hold, spoilt in the store itself.
    const int pageSize = queryNumber(other, "PRAGMA page_size");
    const int page =
        queryNumber(other, "SELECT rootpage FROM sqlite_schema WHERE name = 'matches'");
    ASSERT_GT(page, 1);
    spoilPage(store, page, pageSize);

    const std::optional<std::string> warning = recordUpdate(dir, feedWith("-120"), 200);
    sqlite3_close(other);
    ASSERT_TRUE(warning);
    ASSERT_NE(warning->find("damaged"), std::string::npos) << *warning;

    std::vector<std::string> asides;
    for (const auto& entry : std::filesystem::directory_iterator{dir.path()})
        if (entry.path().filename().string().starts_with("history.sqlite.damaged-") &&
            !entry.path().filename().string().ends_with("-wal"))
            asides.push_back(entry.path().string());
    ASSERT_EQ(asides.size(), 1u);
    sqlite3* copy = nullptr;
    ASSERT_EQ(sqlite3_open_v2(asides[0].c_str(), &copy, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    EXPECT_EQ(queryNumber(copy, "SELECT count(*) FROM kept"), 2);
    sqlite3_close(copy);
}

// The planned faults that the sweeps give SQLite's writes read as the real ones do, so that a
// full disk there is told as a full disk, not as some other I/O error.
TEST(HistoryRecording, APlannedFullDiskIsToldAsAFullDisk) {
    const TempDir dir;
    dir.write("odds.xml", feedWith("-150"));
    const sys_io::ScopedFault full{{sys_io::Operation::Write, "history.sqlite", 0, ENOSPC, true}};
    const std::optional<std::string> warning = recordUpdate(dir, feedWith("-120"), 100);
    ASSERT_GT(full.injected(), 0);
    EXPECT_EQ(warning, "Odds history unavailable: database or disk is full: Disk full");
}

// Another process that holds a damaged store open keeps using its shared index: the new store
// started in its place gets an index of its own, and records the Update whole.
TEST(HistoryRecording, ANewStoreSharesNoIndexWithADamagedOneAnotherProcessHolds) {
    const TempDir dir;
    dir.write("odds.xml", feedWith("-150"));
    ASSERT_EQ(recordUpdate(dir, feedWith("-150"), 100), std::nullopt);
    const std::string store = dir.file("history.sqlite");
    sqlite3* look = nullptr;
    ASSERT_EQ(sqlite3_open(store.c_str(), &look), SQLITE_OK);
    const int pageSize = queryNumber(look, "PRAGMA page_size");
    const int page = queryNumber(look, "SELECT rootpage FROM sqlite_schema WHERE name = 'matches'");
    sqlite3_close(look);
    ASSERT_GT(page, 1);

    int ready[2];
    int done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        ::close(done[1]);
        sqlite3* other = nullptr;
        const bool wrote =
            sqlite3_open(store.c_str(), &other) == SQLITE_OK &&
            sqlite3_db_config(other, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr) == SQLITE_OK &&
            sqlite3_exec(other, "CREATE TABLE kept (x); INSERT INTO kept VALUES (1)", nullptr,
                         nullptr, nullptr) == SQLITE_OK;
        char byte = wrote ? 'y' : 'n';
        (void)!::write(ready[1], &byte, 1);
        (void)!::read(done[0], &byte, 1);
        sqlite3_close(other);
        _exit(0);
    }
    ::close(ready[1]);
    ::close(done[0]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    EXPECT_EQ(byte, 'y');
    spoilPage(store, page, pageSize);

    const std::optional<std::string> warning = recordUpdate(dir, feedWith("-120"), 200);
    ASSERT_TRUE(warning);
    EXPECT_NE(warning->find("a new one was started"), std::string::npos) << *warning;
    EXPECT_EQ(OddsHistory{store}.changesOf(Reds).size(), 2u);
    ::close(done[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
}

TEST(HistoryRecording, AStoreLockedByAnotherProgramPastTheBusyTimeIsAWarning) {
    const TempDir dir;
    const std::string odds = dir.write("odds.xml", feedWith("-150"));
    OddsHistory{dir.file("history.sqlite")};
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(dir.file("history.sqlite").c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    const std::optional<std::string> warning = recordUpdate(dir, feedWith("-150"), 100);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    ASSERT_TRUE(warning);
    EXPECT_NE(warning->find("locked"), std::string::npos) << *warning;
}

// A real read-only folder and a real full disk: tmpfs mounts, which need root.
class MountedFolder : public testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0)
            GTEST_SKIP() << "mounting a tmpfs needs root";
        if (::mount("tmpfs", m_dir.path().c_str(), "tmpfs", 0, "size=256k") != 0)
            GTEST_SKIP() << "tmpfs cannot be mounted here: " << std::strerror(errno);
        m_mounted = true;
    }
    void TearDown() override {
        if (m_mounted)
            ::umount(m_dir.path().c_str());
    }
    void remountReadOnly() {
        ASSERT_EQ(
            ::mount("tmpfs", m_dir.path().c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=256k"),
            0);
    }

    TempDir m_dir;
    bool m_mounted{};
};

TEST_F(MountedFolder, AReadOnlyFolderIsAWarning) {
    const std::string odds = m_dir.write("odds.xml", feedWith("-150"));
    remountReadOnly();
    const HeldFolder folder{m_dir.path()};
    HistoryRecording recording{folder.fd(), m_dir.path(), OddsHistory::DefaultKeepDays};
    recording.beforeInstall(100);
    recording.afterInstall(200);
    ASSERT_TRUE(recording.warning());
    EXPECT_EQ(readFile(odds), feedWith("-150"));
}

TEST_F(MountedFolder, AFullDiskIsAWarningAndTheStoreKeepsWholeUpdates) {
    const std::string odds = m_dir.write("odds.xml", feedWith("-150"));
    // Fill what is left, then record until the store cannot grow.
    ASSERT_EQ(recordUpdate(m_dir, feedWith("-150"), 100), std::nullopt);
    const std::string filler = m_dir.file("filler");
    FILE* file = std::fopen(filler.c_str(), "w");
    ASSERT_TRUE(file);
    const std::string block(4096, 'x');
    while (std::fwrite(block.data(), 1, block.size(), file) == block.size() &&
           std::fflush(file) == 0) {
    }
    std::fclose(file);
    std::optional<std::string> warning;
    for (int i = 1; i < 200 && !warning; ++i) {
        m_dir.write("odds.xml.tmp", "");
        std::filesystem::remove(m_dir.file("odds.xml.tmp"));
        FeedRecord record = readFeedRecord(odds, 100 + i);
        // A new match each time, so each recording needs room.
        for (int j = 0; j < 50; ++j)
            record.matches.push_back(
                {{"golf", std::to_string(i), std::string(40, 'p'), "q"}, {"+1", "", "+2"}});
        try {
            OddsHistory{m_dir.file("history.sqlite")}.record(record);
        } catch (const std::exception& error) {
            warning = error.what();
        }
    }
    ASSERT_TRUE(warning) << "the disk never filled";
    EXPECT_EQ(readFile(odds), feedWith("-150"));
    std::filesystem::remove(filler);
    // What is there opens, and the failed Update left no part of itself.
    OddsHistory history{m_dir.file("history.sqlite")};
    EXPECT_EQ(history.changesOf(Reds).size(), 1u);
}

TEST(HistoryRecording, AKillAtAnyMomentLeavesWholeUpdatesOnly) {
    const TempDir dir;
    const std::string odds = dir.write("odds.xml", feedWith("-150"));
    for (int round = 0; round < 20; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int i = 0;; ++i) {
                OddsHistory history{dir.file("history.sqlite")};
                FeedRecord record = readFeedRecord(odds, round * 1000 + i);
                for (int j = 0; j < 200; ++j)
                    record.matches.push_back(
                        {{"golf", std::to_string(j), "A", "B"}, {std::to_string(i), "", "+2"}});
                history.record(record);
            }
        }
        usleep(static_cast<useconds_t>(20000 + round * 3000));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);

        // The store opens; killed before its first commit, it holds nothing, not even tables.
        OddsHistory history{dir.file("history.sqlite")};
        if (history.isEmpty())
            continue;
        sqlite3* database = nullptr;
        ASSERT_EQ(sqlite3_open(dir.file("history.sqlite").c_str(), &database), SQLITE_OK);
        sqlite3_stmt* check = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(database,
                                     "SELECT (SELECT group_concat(integrity_check) FROM "
                                     "pragma_integrity_check), "
                                     "(SELECT count(*) FROM changes c JOIN matches m ON "
                                     "m.id = c.match_id WHERE m.sport = 'golf' GROUP BY "
                                     "c.update_id HAVING count(*) <> 200)",
                                     -1, &check, nullptr),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
        // Every recorded Update changed all 200 golf matches, or none was recorded.
        EXPECT_EQ(sqlite3_column_type(check, 1), SQLITE_NULL) << "round " << round;
        sqlite3_finalize(check);
        sqlite3_close(database);
    }
}

} // namespace
