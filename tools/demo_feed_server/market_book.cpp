#include "market_book.h"

#include "feed_generator.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <string_view>

namespace {

using namespace std::chrono_literals;

constexpr double Hundredth = 0.01;

// A bet whose favourite stays the favourite and whose sides keep a price a bookmaker offers.
bool isResultMarket(const std::vector<double>& chances, std::size_t favourite, double margin) {
    for (std::size_t side = 0; side < chances.size(); ++side) {
        if (chances[side] < 0.04)
            return false;
        if (side != favourite && chances[side] + 0.05 > chances[favourite])
            return false;
    }
    // Of two sides, the outsider stays longer than evens, so that only one side is odds-on.
    return chances[favourite] <= 0.9 &&
           (chances.size() != 2 || (1 - chances[favourite]) * margin <= 0.49);
}

// Totals and handicaps are set so that either side is about as likely.
bool isLineMarket(const std::vector<double>& chances) {
    return std::ranges::all_of(chances, [](double chance) { return chance >= 0.35; });
}

std::string dateText(MarketBook::Clock::time_point time) {
    const std::time_t seconds = MarketBook::Clock::to_time_t(time);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char clock[8];
    std::strftime(clock, sizeof clock, "%H:%M", &utc);
    return std::to_string(utc.tm_mon + 1) + '/' + std::to_string(utc.tm_mday) + '/' +
           std::to_string(utc.tm_year + 1900) + ' ' + clock;
}

} // namespace

MarketBook::MarketBook(const MarketOptions& options, Clock::time_point opening)
    : m_feed{generateFeed({.targetBytes = options.targetBytes, .seed = options.seed})},
      m_starts(m_feed.matches.size()), m_options{options}, m_random{options.seed} {
    for (const FeedLines::Match& lines : m_feed.matches) {
        Match& match = m_matches.emplace_back();
        for (std::size_t index = lines.firstLine; index < lines.endLine; ++index) {
            const std::string_view line = m_feed.lines[index];
            if (line.find("<Date>") != std::string_view::npos)
                match.dateLine = index;
            else if (line.find("<Bet type=") != std::string_view::npos)
                match.bets.push_back({line.find("\"SM\"") != std::string_view::npos
                                          ? BetKind::Result
                                          : BetKind::Line,
                                      {},
                                      {},
                                      1});
            else if (line.find("<line name=") != std::string_view::npos)
                match.bets.back().lines.push_back(index);
        }
    }
    for (std::size_t match = 0; match < m_matches.size(); ++match) {
        open(match, opening);
        // A few matches wait for their opening.
        m_feed.matches[match].shown = pick(10) != 0;
    }
}

std::string MarketBook::text(const std::string& stamp) const {
    return m_feed.text(stamp);
}

void MarketBook::step(Clock::time_point now) {
    // Betting on a match ends when it starts; a match of the same teams opens in its place.
    for (std::size_t match = 0; match < m_matches.size(); ++match)
        if (m_starts[match] <= now)
            open(match, now);
    for (std::size_t match = 0; match < m_matches.size(); ++match)
        if (m_feed.matches[match].shown)
            for (Bet& bet : m_matches[match].bets)
                if (pick(100) < m_options.movePercent)
                    move(bet);
    for (std::size_t match = 0; match < m_matches.size(); ++match)
        if (pick(1000) < m_options.turnoverPerMille) {
            if (m_feed.matches[match].shown)
                m_feed.matches[match].shown = false;
            else
                open(match, now);
        }
}

// Some day of the coming week, at a quarter hour between 10:00 and 21:45 UTC, with fresh prices.
void MarketBook::open(std::size_t match, Clock::time_point now) {
    const auto today = std::chrono::floor<std::chrono::days>(now);
    m_starts[match] = today + std::chrono::days{1 + pick(7)} + std::chrono::hours{10 + pick(12)} +
                      std::chrono::minutes{pick(4) * 15};
    std::string& dateLine = m_feed.lines[m_matches[match].dateLine];
    dateLine = withLineValue(dateLine, dateText(m_starts[match]));
    for (Bet& bet : m_matches[match].bets)
        price(bet);
    m_feed.matches[match].shown = true;
}

void MarketBook::price(Bet& bet) {
    bet.margin = 1.04 + pick(5) * 0.005;
    if (bet.kind == BetKind::Line) {
        const double first = 0.42 + pick(17) * Hundredth;
        bet.chances = {first, 1 - first};
    } else if (bet.lines.size() == 2) {
        const double favourite = 0.55 + pick(31) * Hundredth;
        bet.chances = {favourite, 1 - favourite};
        if (pick(2) == 0)
            std::ranges::reverse(bet.chances);
    } else {
        // Home, draw and away; the draw is never the favourite.
        const double draw = 0.22 + pick(9) * Hundredth;
        const double favourite = 0.42 + pick(24) * Hundredth;
        bet.chances = {favourite, draw, 1 - draw - favourite};
        if (pick(2) == 0)
            std::ranges::reverse(bet.chances);
    }
    writePrices(bet);
}

// One side's chance moves by two to six percent of itself or of its complement, whichever is
// smaller, and the other sides take up the difference in proportion, so that no price moves by
// more than that share either.
void MarketBook::move(Bet& bet) {
    const std::size_t sides = bet.chances.size();
    const std::size_t side = pick(static_cast<std::uint32_t>(sides));
    const double share = (2 + pick(5)) * Hundredth;
    const bool longer = pick(2) == 0;
    const double chance = bet.chances[side];
    const std::size_t favourite =
        static_cast<std::size_t>(std::ranges::max_element(bet.chances) - bet.chances.begin());
    for (const double sign : {longer ? -1.0 : 1.0, longer ? 1.0 : -1.0}) {
        std::vector<double> moved = bet.chances;
        moved[side] = chance + sign * share * std::min(chance, 1 - chance);
        for (std::size_t other = 0; other < sides; ++other)
            if (other != side)
                moved[other] *= (1 - moved[side]) / (1 - chance);
        if (bet.kind == BetKind::Result ? isResultMarket(moved, favourite, bet.margin)
                                        : isLineMarket(moved)) {
            bet.chances = std::move(moved);
            writePrices(bet);
            return;
        }
    }
}

void MarketBook::writePrices(const Bet& bet) {
    for (std::size_t side = 0; side < bet.lines.size(); ++side) {
        const int value = americanPrice(1 / (bet.chances[side] * bet.margin));
        std::string& line = m_feed.lines[bet.lines[side]];
        line = withLineValue(line, (value > 0 ? "+" : "") + std::to_string(value));
    }
}

int americanPrice(double decimal) {
    const bool againstEvens = decimal >= 2;
    const double points = againstEvens ? 100 * (decimal - 1) : 100 / (decimal - 1);
    const double step = points < 300 ? 5 : points < 1000 ? 10 : 50;
    const int rounded = static_cast<int>(std::lround(points / step) * step);
    return againstEvens || rounded == 100 ? rounded : -rounded;
}
