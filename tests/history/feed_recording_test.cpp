#include "history/odds_history.h"
#include "platform/sys_io.h"
#include "tests/history/feed_text.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using test_feeds::competition;
using test_feeds::feed;
using test_feeds::Listed;
using test_support::TempDir;

// Records the feed text as the odds file, through a descriptor of its own.
bool recordFeed(OddsHistory& history, const TempDir& dir, const std::string& text, std::int64_t at,
                OddsHistory::RecordWhen when = OddsHistory::RecordWhen::Always) {
    const int fd = ::open(dir.write("odds.xml", text).c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    const bool recorded = history.record(fd, at, OddsHistory::DefaultKeepDays, when);
    ::close(fd);
    return recorded;
}

MatchKey soccer(const char* team1, const char* team2, int occurrence = 0) {
    return {"soccer", "2026-12-13 15:00", team1, team2, occurrence};
}

TEST(FeedRecording, KeepsMatchesOfOneSportWithTheSameDateAndTeamsApart) {
    const TempDir dir;
    OddsHistory history{dir.file("history.sqlite")};
    // The second Reds v Blues is in another competition of the sport, after another sport's.
    const auto twice = [](const char* first, const char* second) {
        return feed("10:00:00",
                    competition("SOC", "FB", {{"Reds", "Blues", first, "+250", "+130"}}) +
                        competition("WNBA", "BK", {{"Reds", "Blues", "+100", "", "-120"}}) +
                        competition("SOC", "FB", {{"Reds", "Blues", second, "+250", "+130"}}));
    };
    recordFeed(history, dir, twice("-150", "+200"), 100);
    recordFeed(history, dir, twice("-150", "+210"), 200);

    EXPECT_EQ(history.changesOf(soccer("Reds", "Blues")).size(), 1u);
    const std::vector<OddsChange> second = history.changesOf(soccer("Reds", "Blues", 1));
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0].odds, (MatchOdds{"+200", "+250", "+130"}));
    EXPECT_EQ(second[1].odds, (MatchOdds{"+210", "+250", "+130"}));
    EXPECT_EQ(history.changesOf({"basketball", "2026-12-13 15:00", "Reds", "Blues"}).size(), 1u);

    // Only the second one moved, so only it has a previous price.
    const auto movement = history.oddsMovement("soccer");
    ASSERT_EQ(movement.size(), 1u);
    EXPECT_EQ(movement.begin()->first, soccer("Reds", "Blues", 1));
    EXPECT_EQ(movement.begin()->second.previous[0], (PreviousPrice{"+200", 200}));

    // When one of them goes, the later one is the one that left.
    recordFeed(
        history, dir,
        feed("10:10:00", competition("SOC", "FB", {{"Reds", "Blues", "-150", "+250", "+130"}})),
        300);
    EXPECT_EQ(history.changesOf(soccer("Reds", "Blues")).size(), 1u);
    EXPECT_FALSE(history.changesOf(soccer("Reds", "Blues", 1)).back().odds);
}

TEST(FeedRecording, ReadsTheWholeFileWhereverItsDescriptorStandsAndLeavesItOpen) {
    const TempDir dir;
    OddsHistory history{dir.file("history.sqlite")};
    const std::string text =
        feed("10:00:00", competition("GF", "GF", {{"Par", "Birdie", "+300", "", "+200"}}) +
                             competition("TN", "TN", {{"Ace", "Deuce", "-110", "", "-110"}}));
    const int fd = ::open(dir.write("odds.xml", text).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::lseek(fd, 0, SEEK_END), static_cast<off_t>(text.size()));
    EXPECT_TRUE(history.record(fd, 100, OddsHistory::DefaultKeepDays));
    EXPECT_NE(::fcntl(fd, F_GETFD), -1);
    ::close(fd);
    EXPECT_EQ(history.changesOf({"golf", "2026-12-13 15:00", "Par", "Birdie"}).size(), 1u);
    EXPECT_EQ(history.changesOf({"tennis", "2026-12-13 15:00", "Ace", "Deuce"}).size(), 1u);
    EXPECT_EQ(history.changesOf({"tennis", "2026-12-13 15:00", "Ace", "Deuce"})[0].stamp,
              "12-12-2026\r\n10:00:00 GMT");
}

struct PartwayFault {
    const char* name;
    const char* file;
    long skip;
};

// The feed is read on a thread of its own while the store is compared with it: a read of either
// that fails partway fails the recording, the matches not yet read never count as gone from the
// feed, and the reading of the feed stops with it.
class PartwayFailure : public testing::TestWithParam<PartwayFault> {};

