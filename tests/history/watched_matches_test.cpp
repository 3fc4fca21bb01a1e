// Watched matches in the odds history: kept by name whatever the feed does, and the moves of
// those an Update changed.
#include "history/match_watch.h"
#include "history/odds_history.h"
#include "history/sqlite_database.h"
#include "platform/errors.h"
#include "tests/history/watched_move_printing.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using test_support::TempDir;

constexpr std::int64_t Day = 24 * 60 * 60;
constexpr uid_t Nobody = 65534;

const MatchKey Reds{"soccer", "2026-12-13 15:00", "Reds", "Blues"};
// The fifth field 1 names the second Reds v Blues of the same date listed in one feed;
// BasketballReds has the same date and teams under another sport.
const MatchKey SecondReds{"soccer", "2026-12-13 15:00", "Reds", "Blues", 1};
const MatchKey Whites{"soccer", "2026-12-14 20:00", "Whites", "Blacks"};
const MatchKey BasketballReds{"basketball", "2026-12-13 15:00", "Reds", "Blues"};

// The three prices differ only in the first odds, so every swap between them is a move of that one
// price.
const MatchOdds Even{"+100", "+220", "-110"};
const MatchOdds Longer{"+120", "+220", "-110"};
const MatchOdds Shorter{"-120", "+220", "-110"};

using Feed = std::vector<FeedMatch>;

// Records each of `feeds`, a minute apart from `from` on.
void recordFeeds(OddsHistory& history, const std::vector<Feed>& feeds, std::int64_t from) {
    // Feed i is stamped "feed N" and recorded at N * 60 seconds with N = from + i: from 1 with two
    // feeds records at 60 and 120, and from 100 puts later feeds well after those.
    for (std::size_t i = 0; i < feeds.size(); ++i)
        history.record({"feed " + std::to_string(from + static_cast<std::int64_t>(i)),
                        (from + static_cast<std::int64_t>(i)) * 60, feeds[i]});
}

TEST(Watches, SettingAndUnsettingTwiceIsAsOnce) {
    const TempDir dir;
    OddsHistory history{dir.file("history.sqlite")};
    EXPECT_TRUE(history.watchedMatches("soccer").empty());
    // Unwatching what was never watched is no error and leaves nothing behind.
    history.setWatched(Whites, false);
    EXPECT_TRUE(history.watchedMatches("soccer").empty());
    history.setWatched(Reds, true);
    // The second set leaves one watch, as the count of two once Whites is added shows.
    history.setWatched(Reds, true);
    history.setWatched(Whites, true);
    EXPECT_EQ(history.watchedMatches("soccer").size(), 2u);
    history.setWatched(Whites, false);
    history.setWatched(Whites, false);
    EXPECT_EQ(history.watchedMatches("soccer"), std::vector<MatchKey>{Reds});
    history.setWatched(Reds, false);
    EXPECT_TRUE(history.watchedMatches("soccer").empty());
}

TEST(Watches, OutliveTheConnection) {
    const TempDir dir;
    // The first history is a temporary, so its connection closes before the second one opens the
    // same file.
    OddsHistory{dir.file("history.sqlite")}.setWatched(Reds, true);
    EXPECT_EQ(OddsHistory{dir.file("history.sqlite")}.watchedMatches("soccer"),
              std::vector<MatchKey>{Reds});
}

// Past the kept days the match's own rows are pruned; the watch is of its name.
TEST(Watches, OutliveTheMatchLeavingTheFeedAndItsRowsPruned) {
    const TempDir dir;
    OddsHistory history{dir.file("history.sqlite")};
    // Ten kept days: by day 30 the cut-off is day 20, so Reds's change of day 0 and its leaving on
    // day 1 are both pruned, while the watch stays.
    history.record({"day 0", 0, {{Reds, Even}}}, 10);
    history.setWatched(Reds, true);
    history.record({"day 1", 1 * Day, {}}, 10);
    history.record({"day 30", 30 * Day, {}}, 10);
    ASSERT_TRUE(history.changesOf(Reds).empty());
    EXPECT_EQ(history.watchedMatches("soccer"), std::vector<MatchKey>{Reds});

    // Reds comes back on day 31 as if met for the first time, and its move from day 31's Even to
    // day 32's Longer is told.
    history.record({"day 31", 31 * Day, {{Reds, Even}}}, 10);
    const std::int64_t since = history.latestUpdateNumber();
    history.record({"day 32", 32 * Day, {{Reds, Longer}}}, 10);
    EXPECT_EQ(history.watchedMatches("soccer"), std::vector<MatchKey>{Reds});
    EXPECT_EQ(history.watchedMovesSince(since), (std::vector<WatchedMove>{{Reds, Even, Longer}}));
}

