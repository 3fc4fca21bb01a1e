#pragma once

#include <chrono>
#include <optional>
#include <string>

// What the demo server answers at the feed address: like the operator, a fresh feed with new odds
// and a new stamp, but only a short page when asked again too soon after the last feed.
class FeedAnswers {
public:
    using Clock = std::chrono::system_clock;

    explicit FeedAnswers(std::chrono::seconds minimumInterval)
        : m_minimumInterval{minimumInterval} {}

    std::string answer(Clock::time_point now);

private:
    std::chrono::seconds m_minimumInterval;
    std::optional<Clock::time_point> m_lastFeed;
    unsigned m_served{};
};

// The stamp a feed generated at `time` carries, e.g. "12-12-2026 21:30:05 GMT".
std::string feedStamp(FeedAnswers::Clock::time_point time);
