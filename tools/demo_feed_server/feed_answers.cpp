#include "feed_answers.h"

#include "feed_generator.h"

#include <ctime>
#include <random>

namespace {

constexpr const char* ShortPage =
    "<html><body>Please wait at least 2 minutes between feed requests.</body></html>";

} // namespace

std::string FeedAnswers::answer(Clock::time_point now) {
    if (m_lastFeed && now - *m_lastFeed < m_minimumInterval)
        return ShortPage;
    m_lastFeed = now;
    FeedOptions options;
    // A new seed each time gives new odds; the count keeps two feeds in one second apart.
    options.seed = static_cast<std::uint32_t>(std::random_device{}()) + m_served++;
    options.stamp = feedStamp(now);
    return generateFeed(options);
}

std::string feedStamp(FeedAnswers::Clock::time_point time) {
    const std::time_t seconds = FeedAnswers::Clock::to_time_t(time);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%d-%m-%Y %H:%M:%S GMT", &utc);
    return text;
}
