#include "odds/sports.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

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

// A sport added later may go anywhere; the known ones keep their order, Football first.
TEST(SportsTable, KnownSportsKeepTheirOrderAndSoccerComesFirstOnScreen) {
    size_t next = 0;
    for (const Sport& sport : sports()) {
        if (next < std::size(knownSports) && sport.word == knownSports[next].word)
            ++next;
    }
    EXPECT_EQ(next, std::size(knownSports));
    EXPECT_EQ(sports().front().word, "football");
    EXPECT_EQ(initialSport().word, "soccer");
    EXPECT_EQ(findSport("cricket"), nullptr);
}

// Each word picks one sport on the command line, each caption names one button, and each
// competition is one of the feed's.
TEST(SportsTable, WordsCaptionsAndCompetitionsAreUniqueAndFilled) {
    std::set<std::string_view> words, captions, competitions;
    for (const Sport& sport : sports()) {
        EXPECT_FALSE(sport.word.empty() || sport.caption.empty() || sport.competitionId.empty() ||
                     sport.sportCode.empty());
        EXPECT_TRUE(words.insert(sport.word).second) << sport.word;
        EXPECT_TRUE(captions.insert(sport.caption).second) << sport.caption;
        EXPECT_TRUE(competitions.insert(sport.competitionId).second) << sport.competitionId;
        EXPECT_EQ(findSport(sport.word), &sport);
    }
}

} // namespace
