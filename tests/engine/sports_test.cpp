#include "odds/sports.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The codes are the feed's and the operator's bet page's names for each competition, so they
// must not drift with the table's order or captions.
struct KnownSport {
    const char* word;
    const char* caption;
    const char* competitionId;
    const char* sportCode;
};

const KnownSport knownSports[] = {
    {"football", "Football", "CFL", "AF"},      {"soccer", "Soccer", "SOC", "FB"},
    {"basketball", "Basketball", "WNBA", "BK"}, {"baseball", "Baseball", "MLB", "BB"},
    {"tennis", "Tennis", "TN", "TN"},           {"golf", "Golf", "GF", "GF"},
};

class SportsTable : public testing::TestWithParam<KnownSport> {};

TEST_P(SportsTable, NamesItsCompetitionAsTheFeedDoes) {
    const Sport* sport = findSport(GetParam().word);
    ASSERT_NE(sport, nullptr);
    EXPECT_EQ(sport->caption, GetParam().caption);
    EXPECT_EQ(sport->competitionId, GetParam().competitionId);
    EXPECT_EQ(sport->sportCode, GetParam().sportCode);
}

INSTANTIATE_TEST_SUITE_P(Known, SportsTable, testing::ValuesIn(knownSports),
                         [](const auto& info) { return std::string(info.param.word); });

TEST(SportsTable, ButtonsRunFromFootballToGolfAndStartAtSoccer) {
    ASSERT_EQ(sports().size(), std::size(knownSports));
    for (size_t index = 0; index < sports().size(); ++index)
        EXPECT_EQ(sports()[index].word, knownSports[index].word);
    EXPECT_EQ(initialSport().word, "soccer");
    EXPECT_EQ(findSport("cricket"), nullptr);
}

} // namespace
