#include "history/feed_matches.h"
#include "odds/odds_table.h"
#include "tests/history/feed_text.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using test_feeds::competition;
using test_feeds::feed;
using test_feeds::Listed;
using test_support::TempDir;

// Each sport's table as a rebuild in American odds shows it, sport after sport.
std::vector<FeedMatch> tablesOf(const std::string& oddsPath) {
    PatternEngine patterns;
    TextFile oddsFile;
    oddsFile.setPath(oddsPath);
    std::vector<FeedMatch> rows;
    for (const Sport& sport : sports()) {
        StringGrid grid{6, 2, 1};
        StampCaption stamp;
        rebuildOddsTable({patterns, oddsFile, sport, OddsFormat::American, '.', grid, stamp});
        for (int row = 1; row < grid.rowCount(); ++row) {
            const auto cell = [&](OddsColumn column) {
                return std::string{grid.cell(column, row)};
            };
            rows.push_back(
                {{std::string{sport.word}, cell(DateColumn), cell(Team1Column), cell(Team2Column)},
                 {cell(Odds1Column), cell(DrawColumn), cell(Odds2Column)}});
        }
    }
    return rows;
}

// One pass for all sports, a competition at a time, gives every table's rows exactly, also
// where a table takes lines that a plain reading of the feed would not give it.
TEST(FeedReading, GivesEverySportsRowsAsItsTableShowsThem) {
    std::vector<Listed> big;
    for (int i = 0; i < 2'500; ++i)
        big.push_back({"Home " + std::to_string(i), "Away " + std::to_string(i % 700),
                       "+" + std::to_string(100 + i % 37), i % 5 ? "+220" : "", "-110",
                       // Every third match has no date: its cell stays empty.
                       i % 3 ? "2026-12-" + std::to_string(10 + i % 20) + " 15:00" : ""});
    // A date ahead of its match's name is written to the row before.
    const std::string dateFirst =
        "  <Match id=\"9\">\n      <Date>2027-01-01 12:00</Date>\n      <Name>Late v Early</Name>\n"
        "    <Bet type=\"SM\">\n      <line name=\"odds1\">+105</line>\n    </Bet>\n  </Match>\n";
    const std::string text =
        feed("10:00:00",
             competition("SOC", "FB", big) +
                 competition("WNBA", "BK", {{"Suns", "Moons", "", "", "-170"}}) +
                 "<Competition id=\"SOC\" sprtyp=\"FB\" compno=\"8\" name=\"Cup\">\n" + dateFirst +
                 test_feeds::match({"Reds", "Blues", "1.5", "+250", "EVS"}) + "</Competition>\n" +
                 // A competition left open takes in the next one's matches too.
                 "<Competition id=\"GF\" sprtyp=\"GF\" compno=\"3\" name=\"Open\">\n" +
                 test_feeds::match({"Par", "Birdie", "+300", "", "+200"}) +
                 competition("TN", "TN", {{"Ace", "Deuce", "-110", "", "-110"}}));
    const TempDir dir;
    const std::string odds = dir.write("odds.xml", text);

    const std::vector<FeedMatch> tables = tablesOf(odds);
    ASSERT_EQ(tables.size(), 2'500u + 1 + 2 + 2 + 1);
    std::vector<FeedMatch> read = readFeedRecord(odds, 0).matches;
    std::stable_sort(read.begin(), read.end(), [](const FeedMatch& a, const FeedMatch& b) {
        const auto place = [](const FeedMatch& match) {
            return findSport(match.key.sport) - sports().data();
        };
        return place(a) < place(b);
    });
    ASSERT_EQ(read.size(), tables.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        MatchKey key = tables[i].key;
        key.occurrence = read[i].key.occurrence;
        EXPECT_EQ(read[i].key, key) << i;
        EXPECT_EQ(read[i].odds, tables[i].odds) << i;
    }
}

// A match listed again with the same date and teams is the next occurrence of those names,
// however many times it is listed.
TEST(FeedReading, NumbersEachListingOfTheSameNames) {
    const TempDir dir;
    const std::string odds = dir.write(
        "odds.xml", feed("10:00:00", competition("SOC", "FB",
                                                 {{"Reds", "Blues", "+100", "+220", "-110"},
                                                  {"Reds", "Blues", "+110", "+220", "-120"},
                                                  {"Whites", "Blacks", "+150", "+220", "-170"},
                                                  {"Reds", "Blues", "+120", "+220", "-130"}})));
    std::vector<std::pair<std::string, int>> listed;
    for (const FeedMatch& match : readFeedRecord(odds, 0).matches)
        listed.emplace_back(match.key.team1 + " " + match.odds[0], match.key.occurrence);
    EXPECT_EQ(listed,
              (std::vector<std::pair<std::string, int>>{
                  {"Reds +100", 0}, {"Reds +110", 1}, {"Whites +150", 0}, {"Reds +120", 2}}));
}

} // namespace
