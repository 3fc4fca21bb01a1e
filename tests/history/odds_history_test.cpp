/*
 * Tests that OddsHistory stores only real odds changes, marks each match's latest moves, survives
 * reopening and pruning, and gets every write into the store's file. Most cases run one feed after
 * another through record and then read the changes back. A plain in-memory model computes what the
 * store should hold. Each recorded time and stamp the model assumes must match what the test
 * passes to record.
 */
#include "history/odds_history.h"
#include "tests/history/feed_text.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <map>
#include <memory>
#include <set>
#include <unistd.h>
#include <vector>

namespace {

using test_support::TempDir;

// A feed as a list of (sport, date, team 1, team 2, odds 1, draw, odds 2).
using Feed = std::vector<FeedMatch>;

// The default date means matches differ only by sport and team names unless a test sets a date.
FeedMatch match(const char* sport, const char* team1, const char* team2, MatchOdds odds,
                const char* date = "2026-12-13 15:00") {
    return {{sport, date, team1, team2}, std::move(odds)};
}

// What the store should hold, computed the plain way: a match's odds whenever they differ
// from what it last had, and its leaving whenever it was there and is not.
std::map<MatchKey, std::vector<OddsChange>> expectedChanges(const std::vector<Feed>& feeds) {
    std::map<MatchKey, std::vector<OddsChange>> changes;
    for (std::size_t i = 0; i < feeds.size(); ++i) {
        // Must match the time and stamp the test records for feed i: feed 2 is time 1120 and
        // "stamp 2".
        const std::int64_t time = 1000 + static_cast<std::int64_t>(i) * 60;
        const std::string stamp = "stamp " + std::to_string(i);
        std::set<MatchKey> present;
        for (const FeedMatch& m : feeds[i]) {
            // A match listed twice in one feed counts only once, by its first listing. In
            // listed_twice_in_one_feed, Even is kept and Shorter is ignored, so the later Even
            // feed adds nothing.
            if (!present.insert(m.key).second)
                continue;
            auto& list = changes[m.key];
            // A return after leaving always adds an entry, because the last entry's empty odds
            // differ from any odds. In returns_still_unpriced this gives three entries: priced,
            // gone, priced again.
            if (list.empty() || list.back().odds != m.odds)
                list.push_back({time, stamp, m.odds});
        }
        // Only matches already seen can leave, and a leaving is added once: later absences find
        // the last entry already empty.
        for (auto& [key, list] : changes)
            if (!present.contains(key) && list.back().odds)
                list.push_back({time, stamp, std::nullopt});
    }
    return changes;
}

struct Sequence {
    const char* name;
    std::vector<Feed> feeds;
};

// Even and Shorter differ only in the first price, so a switch between them is a one-column move.
const MatchOdds Even{"+100", "+220", "-110"};
const MatchOdds Shorter{"-120", "+220", "-110"};

std::vector<Sequence> sequences() {
    const FeedMatch redsBlues = match("soccer", "Reds", "Blues", Even);
    const FeedMatch redsBluesMoved = match("soccer", "Reds", "Blues", Shorter);
    // A match priced in only one of its three columns.
    const FeedMatch suns = match("basketball", "Suns", "Moons", {"", "", "-170"});
    const FeedMatch unpriced = match("tennis", "Ace", "Deuce", {"", "", ""});
    return {
        {"no_change", {{redsBlues, suns}, {redsBlues, suns}, {redsBlues, suns}}},
        {"one_price", {{redsBlues, suns}, {redsBluesMoved, suns}, {redsBluesMoved, suns}}},
        {"back_and_forth", {{redsBlues}, {redsBluesMoved}, {redsBlues}}},
        {"appears_leaves_returns", {{suns}, {suns, redsBlues}, {suns}, {suns, redsBluesMoved}}},
        {"returns_still_unpriced", {{unpriced}, {}, {unpriced}}},
        {"renamed_team_is_a_new_match", {{redsBlues}, {match("soccer", "Reds FC", "Blues", Even)}}},
        {"two_sports_share_team_names",
         {{redsBlues, match("basketball", "Reds", "Blues", Even)},
          {redsBlues, match("basketball", "Reds", "Blues", Shorter)}}},
        {"a_feed_with_no_matches", {{redsBlues}, {}, {redsBlues}}},
        {"listed_twice_in_one_feed", {{redsBlues, redsBluesMoved}, {redsBlues}}},
        {"bytes_that_are_not_text",
         {{match("soccer", "Caf\xE9", std::string{"N\0L", 3}.c_str(), Even)},
          {match("soccer", "Caf\xE9", std::string{"N\0L", 3}.c_str(), Shorter)}}},
    };
}

// Runs RecordsExactlyTheChanges once for each sequence.
class OddsHistorySequence : public testing::TestWithParam<Sequence> {};

TEST_P(OddsHistorySequence, RecordsExactlyTheChanges) {
    const TempDir dir;
    const std::vector<Feed>& feeds = GetParam().feeds;
    {
        OddsHistory history{dir.file("history.sqlite")};
        EXPECT_TRUE(history.isEmpty());
        for (std::size_t i = 0; i < feeds.size(); ++i)
            history.record(
                {"stamp " + std::to_string(i), 1000 + static_cast<std::int64_t>(i) * 60, feeds[i]});
        EXPECT_FALSE(history.isEmpty());
    }
    // Read back through a new connection: what was committed, not what one connection holds.
    OddsHistory history{dir.file("history.sqlite")};
    for (const auto& [key, changes] : expectedChanges(feeds))
        EXPECT_EQ(history.changesOf(key), changes) << key.sport << ' ' << key.team1;
}

// Each test takes its sequence's name, so those names must be valid test-name characters, hence
// the underscores.
INSTANTIATE_TEST_SUITE_P(Sequences, OddsHistorySequence, testing::ValuesIn(sequences()),
                         [](const auto& info) { return std::string{info.param.name}; });

TEST(OddsHistory, PreviousOddsAreEachColumnsValueBeforeItsLatestChange) {
    const TempDir dir;
    OddsHistory history{dir.file("history.sqlite")};
    // A new, empty store has no update time.
    EXPECT_EQ(history.latestUpdateTime(), std::nullopt);
    // Greens keeps the same odds in every feed, so any movement must come from Reds.
    const auto feed = [](MatchOdds odds) {
        return Feed{match("soccer", "Reds", "Blues", std::move(odds)),
                    match("soccer", "Greens", "Whites", {"+110", "+240", "-120"})};
    };
    // Reds moves its first price at b and its draw at c, leaves at e and returns with a new first
    // price at f.
    history.record({"a", 100, feed({"+150", "+220", "-110"})});
    history.record({"b", 200, feed({"+120", "+220", "-110"})});
    history.record({"c", 300, feed({"+120", "+230", "-110"})});
    history.record({"d", 400, feed({"+120", "+230", "-110"})});
    // Gone from the feed: it has no previous odds to show.
    history.record({"e", 500, {match("soccer", "Greens", "Whites", {"+110", "+240", "-120"})}});
    history.record({"f", 600, feed({"+130", "+230", "-110"})});

    const auto previous = history.oddsMovement("soccer");
    const MatchKey reds{"soccer", "2026-12-13 15:00", "Reds", "Blues"};
    const MatchKey greens{"soccer", "2026-12-13 15:00", "Greens", "Whites"};
    // Back after leaving: what it had before is no previous price. Greens never moved.
    EXPECT_TRUE(previous.empty());
    EXPECT_TRUE(history.oddsMovement("basketball").empty());

    // The move from g, traced: the first column went +130 to +140 and the third -110 to -105, both
    // at 700. The draw is unchanged since the return, so it has no previous price.
    history.record({"g", 700, feed({"+140", "+230", "-105"})});
    EXPECT_EQ(history.latestUpdateTime(), 700);
    EXPECT_EQ(history.oddsMovement("soccer").at(reds).now, (MatchOdds{"+140", "+230", "-105"}));
    const PreviousOdds moved = history.oddsMovement("soccer").at(reds).previous;
    EXPECT_EQ(moved[0], (PreviousPrice{"+130", 700}));
    EXPECT_EQ(moved[1], std::nullopt);
    EXPECT_EQ(moved[2], (PreviousPrice{"-110", 700}));
    // Greens never changed, so it has no entry at all.
    EXPECT_FALSE(history.oddsMovement("soccer").contains(greens));
}

// The window holds the store open, so closing the writer's connection never copies its log
// into the store: each write must put itself there, synced, before it returns.
TEST(OddsHistory, EveryWriteIsInTheStoresOwnFileWhileAReaderHoldsItOpen) {
    const TempDir dir;
    const std::string store = dir.file("history.sqlite");
    const Feed feed{match("soccer", "Reds", "Blues", {"+150", "+220", "-110"})};
    const MatchKey reds{"soccer", "2026-12-13 15:00", "Reds", "Blues"};
    // A temporary connection writes the first update and closes before the reader opens.
    OddsHistory{store}.record({"a", 100, feed});
    OddsHistory reader{store, OddsHistory::Durability::Synced, OddsHistory::Access::ReadOnly};
    // The reader sees that first update before the writer opens.
    ASSERT_EQ(reader.latestUpdateNumber(), 1);

    // The store's file alone, as a power cut that lost the log would leave it.
    const auto storeFileAlone = [&] {
        const std::string copy = dir.file("alone.sqlite");
        test_support::writeFile(copy, test_support::readFile(store));
        return std::make_unique<OddsHistory>(copy, OddsHistory::Durability::Synced,
                                             OddsHistory::Access::Unchanging);
    };
    OddsHistory writer{store};
    // Builds an XML odds feed with the shared helpers, then records it from a raw file descriptor.
    // This is the second path into record.
    const std::string odds = dir.write(
        "odds.xml", test_feeds::feed(
                        "10:00:00", test_feeds::competition(
                                        "SOC", "FB", {{"Reds", "Blues", "+120", "+220", "-110"}})));
    const int fd = ::open(odds.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    writer.record(fd, 200, OddsHistory::DefaultKeepDays);
    ::close(fd);
    // The second update is already in the bare file, while the writer is still open.
    EXPECT_EQ(storeFileAlone()->latestUpdateNumber(), 2);
    writer.stampIdentity();
    // The identity sits in the header's application id, bytes 68 to 71.
    EXPECT_NE(test_support::readFile(store).substr(68, 4), std::string(4, '\0'));
    writer.setWatched(reds, true);
    // A watch flag counts as a write too and must reach the file the same way.
    EXPECT_EQ(storeFileAlone()->watchedMatches("soccer"), std::vector<MatchKey>{reds});
    // The read-only connection opened earlier sees the writer's update.
    EXPECT_EQ(reader.latestUpdateNumber(), 2);
}

TEST(OddsHistory, PreviousPriceIsDatedByTheChangeNotTheLastRecording) {
    const TempDir dir;
    OddsHistory history{dir.file("history.sqlite")};
    const auto feed = [](const char* price) {
        return Feed{match("tennis", "Ace", "Deuce", {price, "", "-110"})};
    };
    history.record({"a", 100, feed("+150")});
    history.record({"b", 200, feed("+120")});
    history.record({"c", 300, feed("+120")});
    // Traced: +150 held at 100 and changed to +120 at 200. The unchanged recording at 300 does not
    // move that date.
    EXPECT_EQ(history.oddsMovement("tennis").begin()->second.previous[0],
              (PreviousPrice{"+150", 200}));
}

// Traced with 10 kept days at day 12: the cut-off is day 2. Days 0 and 1 are older than it, and
// day 2's change is the state that still held at the cut-off.
TEST(OddsHistory, PrunesChangesOlderThanTheKeptDaysButKeepsTheStateAtTheCutOff) {
    const TempDir dir;
    OddsHistory history{dir.file("history.sqlite")};
    constexpr std::int64_t Day = 24 * 60 * 60;
    const FeedMatch old = match("golf", "Par", "Birdie", {"+300", "", "+200"});
    const FeedMatch gone = match("golf", "Eagle", "Bogey", {"+400", "", "+100"});
    history.record({"day 0", 0, {old, gone}});
    history.record({"day 1", 1 * Day, {match("golf", "Par", "Birdie", {"+310", "", "+200"})}});
    history.record({"day 2", 2 * Day, {match("golf", "Par", "Birdie", {"+320", "", "+200"})}});
    history.record({"day 12", 12 * Day, {match("golf", "Par", "Birdie", {"+330", "", "+200"})}},
                   10);

    const std::vector<OddsChange> changes = history.changesOf(old.key);
    ASSERT_EQ(changes.size(), 2u);
    // Day 2's odds held at the cut-off (day 2), so they stay; days 0 and 1 go.
    EXPECT_EQ(changes[0].stamp, "day 2");
    EXPECT_EQ(changes[1].stamp, "day 12");
    // Eagle left at day 1, before the cut-off. Its state there is absence, so all of its entries
    // go.
    EXPECT_TRUE(history.changesOf(gone.key).empty());

    // A recording that changed nothing is still the latest Update, the one whose moves are marked.
    history.record({"day 13", 13 * Day, {match("golf", "Par", "Birdie", {"+330", "", "+200"})}},
                   10);
    // The latest update time follows the newest recording even when nothing changed.
    EXPECT_EQ(history.latestUpdateTime(), 13 * Day);
}

} // namespace
