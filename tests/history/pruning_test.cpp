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

TEST(Pruning, KeepsTheStateAtTheCutOff) {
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

    // A recording later that day prunes what its later cut-off made prunable: day 2's first odds,
    // which day 2's second now follows within the cut-off.
    recordPar(history, 12 * Day + Day - 1, "+335");
    EXPECT_EQ(stamps(history.changesOf(Par)),
              (std::vector<std::string>{at(2 * Day + Day / 2), at(12 * Day), at(13 * Day - 1)}));

    recordPar(history, 13 * Day, "+340");
    EXPECT_EQ(stamps(history.changesOf(Par)),
              (std::vector<std::string>{at(2 * Day + Day / 2), at(12 * Day), at(13 * Day - 1),
                                        at(13 * Day)}));
    EXPECT_EQ(history.latestUpdateTime(), 13 * Day);
}

// What pruning at `cutOff` keeps of a match's whole history: a change goes when a later one is
// also at or before the cut-off, and a match's leaving once it is before it.
std::vector<std::string> keptAt(const std::vector<OddsChange>& whole, std::int64_t cutOff) {
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        const bool old = whole[i].time < cutOff;
        const bool followed = i + 1 < whole.size() && whole[i + 1].time <= cutOff;
        if (!(old && (followed || !whole[i].odds)))
            kept.push_back(whole[i].stamp);
    }
    return kept;
}

// Pruning a little at every recording keeps, after each one, exactly what the rule keeps of the
// whole history: six matches drifting, leaving and coming back every six hours for forty days.
TEST(Pruning, AtEveryRecordingKeepsWhatTheRuleKeeps) {
    const TempDir dir;
    OddsHistory pruned{dir.file("pruned.sqlite")};
    OddsHistory whole{dir.file("whole.sqlite")};
    std::vector<MatchKey> matches;
    for (int m = 0; m < 6; ++m)
        matches.push_back({"golf", "2026-12-13 15:00", "Home " + std::to_string(m), "Away"});
    for (int r = 0; r <= 40 * 4; ++r) {
        const std::int64_t time = r * Day / 4;
        FeedRecord feed{at(r), time, {}};
        for (int m = 0; m < 6; ++m) {
            // Match m moves every m + 1 recordings and is away one recording in 7 + m; the last
            // one leaves for good on day 15.
            if (r % (7 + m) == 3 || (m == 5 && r >= 60))
                continue;
            feed.matches.push_back({matches[static_cast<std::size_t>(m)],
                                    {"+" + std::to_string(100 + r / (m + 1)), "", "+200"}});
        }
        pruned.record(feed, KeepDays);
        whole.record(feed, 1000);
        for (const MatchKey& match : matches)
            ASSERT_EQ(stamps(pruned.changesOf(match)),
                      keptAt(whole.changesOf(match), time - KeepDays * Day))
                << match.team1 << " after " << at(r);
    }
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