// Pruning takes the oldest Updates away: the latest one's number is still its own, so that
// the moves told since then are not those of an earlier one.
TEST(Watches, MovesSinceTheLatestUpdateAfterPruningAreItsOwn) {
    const TempDir dir;
    OddsHistory history{dir.file("history.sqlite")};
    history.record({"day 0", 0, {{Reds, Even}}}, 10);
    history.record({"day 1", 1 * Day, {{Reds, Shorter}}}, 10);
    history.record({"day 30", 30 * Day, {{Reds, Longer}}}, 10);
    history.setWatched(Reds, true);
    // Day 30's recording has pruned the two older Updates, yet the number is 3, the third Update's
    // own and not a count of those left.
    const std::int64_t since = history.latestUpdateNumber();
    EXPECT_EQ(since, 3);
    history.record({"day 31", 31 * Day, {{Reds, Even}}}, 10);
    // Since Update 3, Reds moved from Longer, day 30's odds, to Even.
    EXPECT_EQ(history.watchedMovesSince(since), (std::vector<WatchedMove>{{Reds, Longer, Even}}));
}

TEST(Watches, AreEachSportsOwn) {
    const TempDir dir;
    OddsHistory history{dir.file("history.sqlite")};
    // Watches of one date and teams under two sports stay apart: unwatching soccer's leaves
    // basketball's.
    history.setWatched(Reds, true);
    EXPECT_TRUE(history.watchedMatches("basketball").empty());
    history.setWatched(BasketballReds, true);
    history.setWatched(Reds, false);
    EXPECT_TRUE(history.watchedMatches("soccer").empty());
    EXPECT_EQ(history.watchedMatches("basketball"), std::vector<MatchKey>{BasketballReds});
}

TEST(Watches, TellApartMatchesWithTheSameDateAndTeams) {
    const TempDir dir;
    OddsHistory history{dir.file("history.sqlite")};
    // The same key twice in one feed gives two matches, the second taking occurrence 1, so
    // SecondReds is the second Reds listed.
    history.record({"first", 60, {{Reds, Even}, {Reds, Even}}});
    history.setWatched(SecondReds, true);
    EXPECT_EQ(history.watchedMatches("soccer"), std::vector<MatchKey>{SecondReds});
    const std::int64_t since = history.latestUpdateNumber();
    history.record({"second", 120, {{Reds, Shorter}, {Reds, Longer}}});
    // Only the watched second one is told, Even to Longer; the first one's move to Shorter is not.
    EXPECT_EQ(history.watchedMovesSince(since),
              (std::vector<WatchedMove>{{SecondReds, Even, Longer}}));
}

// The feeds recorded up to an Update, the watches, the feeds recorded since, and the moves the
// history tells of those since.
struct MovesCase {
    const char* name;
    std::vector<Feed> before;
    std::vector<MatchKey> watched;
    std::vector<Feed> since;
    std::vector<WatchedMove> moves;
};

// Each move holds the watched match, its odds at the Update `since` and its odds after the last
// feed, {} once it has left. A match not in the feed at `since` starts from the odds it next
// appears with, so came_back and came_back_at_other_odds tell nothing, while
// first_met_since_then_moved tells Even to Shorter. Moves come in the order the matches were first
// met, so Whites comes before Reds in several_in_the_order_first_met.
std::vector<MovesCase> movesCases() {
    const FeedMatch whites{Whites, Even};
    return {
        {"moved", {{{Reds, Even}}}, {Reds}, {{{Reds, Longer}}}, {{Reds, Even, Longer}}},
        {"moved_over_two_updates",
         {{{Reds, Even}}},
         {Reds},
         {{{Reds, Shorter}}, {{Reds, Longer}}},
         {{Reds, Even, Longer}}},
        {"left_the_feed", {{{Reds, Even}, whites}}, {Reds}, {{whites}}, {{Reds, Even, {}}}},
        {"moved_then_left", {{{Reds, Even}}}, {Reds}, {{{Reds, Longer}}, {}}, {{Reds, Even, {}}}},
        {"unwatched_match_moved",
         {{{Reds, Even}, whites}},
         {Reds},
         {{{Reds, Even}, {Whites, Longer}}},
         {}},
        {"came_back", {{{Reds, Even}}, {}}, {Reds}, {{{Reds, Even}}}, {}},
        {"came_back_at_other_odds", {{{Reds, Even}}, {}}, {Reds}, {{{Reds, Longer}}}, {}},
        {"moved_and_moved_back", {{{Reds, Even}}}, {Reds}, {{{Reds, Longer}}, {{Reds, Even}}}, {}},
        {"nothing_recorded_since", {{{Reds, Even}}, {{Reds, Longer}}}, {Reds}, {}, {}},
        {"first_met_since", {{whites}}, {Reds}, {{whites, {Reds, Even}}}, {}},
        {"first_met_since_then_moved",
         {{whites}},
         {Reds},
         {{whites, {Reds, Even}}, {whites, {Reds, Shorter}}},
         {{Reds, Even, Shorter}}},
        {"several_in_the_order_first_met",
         {{whites, {Reds, Even}}},
         {Reds, Whites},
         {{{Reds, Longer}, {Whites, Shorter}}},
         {{Whites, Even, Shorter}, {Reds, Even, Longer}}},
        {"one_of_two_with_the_same_names",
         {{{Reds, Even}, {Reds, Shorter}}},
         {Reds},
         {{{Reds, Even}, {Reds, Longer}}},
         {}},
    };
}

