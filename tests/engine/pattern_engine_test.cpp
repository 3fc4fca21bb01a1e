/*
 * Checks PatternEngine's search contract: find gives the leftmost match, and findNext goes on
 * after the end of the last one. Positions are 1-based, and matchLength agrees with matchedText.
 * The table cases use the patterns the odds scan relies on, namely tag prefixes, the " v "
 * separator, the compno attribute and odds numbers, and show that a subject ends at its first NUL.
 * The other tests check that setPattern drops the previous match state and that plain-text
 * patterns match exactly as equivalent regexes do.
 */
#include "platform/pattern_engine.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace std::string_literals;

namespace {

using Matches = std::vector<std::pair<long long, std::string>>;

// Every match from find and then findNext, as (1-based position, text).
Matches allMatches(PatternEngine& engine, std::string_view pattern, std::string_view subject) {
    // The pattern is set before every collection, so each one starts with no match left over from
    // an earlier search.
    engine.setPattern(pattern);
    Matches found;
    for (bool hit = engine.find(subject); hit; hit = engine.findNext()) {
        // Checked on every match, not only the first, since findNext computes its own match.
        EXPECT_EQ(engine.matchLength(), static_cast<long long>(engine.matchedText().size()));
        found.emplace_back(engine.matchPosition(), std::string(engine.matchedText()));
    }
    return found;
}

struct SearchCase {
    const char* name;
    const char* pattern;
    std::string subject;
    Matches matches;
};

// In "aaaaa" the match at 1 covers 1-2, so the next search starts at 3 and the fifth "a" is left
// over. [+,-] is a class of three literal characters, so "+1,500" splits at the comma into "+1"
// and ",500". In compno_quotes_and_stars, "+ takes both quotes and [\d*]+ takes "1*2*".
const SearchCase searchCases[] = {
    {"leftmost_then_next", "ab", "xxabyab", {{3, "ab"}, {6, "ab"}}},
    {"next_starts_after_match", "aa", "aaaaa", {{1, "aa"}, {3, "aa"}}},
    {"greedy", "a+", "baaab", {{2, "aaa"}}},
    {"case_sensitive", "<Match", "<match id=\"1\">", {}},
    {"prefix_of_longer_tag", "<Name", "  <Names>x</Names>", {{3, "<Name"}}},
    {"digit_class", "\\d+", "a12b3", {{2, "12"}, {5, "3"}}},
    {"digit_is_ascii_only", "\\d", "\xb2\xb3\xb9", {}},
    {"space_escape", "\\x20", "a b", {{2, " "}}},
    {"separator", "\\x20+v+\\x20", "Team A v Team B", {{7, " v "}}},
    {"separator_long", "\\x20+v+\\x20", "Team A  vv Team B", {{7, "  vv "}}},
    {"separator_twice", "\\x20+v+\\x20", "A v B v C", {{2, " v "}, {6, " v "}}},
    {"separator_needs_space_after", "\\x20+v+\\x20", "A vs B", {}},
    {"separator_capital_v", "\\x20+v+\\x20", "A V B", {}},
    {"compno",
     "compno=\"+[\\d*]+\"",
     "<Competition id=\"SOC\" sprtyp=\"FB\" compno=\"1234\" name=\"Premier League\">",
     {{35, "compno=\"1234\""}}},
    {"compno_quotes_and_stars",
     "compno=\"+[\\d*]+\"",
     "compno=\"\"1*2*\" ",
     {{1, "compno=\"\"1*2*\""}}},
    {"compno_empty_value", "compno=\"+[\\d*]+\"", "compno=\"\"", {}},
    {"compno_letter_in_value", "compno=\"+[\\d*]+\"", "compno=\"12a\"", {}},
    {"odds_line", "[+,-]+\\d*", "      <line name=\"odds1\">-150</line>", {{26, "-150"}}},
    {"odds_comma_and_plus", "[+,-]+\\d*", "+1,500", {{1, "+1"}, {3, ",500"}}},
    {"odds_unsigned_comma", "[+,-]+\\d*", "1,500", {{2, ",500"}}},
    {"odds_runs", "[+,-]+\\d*", "-110 x +150", {{1, "-110"}, {8, "+150"}}},
    {"odds_signs_run", "[+,-]+\\d*", "--5", {{1, "--5"}}},
    {"odds_dash_is_literal_not_range", "[+,-]+\\d*", "a.b", {}},
    {"odds_sign_alone", "[+,-]+\\d*", "a-b", {{2, "-"}}},
    {"subject_ends_at_nul", "ab", "xab\0ab"s, {{2, "ab"}}},
    {"nothing_after_nul", "[+,-]+\\d*", "<line>\0-150"s, {}},
    {"regex_stops_at_nul",
     "\\d+",
     "12\0"
     "34"s,
     {{1, "12"}}},
    {"empty_subject", "a", "", {}},
};

class PatternSearch : public testing::TestWithParam<SearchCase> {};

TEST_P(PatternSearch, FindsEveryMatchInOrder) {
    PatternEngine engine;
    EXPECT_EQ(allMatches(engine, GetParam().pattern, GetParam().subject), GetParam().matches);
}

INSTANTIATE_TEST_SUITE_P(Behaviour, PatternSearch, testing::ValuesIn(searchCases),
                         [](const auto& info) { return std::string(info.param.name); });

// After setPattern with another pattern, findNext has nothing to continue from, even though the
// subject was searched a moment before.
TEST(PatternEngine, NewPatternForgetsThePreviousMatch) {
    PatternEngine engine;
    const std::string subject = "ab ab";
    engine.setPattern("ab");
    ASSERT_TRUE(engine.find(subject));
    engine.setPattern("b");
    EXPECT_FALSE(engine.findNext());
    engine.setPattern("ab");
    ASSERT_TRUE(engine.find(subject));
    EXPECT_TRUE(engine.findNext());
    // In "ab ab" the second match starts at the fourth character.
    EXPECT_EQ(engine.matchPosition(), 4);
    EXPECT_FALSE(engine.findNext());
    // Once the matches run out, findNext keeps returning false rather than wrapping around to the
    // start.
    EXPECT_FALSE(engine.findNext());
}

// Alternating patterns on one engine over several rounds; each result must not depend on the
// pattern used before it.
TEST(PatternEngine, PatternsSwitchBackAndForthOnOneEngine) {
    PatternEngine engine;
    const std::string line = "      <Name>Team A v Team B</Name>";
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(allMatches(engine, "<Name", line), (Matches{{7, "<Name"}}));
        EXPECT_EQ(allMatches(engine, "\\x20+v+\\x20", line), (Matches{{19, " v "}}));
    }
}

