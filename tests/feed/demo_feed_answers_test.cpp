#include "feed_answers.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

constexpr std::size_t SmallestFeed = 64'128;

std::string secondLine(const std::string& text) {
    const std::size_t start = text.find('\n') + 1;
    return text.substr(start, text.find('\r', start) - start);
}

TEST(DemoFeedAnswers, ServesAFreshFeedAndAShortPageWhenAskedAgainTooSoon) {
    FeedAnswers answers{120s};
    const auto start = FeedAnswers::Clock::from_time_t(1'800'000'000);

    const std::string first = answers.answer(start);
    EXPECT_GE(first.size(), SmallestFeed);
    EXPECT_EQ(secondLine(first), "<!--" + feedStamp(start) + "-->");

    EXPECT_LT(answers.answer(start + 119s).size(), SmallestFeed);

    const std::string next = answers.answer(start + 120s);
    EXPECT_GE(next.size(), SmallestFeed);
    EXPECT_EQ(secondLine(next), "<!--" + feedStamp(start + 120s) + "-->");
    EXPECT_NE(next.substr(200), first.substr(200));
}

TEST(DemoFeedAnswers, StampIsUniversalTime) {
    EXPECT_EQ(feedStamp(FeedAnswers::Clock::from_time_t(1'800'000'000)), "15-01-2027 08:00:00 GMT");
}

} // namespace
