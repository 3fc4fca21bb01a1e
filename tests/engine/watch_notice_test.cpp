// What the board makes of watched matches: the notification of their moves, and their rows.
#include "board/odds_movement.h"
#include "board/watch_notice.h"
#include "odds/odds_table.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Three distinct matches; they are used both as moves in the notice cases and as table rows.
const MatchKey Reds{"soccer", "2026-12-13 15:00", "Reds", "Blues"};
const MatchKey Whites{"soccer", "2026-12-14 20:00", "Whites", "Blacks"};
const MatchKey Greens{"soccer", "2026-12-15 18:30", "Greens", "Golds"};

// The moves, how the table shows prices, and the notice: its summary, or nullptr for none, and
// its body.
struct NoticeCase {
    const char* name;
    std::vector<WatchedMove> moves;
    OddsFormat format;
    const char* summary;
    // summary is nullptr when no notice is expected at all; body is then unused.
    const char* body;
};

std::vector<NoticeCase> noticeCases() {
    constexpr OddsFormat American = OddsFormat::American;
    // The before prices of most cases; the cases below list only a price whose text changed.
    const MatchOdds even{"+100", "+220", "-110"};
    // One match gives "Home v Away" as summary and unprefixed lines. Several matches give "N
    // watched matches moved", with lines prefixed by the teams, at most five shown and then "and K
    // more". For example, seven_prices moves 3 + 3 + 1 prices, so 2 are left over. "longer" or
    // "shorter" follows only when the payout changes. A nullopt after-value reads as "Left the
    // feed". In decimals, +612 shows as 7,12 (1 + 612/100) with the ',' separator passed in.
    return {
        {"one_price",
         {{Reds, even, MatchOdds{"+120", "+220", "-110"}}},
         American,
         "Reds v Blues",
         "Team 1 +100 \u2192 +120, longer"},
        {"two_prices",
         {{Reds, MatchOdds{"+612", "+250", "-150"}, MatchOdds{"+627", "+250", "-170"}}},
         American,
         "Reds v Blues",
         "Team 1 +612 \u2192 +627, longer\nTeam 2 -150 \u2192 -170, shorter"},
        {"three_prices_in_decimals",
         {{Reds, MatchOdds{"+612", "+150", "-110"}, MatchOdds{"+627", "+105", "-150"}}},
         OddsFormat::Decimals,
         "Reds v Blues",
         "Team 1 7,12 \u2192 7,27, longer\nDraw 2,5 \u2192 2,05, shorter\n"
         "Team 2 1,9 \u2192 1,7, shorter"},
        // -105 pays less than +105: across evens is longer all the same.
        {"across_evens",
         {{Reds, MatchOdds{"-105", "+220", "-110"}, MatchOdds{"+105", "+220", "-110"}}},
         American,
         "Reds v Blues",
         "Team 1 -105 \u2192 +105, longer"},
        // +100 and -100 pay the same: a new text, no new price.
        {"evens_either_sign",
         {{Reds, even, MatchOdds{"-100", "+220", "-110"}}},
         American,
         "Reds v Blues",
         "Team 1 +100 \u2192 -100"},
        {"a_price_blanked_and_one_given",
         {{Reds, MatchOdds{"+100", "", "-110"}, MatchOdds{"", "+220", "-110"}}},
         American,
         "Reds v Blues",
         "Team 1 +100 \u2192 blank\nDraw blank \u2192 +220"},
        {"left_the_feed", {{Reds, even, std::nullopt}}, American, "Reds v Blues", "Left the feed"},
        {"two_matches",
         {{Reds, even, MatchOdds{"+120", "+220", "-110"}}, {Whites, even, std::nullopt}},
         American,
         "2 watched matches moved",
         "Reds v Blues: Team 1 +100 \u2192 +120, longer\nWhites v Blacks: left the feed"},
        {"seven_prices",
         {{Reds, even, MatchOdds{"+110", "+230", "-120"}},
          {Whites, even, MatchOdds{"+90", "+210", "-100"}},
          {Greens, even, MatchOdds{"+100", "+220", "-105"}}},
         American,
         "3 watched matches moved",
         "Reds v Blues: Team 1 +100 \u2192 +110, longer\n"
         "Reds v Blues: Draw +220 \u2192 +230, longer\n"
         "Reds v Blues: Team 2 -110 \u2192 -120, shorter\n"
         "Whites v Blacks: Team 1 +100 \u2192 +90, shorter\n"
         "Whites v Blacks: Draw +220 \u2192 +210, shorter\n"
         "and 2 more"},
        {"six_prices",
         {{Reds, even, MatchOdds{"+110", "+230", "-120"}},
          {Whites, even, MatchOdds{"+90", "+210", "-100"}}},
         American,
         "2 watched matches moved",
         "Reds v Blues: Team 1 +100 \u2192 +110, longer\n"
         "Reds v Blues: Draw +220 \u2192 +230, longer\n"
         "Reds v Blues: Team 2 -110 \u2192 -120, shorter\n"
         "Whites v Blacks: Team 1 +100 \u2192 +90, shorter\n"
         "Whites v Blacks: Draw +220 \u2192 +210, shorter\n"
         "and 1 more"},
        {"five_prices_all_shown",
         {{Reds, even, MatchOdds{"+110", "+230", "-120"}},
          {Whites, even, MatchOdds{"+90", "+210", "-110"}}},
         American,
         "2 watched matches moved",
         "Reds v Blues: Team 1 +100 \u2192 +110, longer\n"
         "Reds v Blues: Draw +220 \u2192 +230, longer\n"
         "Reds v Blues: Team 2 -110 \u2192 -120, shorter\n"
         "Whites v Blacks: Team 1 +100 \u2192 +90, shorter\n"
         "Whites v Blacks: Draw +220 \u2192 +210, shorter"},
        {"no_moves", {}, American, nullptr, ""},
    };
}

