#include "history/odds_history.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using test_support::TempDir;

constexpr std::int64_t Day = 24 * 60 * 60;
constexpr int KeepDays = 10;
const MatchKey Par{"golf", "2026-12-13 15:00", "Par", "Birdie"};
const MatchKey Eagle{"golf", "2026-12-13 15:00", "Eagle", "Bogey"};

void recordPar(OddsHistory& history, std::int64_t at, const char* odds1, bool withEagle = false) {
    FeedRecord feed{"at " + std::to_string(at), at, {{Par, {odds1, "", "+200"}}}};
    if (withEagle)
        feed.matches.push_back({Eagle, {"+400", "", "+100"}});
    history.record(feed, KeepDays);
}

std::vector<std::string> stamps(const std::vector<OddsChange>& changes) {
    std::vector<std::string> result;
    for (const OddsChange& change : changes)
        result.push_back(change.stamp);
    return result;
}

std::string at(std::int64_t time) {
    return "at " + std::to_string(time);
}

TEST(Pruning, KeepsTheStateAtTheCutOffAndRunsAtMostOnceADay) {
    const TempDir dir;
    OddsHistory history{dir.file("history.sqlite")};
    recordPar(history, 0, "+300", true);
    recordPar(history, 1 * Day, "+310");
    recordPar(history, 2 * Day, "+320");
    recordPar(history, 2 * Day + Day / 2, "+315");
    // The cut-off is day 2: day 2's odds held then, the Eagle had left before.
    recordPar(history, 12 * Day, "+330");
    EXPECT_EQ(stamps(history.changesOf(Par)),
              (std::vector<std::string>{at(2 * Day), at(2 * Day + Day / 2), at(12 * Day)}));
    EXPECT_TRUE(history.changesOf(Eagle).empty());

    // Within a day of that pruning nothing goes, though day 2's odds are older than the state
    // at this cut-off now.
    recordPar(history, 12 * Day + Day - 1, "+335");
    EXPECT_EQ(history.changesOf(Par).size(), 4u);
    EXPECT_EQ(history.changesOf(Par).front().stamp, at(2 * Day));

    // A day after it they go.
    recordPar(history, 13 * Day, "+340");
    EXPECT_EQ(stamps(history.changesOf(Par)),
              (std::vector<std::string>{at(2 * Day + Day / 2), at(12 * Day), at(13 * Day - 1),
                                        at(13 * Day)}));
    EXPECT_EQ(history.latestUpdateTime(), 13 * Day);
}

TEST(Pruning, KeepsTheLatestUpdateEvenWhenItChangedNothing) {
    const TempDir dir;
    OddsHistory history{dir.file("history.sqlite")};
    recordPar(history, 0, "+300");
    recordPar(history, 20 * Day, "+300");
    EXPECT_EQ(history.latestUpdateTime(), 20 * Day);
    EXPECT_EQ(stamps(history.changesOf(Par)), (std::vector<std::string>{at(0)}));
}

} // namespace
