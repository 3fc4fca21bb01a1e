#pragma once

#include "feed_lines.h"

#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

struct MarketOptions {
    std::uint64_t targetBytes = 1 << 20; // the size of the generated feed the book starts from
    std::uint32_t seed = 1;              // the same seed gives the same sequence
    unsigned movePercent = 30;           // share of the bets whose prices move at each step
    unsigned turnoverPerMille = 5;       // share of matches that end, and as many that open
};

// A book of matches priced as a bookmaker prices them: each bet's American prices come from
// its sides' chances with a margin of four to six percent, so the match's favourite is the one
// side shorter than the others, and the matches start in the coming days. Each step moves a few
// bets by a few percent, ends the matches that have started and some others, and opens new
// ones. The matches, their teams and bets are those of a generated feed, in its line forms.
class MarketBook {
public:
    using Clock = std::chrono::system_clock;

    MarketBook(const MarketOptions& options, Clock::time_point opening);

    // The book as it stands, stamped `stamp`.
    std::string text(const std::string& stamp) const;
    // Moves the book on by one step, taken at `now`.
    void step(Clock::time_point now);

private:
    enum class BetKind { Result, Line };
    struct Bet {
        BetKind kind;
        std::vector<std::size_t> lines; // one a side, in the feed's order
        std::vector<double> chances;    // each side's, adding up to 1
        double margin;                  // what the implied chances add up to
    };
    struct Match {
        std::size_t dateLine;
        std::vector<Bet> bets;
    };

    std::uint32_t pick(std::uint32_t count) { return m_random() % count; }
    void open(std::size_t match, Clock::time_point now);
    void price(Bet& bet);
    void move(Bet& bet);
    void writePrices(const Bet& bet);

    FeedLines m_feed;
    std::vector<Match> m_matches; // as m_feed.matches
    std::vector<Clock::time_point> m_starts;
    MarketOptions m_options;
    std::mt19937 m_random;
};

// The American price of decimal odds `decimal`: +100·(d−1) from evens up, −100/(d−1) below,
// to 5 points up to 300, 10 up to 1000 and 50 beyond; evens is +100.
int americanPrice(double decimal);
