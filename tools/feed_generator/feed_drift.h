#pragma once

#include "feed_generator.h"
#include "feed_lines.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

// How a feed moves from one Update to the next.
struct DriftOptions {
    std::uint32_t seed = 1;        // the same seed gives the same sequence
    unsigned movePercent = 5;      // share of the shown prices that move at each step
    unsigned turnoverPerMille = 5; // share of matches that end, and as many that start, a step
};

// One set of matches whose odds drift from feed to feed, as a live book's do: each step moves a
// few prices by a small amount, some matches leave and others start. Every feed keeps the line
// forms of the generated one it starts from.
class DriftingFeed {
public:
    DriftingFeed(const FeedOptions& base, const DriftOptions& drift);

    // The feed as it stands, stamped `stamp`.
    std::string text(const std::string& stamp) const;
    // Moves the feed on by one step.
    void step();

private:
    struct Price {
        std::size_t line;
        int value;
    };

    std::uint32_t pick(std::uint32_t count) { return m_random() % count; }
    static int moved(int value, int by);

    FeedLines m_feed;
    std::vector<Price> m_prices;
    DriftOptions m_drift;
    std::mt19937 m_random;
};