class WatchNoticeTest : public testing::TestWithParam<NoticeCase> {};

TEST_P(WatchNoticeTest, TellsEachMovedPrice) {
    // The ',' is the decimal separator seen in the decimals case.
    const std::optional<WatchNotice> notice = watchNotice(GetParam().moves, GetParam().format, ',');
    // The nullptr summary means no notice; returning early keeps the dereferences below from
    // running on nullopt.
    if (!GetParam().summary) {
        EXPECT_EQ(notice, std::nullopt);
        return;
    }
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->summary, GetParam().summary);
    EXPECT_EQ(notice->body, GetParam().body);
}

INSTANTIATE_TEST_SUITE_P(Moves, WatchNoticeTest, testing::ValuesIn(noticeCases()),
                         [](const auto& info) { return std::string{info.param.name}; });

// A table below its title row of matches listed by date and teams.
StringGrid tableOf(const std::vector<MatchKey>& matches) {
    // Row 0 is left for the title row, and match i goes in row i + 1. Only date and team cells are
    // filled, and the sport is given to rowsOf on its own.
    StringGrid grid{6, static_cast<int>(matches.size()) + 1, 1};
    for (std::size_t i = 0; i < matches.size(); ++i) {
        const int row = static_cast<int>(i) + 1;
        grid.setCell(DateColumn, row, matches[i].date);
        grid.setCell(Team1Column, row, matches[i].team1);
        grid.setCell(Team2Column, row, matches[i].team2);
    }
    return grid;
}

// A copy of match that asks for a later listing of the same fixture.
MatchKey occurrence(MatchKey match, int number) {
    match.occurrence = number;
    return match;
}

TEST(WatchedRows, AreTheRowsOfTheWatchedMatches) {
    // Reds v Blues is listed three times, Whites v Blacks once.
    const StringGrid grid = tableOf({Reds, Whites, Reds, Reds});
    const struct {
        const char* name;
        std::vector<MatchKey> watched;
        std::vector<int> rows;
    } cases[] = {
        {"none", {}, {}},
        {"listed_once", {Whites}, {2}},
        {"first_of_three", {Reds}, {1}},
        {"second_of_three", {occurrence(Reds, 1)}, {3}},
        {"first_and_third", {occurrence(Reds, 2), Reds}, {1, 4}},
        {"not_in_the_table", {Greens, occurrence(Whites, 1)}, {}},
    };
    for (const auto& c : cases) {
        // Each failure names its case.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rowsOf(grid, "soccer", c.watched), c.rows);
    }
}

} // namespace