TEST_P(PartwayFailure, RecordsNothing) {
    const TempDir dir;
    std::vector<Listed> matches;
    for (int i = 0; i < 3000; ++i)
        matches.push_back(
            {"Home " + std::to_string(i), "Away " + std::to_string(i), "+150", "+220", "-110"});
    // Larger than two reads of the odds file, and than what the reading runs ahead.
    const std::string text = feed("10:00:00", competition("SOC", "FB", matches));
    ASSERT_GT(text.size(), 2u * 256 * 1024);
    {
        OddsHistory first{dir.file("history.sqlite")};
        ASSERT_TRUE(recordFeed(first, dir, text, 100));
    }

    OddsHistory history{dir.file("history.sqlite")};
    dir.write("odds.xml", feed("10:05:00", competition("SOC", "FB", matches)));
    {
        const sys_io::ScopedFault fault{
            {sys_io::Operation::Read, GetParam().file, GetParam().skip, EIO, true}};
        const int fd = sys_io::openAt(AT_FDCWD, dir.file("odds.xml").c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        EXPECT_ANY_THROW(history.record(fd, 200, OddsHistory::DefaultKeepDays));
        sys_io::close(fd);
        EXPECT_GE(fault.injected(), 1);
    }
    EXPECT_EQ(history.latestUpdateNumber(), 1);
    EXPECT_EQ(history.changesOf(soccer("Home 2999", "Away 2999")).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Reads, PartwayFailure,
                         testing::Values(
                             // The seek to the start and the first read go through.
                             PartwayFault{"the_feed", "odds.xml", 2},
                             PartwayFault{"the_store", "history.sqlite", 20}),
                         [](const auto& info) { return std::string{info.param.name}; });

struct ChangedCase {
    const char* name;
    std::string later;
    bool recorded;
};

const std::string Earlier =
    feed("10:00:00", competition("SOC", "FB",
                                 {{"Reds", "Blues", "-150", "+250", "+130"},
                                  {"Greens", "Whites", "+110", "+240", "-140"}}));

std::vector<ChangedCase> changedCases() {
    const auto soccerFeed = [](const char* time, std::vector<Listed> matches) {
        return feed(time, competition("SOC", "FB", matches));
    };
    const Listed reds{"Reds", "Blues", "-150", "+250", "+130"};
    const Listed greens{"Greens", "Whites", "+110", "+240", "-140"};
    return {
        {"the_same_feed", Earlier, false},
        {"the_same_matches_and_stamp_in_other_lines",
         "<?xml version=\"1.0\"?>\r\n<!--12-12-2026 10:00:00 GMT-->\r\n" +
             competition("SOC", "FB", {reds, greens}),
         false},
        {"a_new_stamp", soccerFeed("10:05:00", {reds, greens}), true},
        {"one_draw_moved",
         soccerFeed("10:00:00", {reds, {"Greens", "Whites", "+110", "+245", "-140"}}), true},
        {"a_match_gone", soccerFeed("10:00:00", {reds}), true},
        {"a_match_added",
         soccerFeed("10:00:00", {reds, greens, {"Golds", "Silvers", "+100", "+200", "+300"}}),
         true},
        {"a_match_listed_twice", soccerFeed("10:00:00", {reds, greens, reds}), true},
    };
}

class RecordWhenChanged : public testing::TestWithParam<ChangedCase> {};

TEST_P(RecordWhenChanged, RecordsOnlyAFeedThatDiffersFromTheLastRecorded) {
    const TempDir dir;
    OddsHistory history{dir.file("history.sqlite")};
    EXPECT_TRUE(recordFeed(history, dir, Earlier, 100, OddsHistory::RecordWhen::Changed));
    EXPECT_EQ(recordFeed(history, dir, GetParam().later, 200, OddsHistory::RecordWhen::Changed),
              GetParam().recorded);
    EXPECT_EQ(history.latestUpdateTime(), GetParam().recorded ? 200 : 100);
    // Always records even the same feed, as the latest Update.
    EXPECT_TRUE(recordFeed(history, dir, GetParam().later, 300));
    EXPECT_EQ(history.latestUpdateTime(), 300);
}

// The file recorded last, found again before the next install as every Update finds it, is known
// by its identity and not read again: a 64 MB feed would cost a second full comparison. Seen
// here through a price rewritten in place with the file's size and time kept, which only a read
// would notice.
TEST(RecordWhenChangedTest, TheFileRecordedLastIsNotReadAgain) {
    const TempDir dir;
    OddsHistory history{dir.file("history.sqlite")};
    const std::string odds = dir.write("odds.xml", Earlier);
    const int fd = ::open(odds.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_TRUE(history.record(fd, 100, OddsHistory::DefaultKeepDays));
    struct stat recorded {};
    ASSERT_EQ(::fstat(fd, &recorded), 0);
    std::string rewritten = Earlier;
    rewritten.replace(rewritten.find("-150"), 4, "-160");
    const int out = ::open(odds.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_EQ(::pwrite(out, rewritten.data(), rewritten.size(), 0),
              static_cast<ssize_t>(rewritten.size()));
    const timespec times[2]{recorded.st_atim, recorded.st_mtim};
    ASSERT_EQ(::futimens(out, times), 0);
    ::close(out);
    EXPECT_FALSE(
        history.record(fd, 200, OddsHistory::DefaultKeepDays, OddsHistory::RecordWhen::Changed));
    ::close(fd);
    EXPECT_EQ(history.latestUpdateTime(), 100);
}

INSTANTIATE_TEST_SUITE_P(Feeds, RecordWhenChanged, testing::ValuesIn(changedCases()),
                         [](const testing::TestParamInfo<ChangedCase>& info) {
                             return info.param.name;
                         });

} // namespace
