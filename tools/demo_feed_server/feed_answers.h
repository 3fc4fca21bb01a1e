#pragma once

#include "market_book.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

// What the demo server answers at the feed address: like the operator, the same book of matches
// with its odds moved on and a new stamp, but only a short page when asked again too soon after
// the last feed. The book opens at `opening`, its matches in the days after; the same seed and
// times give the same sequence of feeds.
class FeedAnswers {
public:
    using Clock = std::chrono::system_clock;

    FeedAnswers(std::chrono::seconds minimumInterval, std::uint32_t seed,
                Clock::time_point opening);

    std::string answer(Clock::time_point now);

private:
    std::chrono::seconds m_minimumInterval;
    std::optional<Clock::time_point> m_lastFeed;
    MarketBook m_book;
};

// The stamp a feed generated at `time` carries, e.g. "12-12-2026 21:30:05 GMT".
std::string feedStamp(FeedAnswers::Clock::time_point time);