class WatchedMoves : public testing::TestWithParam<MovesCase> {};

TEST_P(WatchedMoves, AreThoseOfTheUpdatesSince) {
    const TempDir dir;
    OddsHistory history{dir.file("history.sqlite")};
    recordFeeds(history, GetParam().before, 1);
    // Taken before the watches are set, so moves are counted from the last earlier feed whether a
    // match was watched then or not.
    const std::int64_t since = history.latestUpdateNumber();
    for (const MatchKey& match : GetParam().watched)
        history.setWatched(match, true);
    recordFeeds(history, GetParam().since, 100);
    EXPECT_EQ(history.watchedMovesSince(since), GetParam().moves);
}

INSTANTIATE_TEST_SUITE_P(Cases, WatchedMoves, testing::ValuesIn(movesCases()),
                         [](const auto& info) { return std::string{info.param.name}; });

// The store and every file starting with its name, such as SQLite's -journal, -wal and -shm files,
// so a test can tell no side file was left.
std::vector<std::string> storeFiles(const TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator{dir.path()})
        if (entry.path().filename().string().starts_with("history.sqlite"))
            names.push_back(entry.path().filename().string());
    return names;
}

struct stat statusOf(const std::string& path) {
    // Zero-initialised, so after a failed stat the caller compares zeros rather than leftover
    // memory, and its comparisons fail as well.
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status;
}

// A watch in a folder with no store makes one as an Update would: owned like odds.xml and no
// more open.
TEST(MatchWatch, MakesTheStoreLikeTheOdds) {
    const struct {
        mode_t odds;
        uid_t owner;
    } cases[] = {{0600, 0}, {0640, 0}, {0644, 0}, {0600, Nobody}, {0664, Nobody}};
    for (const auto& c : cases) {
        if (c.owner != 0 && ::geteuid() != 0)
            continue;
        SCOPED_TRACE(std::to_string(c.odds) + " " + std::to_string(c.owner));
        const TempDir dir;
        const std::string odds = dir.write("odds.xml", "feed");
        ASSERT_EQ(::chmod(odds.c_str(), c.odds), 0);
        if (c.owner != 0) {
            ASSERT_EQ(::chown(odds.c_str(), c.owner, c.owner), 0);
        }
        setMatchWatched(dir.path(), Reds, true);
        // Exactly one file: the watch leaves no log or journal beside the store.
        EXPECT_EQ(storeFiles(dir), std::vector<std::string>{"history.sqlite"});
        const struct stat store = statusOf(dir.file("history.sqlite"));
        const struct stat oddsStatus = statusOf(odds);
        // & 07777 keeps the permission bits and drops the file-type bits that st_mode also holds.
        EXPECT_EQ(store.st_mode & 07777, c.odds);
        EXPECT_EQ(store.st_uid, oddsStatus.st_uid);
        EXPECT_EQ(store.st_gid, oddsStatus.st_gid);
        EXPECT_EQ(OddsHistory{dir.file("history.sqlite")}.watchedMatches("soccer"),
                  std::vector<MatchKey>{Reds});
    }
}

// The user's narrower mode and own owner stay.
TEST(MatchWatch, LeavesAnExistingStoresModeAndOwner) {
    const TempDir dir;
    const std::string odds = dir.write("odds.xml", "feed");
    ASSERT_EQ(::chmod(odds.c_str(), 0666), 0);
    const std::string store = dir.file("history.sqlite");
    OddsHistory{store}.record({"first", 60, {{Reds, Even}}});
    // 0640 is narrower than odds.xml's 0666, so a store that followed the odds would have been
    // widened.
    ASSERT_EQ(::chmod(store.c_str(), 0640), 0);
    if (::geteuid() == 0) {
        // As root, odds.xml is handed to another owner, so the store keeping its owner shows the
        // watch does not carry odds.xml's owner over to an existing store.
        ASSERT_EQ(::chown(odds.c_str(), Nobody, Nobody), 0);
    }
    const struct stat before = statusOf(store);
    setMatchWatched(dir.path(), Reds, true);
    const struct stat after = statusOf(store);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(OddsHistory{store}.watchedMatches("soccer"), std::vector<MatchKey>{Reds});
}

