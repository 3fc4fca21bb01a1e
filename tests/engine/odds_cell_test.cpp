/*
 * Tests oddsCell, which cuts the odds text from a feed line and then formats it. In American
 * format the cut text is returned unchanged. In Decimals format it is read as a 32-bit integer and
 * converted, and text that cannot be read raises ConvertError with a fixed message. formattedOdds
 * must format an already cut text the same way. The separator matters only in decimal output.
 */
#include "odds/odds_cell.h"
#include "platform/errors.h"

#include <gtest/gtest.h>

#include <string>

using namespace std::string_literals;

namespace {

// The indentation copies the feed's own line layout.
std::string oddsLine(const std::string& holds) {
    return "      <line name=\"odds1\">" + holds + "</line>";
}

struct ExtractionCase {
    const char* name;
    std::string holds;
    const char* oddsText;
};

// The shown cases cut runs that begin at a sign or a comma and join them. Digits before a run are
// lost, text between runs is dropped, and nothing after an embedded NUL is read; the literal uses
// the s suffix so that the NUL stays in the string.
const ExtractionCase extractionCases[] = {
    {"signed", "-150", "-150"},
    {"no_sign", "150", ""},
    {"no_sign_characters", "even money", ""},
    {"plus_with_thousands_comma", "+1,500", "+1,500"},
    {"comma_without_sign", "1,500", ",500"},
    {"two_runs_joined", "-110</line> <line>+150", "-110+150"},
    {"signs_run", "--5", "--5"},
    {"nothing_after_nul", "-150\0+100"s, "-150"},
};

class OddsExtraction : public testing::TestWithParam<ExtractionCase> {};

TEST_P(OddsExtraction, JoinsEverySignedRun) {
    PatternEngine engine;
    EXPECT_EQ(oddsCell(engine, oddsLine(GetParam().holds), OddsFormat::American, '.'),
              GetParam().oddsText);
}

INSTANTIATE_TEST_SUITE_P(Table, OddsExtraction, testing::ValuesIn(extractionCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The odds text, and the decimal cell it gives, or nullptr for the conversion error.
struct ConversionCase {
    const char* name;
    const char* oddsText;
    const char* decimals;
};

// Worked examples: -150 gives 250/150, about 1.67, shown as "1.7"; -8 gives 108/8 = 13.5, which
// rounds half up to "14"; -1 gives 101, which exceeds two digits and so becomes "1E2". Values
// outside the 32-bit range, such as +2147483648, raise an error.
const ConversionCase conversionCases[] = {
    {"minus_150", "-150", "1.7"},
    {"plus_150", "+150", "2.5"},
    {"minus_110", "-110", "1.9"},
    {"plus_105", "+105", "2.05"},
    {"minus_105", "-105", "2"},
    {"plus_100", "+100", "2"},
    {"minus_100", "-100", "2"},
    {"minus_1000", "-1000", "1.1"},
    {"minus_5", "-5", "21"},
    {"minus_1_exponent", "-1", "1E2"},
    {"minus_8_half_up", "-8", "14"},
    {"minus_16_half_up", "-16", "7.3"},
    {"minus_80_half_up", "-80", "2.3"},
    {"minus_2000_half_up", "-2000", "1.1"},
    {"minus_11", "-11", "10"},
    {"minus_12", "-12", "9.3"},
    {"leading_zeros", "-007", "15"},
    {"plus_0", "+0", "1"},
    {"minus_0", "-0", "1"},
    {"plus_5", "+5", "1.05"},
    {"largest", "+2147483647", "21474837.47"},
    {"smallest", "-2147483648", "1"},
    {"empty", "", nullptr},
    {"two_runs", "-110+150", nullptr},
    {"comma_with_sign", "+1,500", nullptr},
    {"comma_alone", ",500", nullptr},
    {"two_signs", "+-5", nullptr},
    {"sign_only", "-", nullptr},
    {"too_large", "+2147483648", nullptr},
    {"too_small", "-2147483649", nullptr},
};

class OddsConversion : public testing::TestWithParam<ConversionCase> {};

TEST_P(OddsConversion, AmericanKeepsTheText) {
    PatternEngine engine;
    // American passes the text back even when Decimals would reject it.
    EXPECT_EQ(oddsCell(engine, oddsLine(GetParam().oddsText), OddsFormat::American, '.'),
              GetParam().oddsText);
}

TEST_P(OddsConversion, DecimalsConvertsOrRaises) {
    const ConversionCase& c = GetParam();
    PatternEngine engine;
    const std::string line = oddsLine(c.oddsText);
    // A null decimals field marks the cases that must raise.
    if (c.decimals) {
        EXPECT_EQ(oddsCell(engine, line, OddsFormat::Decimals, '.'), c.decimals);
        return;
    }
    try {
        oddsCell(engine, line, OddsFormat::Decimals, '.');
        FAIL() << "no error";
    } catch (const ConvertError& e) {
        // The message quotes the odds text exactly as it was cut.
        EXPECT_EQ(e.what(), "'"s + c.oddsText + "' is not a valid integer value");
    }
}

// An odds text already cut from its line, as the odds history keeps it, reads as its line does.
TEST_P(OddsConversion, OddsTextAloneReadsAsItsLine) {
    const ConversionCase& c = GetParam();
    EXPECT_EQ(formattedOdds(c.oddsText, OddsFormat::American, '.'), c.oddsText);
    if (c.decimals)
        EXPECT_EQ(formattedOdds(c.oddsText, OddsFormat::Decimals, '.'), c.decimals);
    else
        EXPECT_THROW(formattedOdds(c.oddsText, OddsFormat::Decimals, '.'), ConvertError);
}

INSTANTIATE_TEST_SUITE_P(Table, OddsConversion, testing::ValuesIn(conversionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OddsConversion, EmptyOddsTextMessageBeginsWithTwoApostrophes) {
    PatternEngine engine;
    EXPECT_THROW(
        {
            try {
                // "150" has no sign, so the cut text is empty and the quoted part of the message
                // is empty too.
                oddsCell(engine, oddsLine("150"), OddsFormat::Decimals, '.');
            } catch (const ConvertError& e) {
                EXPECT_STREQ(e.what(), "'' is not a valid integer value");
                // The rethrow lets EXPECT_THROW see the exception after the message has been
                // checked; without it the catch would swallow the error and the expectation would
                // fail.
                throw;
            }
        },
        ConvertError);
}

struct SeparatorCase {
    const char* oddsText;
    const char* decimals;
};

// "1E2" and "2" contain no separator, so the comma does not change them.
const SeparatorCase commaCases[] = {
    {"-150", "1,7"}, {"+105", "2,05"}, {"-1", "1E2"}, {"+2147483647", "21474837,47"}, {"-100", "2"},
};

TEST(OddsConversion, LocaleSeparatorOnlyInDecimals) {
    PatternEngine engine;
    for (const auto& c : commaCases) {
        EXPECT_EQ(oddsCell(engine, oddsLine(c.oddsText), OddsFormat::Decimals, ','), c.decimals);
        EXPECT_EQ(oddsCell(engine, oddsLine(c.oddsText), OddsFormat::American, ','), c.oddsText);
    }
}

} // namespace
