/*
 * Checks FeedAnswers: a request time gets a full feed once the interval has passed since the last
 * one, and a page smaller than any feed before then. A full feed's second line is a comment
 * holding feedStamp of that time, and equal seeds give equal feeds whose consecutive versions
 * change only some odds.
 */
#include "feed_answers.h"
#include "history/feed_matches.h"
#include "tests/support/temp_dir.h"

#include <map>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// Any full feed is at least this large, and the page given too soon is smaller.
constexpr std::size_t SmallestFeed = 64'128;

std::string secondLine(const std::string& text) {
    // Lines end in CR LF, so the second line stops at the next '\r'.
    const std::size_t start = text.find('\n') + 1;
    return text.substr(start, text.find('\r', start) - start);
}

TEST(DemoFeedAnswers, ServesAFreshFeedAndAShortPageWhenAskedAgainTooSoon) {
    const auto start = FeedAnswers::Clock::from_time_t(1'800'000'000);
    FeedAnswers answers{120s, 7, start};

    const std::string first = answers.answer(start);
    EXPECT_GE(first.size(), SmallestFeed);
    EXPECT_EQ(secondLine(first), "<!--" + feedStamp(start) + "-->");

    EXPECT_LT(answers.answer(start + 119s).size(), SmallestFeed);

    const std::string next = answers.answer(start + 120s);
    EXPECT_GE(next.size(), SmallestFeed);
    EXPECT_EQ(secondLine(next), "<!--" + feedStamp(start + 120s) + "-->");
    // Past byte 200, clear of the stamp, the content itself must differ.
    EXPECT_NE(next.substr(200), first.substr(200));
}

// One book whose odds move: the same seed gives the same feeds, and each feed differs from the
// one before in a few prices and matches, not in all of them.
TEST(DemoFeedAnswers, OneBookWhoseOddsDrift) {
    const auto start = FeedAnswers::Clock::from_time_t(1'800'000'000);
    FeedAnswers answers{10s, 42, start};
    FeedAnswers again{10s, 42, start};
    std::vector<FeedRecord> records;
    for (int i = 0; i < 4; ++i) {
        const std::string feed = answers.answer(start + i * 10s);
        EXPECT_EQ(again.answer(start + i * 10s), feed);
        const test_support::TempDir dir;
        records.push_back(readFeedRecord(dir.write("odds.xml", feed), i));
    }
    for (std::size_t i = 1; i < records.size(); ++i) {
        std::map<MatchKey, MatchOdds> before;
        for (const FeedMatch& match : records[i - 1].matches)
            before.emplace(match.key, match.odds);
        std::size_t kept = 0;
        std::size_t moved = 0;
        for (const FeedMatch& match : records[i].matches) {
            const auto found = before.find(match.key);
            if (found == before.end())
                continue;
            ++kept;
            moved += found->second != match.odds;
        }
        // More than 90% of the earlier matches must survive: with 100 of them, kept must exceed
        // 100 * 9 / 10 = 90.
        EXPECT_GT(kept, records[i - 1].matches.size() * 9 / 10);
        EXPECT_GT(moved, 0u);
        // At least one kept match must have changed odds, but fewer than half of the kept ones
        // may.
        EXPECT_LT(moved, kept / 2);
    }
}

TEST(DemoFeedAnswers, StampIsUniversalTime) {
    EXPECT_EQ(feedStamp(FeedAnswers::Clock::from_time_t(1'800'000'000)), "15-01-2027 08:00:00 GMT");
}

} // namespace