// A store wider than the odds it records, say after the user narrowed odds.xml, is narrowed by a
// watch as by an Update, with its log and index beside it.
TEST(MatchWatch, NarrowsAStoreWiderThanTheOdds) {
    const TempDir dir;
    const std::string odds = dir.write("odds.xml", "feed");
    ASSERT_EQ(::chmod(odds.c_str(), 0600), 0);
    const std::string store = dir.file("history.sqlite");
    OddsHistory{store}.record({"first", 60, {{Reds, Even}}});
    // 0644 is wider than odds.xml's 0600, so the watch must bring the store down to 0600.
    ASSERT_EQ(::chmod(store.c_str(), 0644), 0);
    setMatchWatched(dir.path(), Reds, true);
    EXPECT_EQ(statusOf(store).st_mode & 07777, 0600u);
    EXPECT_EQ(OddsHistory{store}.watchedMatches("soccer"), std::vector<MatchKey>{Reds});
}

TEST(MatchWatch, AFolderWithoutOddsIsAFileErrorAndGetsNoStore) {
    const TempDir dir;
    try {
        setMatchWatched(dir.path(), Reds, true);
        ADD_FAILURE() << "watched without odds.xml";
    } catch (const FileError& error) {
        // The missing odds.xml comes up as FileError with FileNotFound, and the empty listing
        // after it shows no store was made first.
        EXPECT_EQ(error.code(), file_error::FileNotFound);
    }
    EXPECT_EQ(storeFiles(dir), std::vector<std::string>{});
}

TEST(MatchWatch, ANewerVersionsStoreIsRefusedAndLeftByteForByte) {
    const TempDir dir;
    dir.write("odds.xml", "feed");
    sqlite3* database = nullptr;
    ASSERT_EQ(sqlite3_open(dir.file("history.sqlite").c_str(), &database), SQLITE_OK);
    // The table and row make SQLite write the store out, and user_version 99 is what the watch
    // must refuse.
    ASSERT_EQ(sqlite3_exec(database,
                           "CREATE TABLE later (x); INSERT INTO later VALUES (1); "
                           "PRAGMA user_version = 99",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(database);
    const std::string bytes = dir.read("history.sqlite");
    EXPECT_THROW(setMatchWatched(dir.path(), Reds, true), HistoryError);
    // Compared as bytes, and with no side file beside it, so the refusal wrote nothing at all, not
    // even a journal.
    EXPECT_EQ(dir.read("history.sqlite"), bytes);
    EXPECT_EQ(storeFiles(dir), std::vector<std::string>{"history.sqlite"});
}

// Unmounts what a test mounted, however it ends.
struct Unmount {
    // Runs when the guard leaves scope. It was declared after TempDir, so the tmpfs comes off the
    // folder before TempDir is destroyed and removes it.
    ~Unmount() { ::umount(path.c_str()); }
    std::string path;
};

// A real full disk, a tmpfs, which needs root: the store the watch made goes again.
TEST(MatchWatch, AFullDiskLeavesNoStore) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a tmpfs needs root";
    const TempDir dir;
    // A 64 KiB tmpfs over the test's folder, small enough for a filler file to use up all its
    // space.
    if (::mount("tmpfs", dir.path().c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "tmpfs cannot be mounted here: " << std::strerror(errno);
    const Unmount unmount{dir.path()};
    dir.write("odds.xml", "feed");
    FILE* filler = std::fopen(dir.file("filler").c_str(), "w");
    ASSERT_TRUE(filler);
    const std::string block(4096, 'x');
    // Writes 4096-byte blocks until a write or flush comes up short, that is until the tmpfs is
    // full; flushing each block makes the shortage show at once rather than staying in the
    // stream's buffer.
    while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() &&
           std::fflush(filler) == 0) {
    }
    std::fclose(filler);
    // With no space left the watch must fail as a HistoryError and take away the store it began,
    // side files too, while odds.xml keeps its content.
    EXPECT_THROW(setMatchWatched(dir.path(), Reds, true), HistoryError);
    EXPECT_EQ(storeFiles(dir), std::vector<std::string>{});
    EXPECT_EQ(dir.read("odds.xml"), "feed");
}

} // namespace
