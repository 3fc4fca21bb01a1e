/*
 * Drives MarketBook through simulated time and reads each feed back with a line-by-line scan into
 * competitions, matches, start dates, bets and American prices. The first test steps half an hour
 * at a time and checks the bookmaker's rules on every feed, and each price's move from the
 * previous feed, keyed by match id and start. The other tests check that the seed alone decides
 * the feeds and pin americanPrice against decimal odds.
 */
#include "feed_catalogue.h"
#include "market_book.h"

#include <algorithm>
#include <ctime>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using Clock = MarketBook::Clock;

const Clock::time_point Opening = Clock::from_time_t(1'800'000'000);
constexpr MarketOptions SmallBook{.targetBytes = 60'000, .seed = 5};

struct FeedBet {
    std::string type;
    std::vector<int> prices;
};

struct FeedMatch {
    std::string competition;
    std::string id;
    Clock::time_point start;
    std::vector<FeedBet> bets;
};

// Text after the first `open` up to the next `close`: for `<Match id="m1">`, with `id="` and '"',
// it gives m1.
std::string between(const std::string& line, const std::string& open, char close) {
    const std::size_t start = line.find(open) + open.size();
    return line.substr(start, line.find(close, start) - start);
}

// "12/18/2026 18:30", in universal time.
Clock::time_point startOf(const std::string& date) {
    // Zeroed so that seconds are 0. Each separator char swallows a '/' or ':', and >> skips the
    // space before the hour. For "12/18/2026 18:30", tm_mon becomes 11 and tm_year 126, and timegm
    // reads the fields as UTC.
    std::tm utc{};
    std::istringstream in{date};
    char separator = 0;
    in >> utc.tm_mon >> separator >> utc.tm_mday >> separator >> utc.tm_year >> utc.tm_hour >>
        separator >> utc.tm_min;
    utc.tm_mon -= 1;
    utc.tm_year -= 1900;
    return Clock::from_time_t(timegm(&utc));
}

std::vector<FeedMatch> matchesOf(const std::string& feed) {
    std::vector<FeedMatch> matches;
    std::string competition;
    std::istringstream in{feed};
    // Each tag sits on its own line. A Match joins the last Competition seen, and Date, Bet and
    // price lines attach to the last Match and Bet, so they must follow them.
    for (std::string line; std::getline(in, line);) {
        if (line.find("<Competition id=") != std::string::npos)
            competition = between(line, "id=\"", '"');
        else if (line.find("<Match id=") != std::string::npos)
            matches.push_back({competition, between(line, "id=\"", '"'), {}, {}});
        else if (line.find("<Date>") != std::string::npos)
            matches.back().start = startOf(between(line, "<Date>", '<'));
        else if (line.find("<Bet type=") != std::string::npos)
            matches.back().bets.push_back({between(line, "type=\"", '"'), {}});
        else if (line.find("<line name=") != std::string::npos)
            matches.back().bets.back().prices.push_back(std::stoi(between(line, "\">", '<')));
    }
    return matches;
}

double decimalOf(int american) {
    // +150 pays 2.5 and -200 pays 1.5, while +100 and -100 both give evens, 2.0.
    return american > 0 ? 1 + american / 100.0 : 1 + 100.0 / -american;
}

// True only when the competition is a catalogue sport and the first bet has three sides for a
// sport with a draw, two otherwise.
bool sidesFollowTheCatalogue(const FeedMatch& match) {
    for (const feedgen::FeedSport& sport : feedgen::feedSports())
        if (sport.id == match.competition)
            return match.bets.front().prices.size() == (sport.hasDraw ? 3u : 2u);
    return false;
}

// The rules of a bookmaker's prices, over a few hundred steps a day apart at most: no American
// price between evens and evens, every bet's margin a few percent, one favourite a match, and
// every match still to start within the week. Steps of half an hour take the book through six
// days, so matches start and leave, and new ones open.
TEST(DemoMarket, EveryFeedIsAMarket) {
    MarketBook book{SmallBook, Opening};
    // Keyed by id and start, so a reused id with a new start counts as a new match.
    std::map<std::pair<std::string, Clock::time_point>, std::vector<int>> before;
    std::size_t moves = 0;
    std::size_t crossings = 0;
    // Steps 0 to 300 span 150 hours. The first feed is the book as opened, since step() runs only
    // from step 1.
    for (int step = 0; step <= 300; ++step) {
        const Clock::time_point now = Opening + step * 30min;
        if (step > 0)
            book.step(now);
        const std::vector<FeedMatch> matches = matchesOf(book.text("stamp"));
        ASSERT_GT(matches.size(), 50u);
        for (const FeedMatch& match : matches) {
            SCOPED_TRACE("step " + std::to_string(step) + ", match " + match.id);
            EXPECT_GT(match.start, now);
            EXPECT_LE(match.start, now + std::chrono::days{8});
            ASSERT_EQ(match.bets.front().type, "SM");
            EXPECT_TRUE(sidesFollowTheCatalogue(match));
            for (const FeedBet& bet : match.bets) {
                double implied = 0;
                for (const int price : bet.prices) {
                    EXPECT_FALSE(price > -100 && price < 100) << price;
                    implied += 1 / decimalOf(price);
                }
                // Implied probabilities must sum to a 2% to 8% margin: two sides at -110 give 2 /
                // 1.909, about 1.048.
                EXPECT_GE(implied, 1.02) << bet.type;
                EXPECT_LE(implied, 1.08) << bet.type;
            }
            const std::vector<int>& result = match.bets.front().prices;
            std::vector<double> decimals;
            std::ranges::transform(result, std::back_inserter(decimals), decimalOf);
            const double shortest = std::ranges::min(decimals);
            // A tie for the shortest price fails, and a decimal under 2 is odds-on.
            EXPECT_EQ(std::ranges::count(decimals, shortest), 1) << "one favourite";
            EXPECT_LE(std::ranges::count_if(decimals, [](double d) { return d < 2; }), 1)
                << "one side odds-on at most";

            const auto last = before.find({match.id, match.start});
            if (last == before.end())
                continue;
            for (std::size_t side = 0; side < result.size(); ++side) {
                const double was = decimalOf(last->second[side]);
                if (was == decimals[side])
                    continue;
                ++moves;
                // Counts a move that carries a side across 2.0, from odds-on to odds-against or
                // back.
                crossings += (was < 2) != (decimals[side] < 2);
                // A few percent of what the side pays, and the rounding to the price's step.
                EXPECT_NEAR(decimals[side] / was, 1, 0.1)
                    << last->second[side] << " to " << result[side];
            }
        }
        before.clear();
        for (const FeedMatch& match : matches)
            before[{match.id, match.start}] = match.bets.front().prices;
    }
    EXPECT_GT(moves, 300u);
    EXPECT_GT(crossings, 0u) << "now and then a price crosses evens";
}

TEST(DemoMarket, SameSeedSameFeeds) {
    MarketBook book{SmallBook, Opening};
    MarketBook again{SmallBook, Opening};
    // Only the seed differs, and the feeds must differ from step 0, before any step().
    MarketBook other{{.targetBytes = SmallBook.targetBytes, .seed = SmallBook.seed + 1}, Opening};
    for (int step = 0; step < 50; ++step) {
        const Clock::time_point now = Opening + step * 2h;
        if (step > 0) {
            book.step(now);
            again.step(now);
            other.step(now);
        }
        ASSERT_EQ(book.text("stamp"), again.text("stamp")) << "step " << step;
        ASSERT_NE(book.text("stamp"), other.text("stamp")) << "step " << step;
    }
}

// The feed's usual steps: 5 points up to 300, 10 up to 1000, 50 beyond; evens is +100.
TEST(DemoMarket, AmericanPricesOfDecimalOdds) {
    // Under 2.0 the price is -100 / (d - 1) and from 2.0 it is (d - 1) * 100, then rounded to the
    // step. So 4.96 gives 396 and then 400, and 1.95 gives -105.3 and then -105. 1.99 gives -101,
    // which rounds to evens and is written +100.
    const std::pair<double, int> cases[] = {
        {2.0, 100},  {1.99, 100}, {2.04, 105},   {1.95, -105}, {3.5, 250},
        {1.4, -250}, {4.96, 400}, {1.25, -400},  {12.0, 1100}, {1.08, -1250},
        {1.5, -200}, {2.5, 150},  {1.909, -110}, {5.0, 400},   {30.0, 2900},
    };
    for (const auto& [decimal, american] : cases)
        EXPECT_EQ(americanPrice(decimal), american) << decimal;
}

} // namespace