// The patterns the program searches as plain text, each beside a regex that means the same.
const std::pair<const char*, const char*> plainAndRegex[] = {
    {"<Match", "<Matc[h]"},
    {"</Competition>", "</Competitio[n]>"},
    {"<Bet type=\"SM\"", "<Bet type=\"S[M]\""},
    {"<line name=\"odds1\">", "<line name=\"odds[1]\">"},
    {"<Competition id=\"SOC\" sprtyp=\"FB", "<Competition id=\"SOC\" sprtyp=\"F[B]"},
    {"aa", "a[a]"},
};

// The subjects hold back-to-back and repeated occurrences, near misses without the last character,
// the longer FBX sport code, and NULs that must end both searches at the same place.
const std::string plainSubjects[] = {
    "",
    "<Match id=\"7\"><Match>",
    "x</Competition></Competition",
    "   <Bet type=\"SM\">\0<Bet type=\"SM\">"s,
    "<line name=\"odds1\">-150</line><line name=\"odds1\">+1</line>",
    "<Competition id=\"SOC\" sprtyp=\"FBX\" compno=\"1\">",
    "aaaaaaa",
    "a\0aa"s,
};

// Bracketing the last character keeps each pattern's meaning but makes it pattern syntax, as
// isPlainText rejects "[x]". Each pair therefore compares a plain-text search with a regex search
// over the same subjects.
TEST(PatternEngine, PlainTextSearchAgreesWithRegexSearch) {
    PatternEngine plain;
    PatternEngine regex;
    for (const auto& [text, equivalent] : plainAndRegex)
        for (const std::string& subject : plainSubjects)
            EXPECT_EQ(allMatches(plain, text, subject), allMatches(regex, equivalent, subject))
                << text << " in " << subject;
}

} // namespace
