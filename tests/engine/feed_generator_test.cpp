/*
 * Checks generated feeds against the program that reads them. generateFeed returns the feed text,
 * and writeFeed streams the same feed and returns a FeedSummary of bytes and match counts. The two
 * calls get the same options, so the summary describes the text that RebuildHarness rebuilds. The
 * tests check that each soccer match gives one filled row, that decimal and American cells agree,
 * that the size and line ends follow the options, that each sport gets its share, and that the
 * seed alone decides the output.
 */
#include "feed_catalogue.h"
#include "feed_generator.h"
#include "rebuild_harness.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

// The search restarts one character past each hit, so overlapping hits count; for example, "aa" in
// "aaa" counts 2.
size_t occurrences(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

TEST(FeedGenerator, SoccerRebuildsIntoOneFilledRowPerMatch) {
    const std::string feed = generateFeed({300'000, 7, "03-04-2027 08:15:00 GMT"});
    RebuildHarness decimals;
    decimals.writeFeed(feed);
    // setOddsFormat rebuilds the table by itself, which is why this harness never calls rebuild.
    decimals.board.setOddsFormat(OddsFormat::Decimals);
    RebuildHarness american;
    american.writeFeed(feed);
    american.rebuild();

    std::ostringstream discard;
    const FeedSummary summary = writeFeed(discard, {300'000, 7, "03-04-2027 08:15:00 GMT"});
    ASSERT_GT(summary.soccerMatches, 50u);
    // The stamp's date and time are split onto two caption lines joined by CRLF.
    EXPECT_EQ(decimals.caption(), "03-04-2027\r\n08:15:00 GMT");
    const auto rows = decimals.dataRows();
    ASSERT_EQ(rows.size(), summary.soccerMatches);
    const auto shownRows = american.dataRows();
    PatternEngine patterns;
    ASSERT_EQ(shownRows.size(), rows.size());
    for (size_t index = 0; index < rows.size(); ++index) {
        const Row& row = rows[index];
        const Row& shown = shownRows[index];
        for (const std::string& cell : row)
            EXPECT_FALSE(cell.empty()) << "row " << index + 1;
        // Columns 2 to 4 hold the odds. Each decimal cell must equal the conversion of the
        // American cell in the same row, which also proves that both harnesses list the matches in
        // the same order.
        for (size_t col = 2; col <= 4; ++col)
            EXPECT_EQ(row[col], oddsCell(patterns, shown[col], OddsFormat::Decimals, '.'))
                << "row " << index + 1 << " column " << col;
    }
}

TEST(FeedGenerator, SizeLineEndsAndSoccerShareFollowTheOptions) {
    const std::string feed = generateFeed({1'000'000, 3, "12-12-2026 21:30:05 GMT"});
    std::ostringstream discard;
    const FeedSummary summary = writeFeed(discard, {1'000'000, 3, "12-12-2026 21:30:05 GMT"});
    EXPECT_EQ(summary.bytes, feed.size());
    EXPECT_GE(summary.bytes, 1'000'000u);
    // The feed must reach the requested size and overshoot it by less than 2%.
    EXPECT_LT(summary.bytes, 1'020'000u);
    // Every sport of the feed, the program's and one more, has its share of the matches.
    EXPECT_NEAR(static_cast<double>(summary.soccerMatches) / summary.matches,
                1.0 / static_cast<double>(feedgen::feedSports().size()), 0.01);
    // On average there must be more than three line elements per match.
    EXPECT_GT(occurrences(feed, "<line name="), 3 * summary.matches);
    // The counts are equal only when every LF is preceded by a CR, that is, when there is no bare
    // LF.
    EXPECT_EQ(occurrences(feed, "\n"), occurrences(feed, "\r\n"));
}

// The generator takes its codes from the program's own sports, so every button finds matches.
class GeneratedFeedSport : public testing::TestWithParam<Sport> {};

TEST_P(GeneratedFeedSport, RebuildsIntoFilledRows) {
    // The feed is static, so it is generated once and shared by every sport instance.
    static const std::string feed = generateFeed({1'000'000, 3, "12-12-2026 21:30:05 GMT"});
    RebuildHarness h;
    h.writeFeed(feed);
    h.board.selectSport(GetParam());
    const auto rows = h.dataRows();
    ASSERT_FALSE(rows.empty());
    // Not every sport has a draw, so its column may stay empty.
    for (const Row& row : rows)
        for (const size_t col : {0u, 1u, 2u, 4u, 5u})
            EXPECT_FALSE(row[col].empty()) << testing::PrintToString(row);
}

INSTANTIATE_TEST_SUITE_P(Sports, GeneratedFeedSport, testing::ValuesIn(sports()),
                         [](const auto& info) { return std::string(info.param.word); });

TEST(FeedGenerator, SeedDecidesTheFeed) {
    const FeedOptions options{50'000, 11, "12-12-2026 21:30:05 GMT"};
    // The same seed gives byte-identical text, and changing only the seed from 11 to 12 changes
    // the text.
    EXPECT_EQ(generateFeed(options), generateFeed(options));
    EXPECT_NE(generateFeed(options), generateFeed({50'000, 12, options.stamp}));
}

} // namespace
