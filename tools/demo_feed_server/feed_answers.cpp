#include "feed_answers.h"

#include <ctime>

namespace {

constexpr const char* ShortPage =
    "<html><body>Please wait at least 2 minutes between feed requests.</body></html>";

} // namespace

FeedAnswers::FeedAnswers(std::chrono::seconds minimumInterval, std::uint32_t seed,
                         Clock::time_point opening)
    : m_minimumInterval{minimumInterval}, m_book{MarketOptions{.seed = seed}, opening} {}

std::string FeedAnswers::answer(Clock::time_point now) {
    if (m_lastFeed && now - *m_lastFeed < m_minimumInterval)
        return ShortPage;
    // The first feed is the book as it opens; each later one has moved on by a step.
    if (m_lastFeed)
        m_book.step(now);
    m_lastFeed = now;
    return m_book.text(feedStamp(now));
}

std::string feedStamp(FeedAnswers::Clock::time_point time) {
    const std::time_t seconds = FeedAnswers::Clock::to_time_t(time);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%d-%m-%Y %H:%M:%S GMT", &utc);
    return text;
}
