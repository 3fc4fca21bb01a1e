/*
 * Tests how the board rebuilds its grid from odds.xml through RebuildHarness. Each rebuild cuts
 * the caption from the stamp, writes one row per match of the selected sport with the date, the
 * teams and three odds cells, and writes the titles last. The tests check what the grid, the
 * caption and the open file look like after conversion errors, read errors and missing or short
 * files. Other tests check that switching sports clears longer tables, that a rebuild is
 * repeatable, and that sport codes act as regex patterns.
 */
#include "platform/errors.h"
#include "platform/sys_io.h"
#include "rebuild_harness.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const Row Titles{"Date", "Team 1", "Stake", "Draw", "Stake", "Team 2"};
const Row EmptyRow{};

struct StampCase {
    const char* name;
    const char* stamp;
    const char* caption;
};

// The date is the ten characters after the four-character "<!--", and the time is whatever lies
// between the sixteenth character and the last three. A 19-character stamp therefore gives the
// time "X", and shorter stamps keep only what is present.
const StampCase stampCases[] = {
    {"empty", "", "\r\n"},
    {"four", "<!--", "\r\n"},
    {"five", "<!--1", "1\r\n"},
    {"ten", "<!--123456", "123456\r\n"},
    {"fourteen", "<!--12-12-2026", "12-12-2026\r\n"},
    {"fifteen", "<!--12-12-2026 ", "12-12-2026\r\n"},
    {"eighteen", "<!--12-12-2026 -->", "12-12-2026\r\n"},
    {"nineteen", "<!--12-12-2026 X-->", "12-12-2026\r\nX"},
    {"full", "<!--12-12-2026 21:30:05 GMT-->", "12-12-2026\r\n21:30:05 GMT"},
    {"ampersand_kept_for_the_caption", "<!--1&-12-2026 a&&b-->", "1&-12-2026\r\na&&b"},
};

class StampCaption : public testing::TestWithParam<StampCase> {};

TEST_P(StampCaption, CaptionCutFromSecondLine) {
    RebuildHarness h;
    h.writeFeed(feedText({}, GetParam().stamp));
    h.rebuild();
    EXPECT_EQ(h.caption(), GetParam().caption);
}

INSTANTIATE_TEST_SUITE_P(Lengths, StampCaption, testing::ValuesIn(stampCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The feed holds two soccer matches, and each name splits at " v " into two team columns. The
// second match's draw "250" has no sign, so its odds text is empty.
const std::vector<std::string> soccerFeed = {
    R"(<Competition id="SOC" sprtyp="FB" compno="1" name="League">)",
    "<Match>",
    "      <Name>Alpha v Beta</Name>",
    "      <Date>D1</Date>",
    R"(<Bet type="SM">)",
    R"(<line name="odds1">-150</line>)",
    R"(<line name="oddsdraw">+250</line>)",
    R"(<line name="odds2">+400</line>)",
    "</Bet>",
    "</Match>",
    "<Match>",
    "      <Name>Gamma v Delta</Name>",
    "      <Date>D2</Date>",
    R"(<Bet type="SM">)",
    R"(<line name="odds1">-110</line>)",
    R"(<line name="oddsdraw">250</line>)",
    R"(<line name="odds2">+105</line>)",
    "</Bet>",
    "</Match>",
    "</Competition>",
};

TEST(Rebuild, DecimalsConvertsEveryOddsCell) {
    RebuildHarness h;
    std::vector<std::string> feed = soccerFeed;
    // Index 15 is the second match's unsigned draw line; giving it a sign lets every cell convert.
    feed[15] = R"(<line name="oddsdraw">+250</line>)";
    h.writeFeed(feedText(feed));
    h.board.setOddsFormat(OddsFormat::Decimals);
    EXPECT_EQ(h.board.oddsFormat(), OddsFormat::Decimals);
    // +250 gives 350/100 = 3.5, and +400 gives 500/100 = 5.
    EXPECT_EQ(h.dataRows(), (std::vector<Row>{{"D1", "Alpha", "1.7", "3.5", "5", "Beta"},
                                              {"D2", "Gamma", "1.9", "3.5", "2.05", "Delta"}}));
}

TEST(Rebuild, BoardStartsAtSoccerInAmericanAndReadsNothingBeforeItsFirstRebuild) {
    RebuildHarness h;
    EXPECT_EQ(h.board.sport().word, "soccer");
    EXPECT_EQ(h.board.oddsFormat(), OddsFormat::American);
    EXPECT_EQ(h.board.feed().folder, h.dir.path());
    EXPECT_EQ(h.caption(), "");
    EXPECT_EQ(h.grid().rowCount(), 3);
    EXPECT_EQ(h.row(0), EmptyRow);
}

TEST(Rebuild, DecimalSeparatorTakesEffectAtTheNextRebuild) {
    RebuildHarness h;
    h.writeFeed(feedText(soccerFeed));
    h.rebuild();
    std::vector<std::string> feed = soccerFeed;
    feed[15] = R"(<line name="oddsdraw">+250</line>)";
    // The file is rewritten before the format changes, which shows that setOddsFormat rereads the
    // file.
    h.writeFeed(feedText(feed));
    h.board.setOddsFormat(OddsFormat::Decimals);
    ASSERT_EQ(h.row(2)[2], "1.9");

    // Changing the separator alone does not rebuild, so the old cell text stays until the next
    // rebuild.
    h.board.setDecimalSeparator(',');
    EXPECT_EQ(h.row(2)[2], "1.9");
    h.rebuild();
    EXPECT_EQ(h.row(2), (Row{"D2", "Gamma", "1,9", "3,5", "2,05", "Delta"}));
}

TEST(Rebuild, DecimalsErrorLeavesPartialTableAndOpenFile) {
    RebuildHarness h;
    h.writeFeed(feedText(soccerFeed));
    // The unsigned draw makes Decimals fail partway through the second match's row.
    try {
        h.board.setOddsFormat(OddsFormat::Decimals);
        FAIL() << "no error";
    } catch (const ConvertError& e) {
        EXPECT_STREQ(e.what(), "'' is not a valid integer value");
    }
    EXPECT_EQ(h.grid().rowCount(), 4);
    EXPECT_EQ(h.grid().fixedRows(), 1);
    // The titles come last, so a stopped rebuild leaves the title row as it found it.
    EXPECT_EQ(h.row(0), EmptyRow);
    EXPECT_EQ(h.row(1), (Row{"D1", "Alpha", "1.7", "3.5", "5", "Beta"}));
    // Both team names are written before the odds, so the failed row keeps them, while the cells
    // after the failing draw stay empty.
    EXPECT_EQ(h.row(2), (Row{"D2", "Gamma", "1.9", "", "", "Delta"}));
    EXPECT_EQ(h.row(3), EmptyRow);
    EXPECT_EQ(h.caption(), "12-12-2026\r\n21:30:05 GMT");
    EXPECT_TRUE(h.oddsXmlOpen());
    // The board keeps the format it was given, though the rebuild that followed failed.
    EXPECT_EQ(h.board.oddsFormat(), OddsFormat::Decimals);

    // Switching back to American rebuilds the whole table, writes the titles and closes the file.
    h.board.setOddsFormat(OddsFormat::American);
    EXPECT_EQ(h.row(2), (Row{"D2", "Gamma", "-110", "", "+105", "Delta"}));
    EXPECT_EQ(h.row(0), Titles);
    EXPECT_FALSE(h.oddsXmlOpen());
}

TEST(Rebuild, ReadErrorStopsWithTrailingEmptyRow) {
    RebuildHarness h;
    h.writeFeed(feedText(soccerFeed));
    // The first read takes the whole small file; the next one, at its end, fails.
    sys_io::ScopedFault fault{{sys_io::Operation::Read, "odds.xml", 1, EIO}};
    EXPECT_THROW(h.rebuild(), FileError);
    // The grid holds the title row, two match rows and one trailing row, which stays empty.
    EXPECT_EQ(h.grid().rowCount(), 4);
    EXPECT_EQ(h.row(3), EmptyRow);
    EXPECT_TRUE(h.oddsXmlOpen());
}

TEST(Rebuild, MissingFileOnALaterRebuildKeepsTitlesAndCaption) {
    RebuildHarness h;
    h.writeFeed(feedText(soccerFeed, "<!--01-02-2027 kept-->"));
    h.rebuild();
    ASSERT_EQ(h.grid().rowCount(), 3);
    std::remove(h.dir.file("odds.xml").c_str());
    try {
        h.rebuild();
        FAIL() << "no error";
    } catch (const FileError& e) {
        EXPECT_EQ(e.code(), file_error::FileNotFound);
        // errorBoxText turns the error text into the message shown to the user.
        EXPECT_EQ(errorBoxText(e.what()), "File not found.");
    }
    // The grid shrinks to two rows, while the titles and caption from the last good rebuild stay,
    // and the current row is 1.
    EXPECT_EQ(h.grid().rowCount(), 2);
    EXPECT_EQ(h.grid().fixedRows(), 1);
    EXPECT_EQ(h.grid().row(), 1);
    EXPECT_EQ(h.row(0), Titles);
    EXPECT_EQ(h.row(1), EmptyRow);
    EXPECT_EQ(h.row(2), EmptyRow);
    EXPECT_EQ(h.caption(), "01-02-2027\r\nkept");
    EXPECT_FALSE(h.oddsXmlOpen());
}

TEST(Rebuild, MissingFileAtStartLeavesTitleRowEmpty) {
    RebuildHarness h;
    // With no earlier rebuild, the titles were never written, so row 0 stays empty.
    EXPECT_THROW(h.rebuild(), FileError);
    EXPECT_EQ(h.grid().rowCount(), 2);
    EXPECT_EQ(h.row(0), EmptyRow);
}

struct ShortFileCase {
    const char* name;
    const char* bytes;
};

// None of these files has a second line, so there is no stamp and the caption is only CRLF.
const ShortFileCase shortFiles[] = {
    {"empty", ""},
    {"one_line", "<?xml version=\"1.0\"?>\r\n"},
    {"one_line_without_end", "<?xml"},
};

class ShortFile : public testing::TestWithParam<ShortFileCase> {};

TEST_P(ShortFile, TitlesInSingleUnfixedRowAndEmptyCaption) {
    RebuildHarness h;
    h.writeFeed(GetParam().bytes);
    h.rebuild();
    EXPECT_EQ(h.caption(), "\r\n");
    EXPECT_EQ(h.grid().rowCount(), 1);
    EXPECT_EQ(h.grid().fixedRows(), 0);
    EXPECT_EQ(h.row(0), Titles);
    EXPECT_FALSE(h.oddsXmlOpen());
}

INSTANTIATE_TEST_SUITE_P(Files, ShortFile, testing::ValuesIn(shortFiles),
                         [](const auto& info) { return std::string(info.param.name); });

// Every cell of the first `rows` rows, shown or hidden.
std::vector<Row> storedRows(const RebuildHarness& h, int rows) {
    std::vector<Row> all;
    for (int index = 0; index < rows; ++index)
        all.push_back(h.row(index));
    return all;
}

TEST(Rebuild, SameFileTwiceGivesSameTable) {
    RebuildHarness h;
    h.writeFeed(feedText(soccerFeed));
    h.rebuild();
    // Six rows are read while the grid has three, so hidden rows count in the comparison.
    const auto first = storedRows(h, 6);
    const int rowCount = h.grid().rowCount();
    h.rebuild();
    EXPECT_EQ(storedRows(h, 6), first);
    EXPECT_EQ(h.grid().rowCount(), rowCount);
}

TEST(Rebuild, ShorterTableShowsNothingOfLongerOne) {
    // Five tennis matches with no Bet lines come before the soccer competition.
    std::vector<std::string> feed = {R"(<Competition id="TN" sprtyp="TN" compno="5">)"};
    for (int i = 0; i < 5; ++i)
        feed.insert(feed.end(), {"<Match>", "      <Name>P" + std::to_string(i) + " v Q</Name>",
                                 "      <Date>T</Date>", "</Match>"});
    feed.push_back("</Competition>");
    feed.insert(feed.end(), soccerFeed.begin(), soccerFeed.end());

    RebuildHarness h;
    h.writeFeed(feedText(feed));
    h.board.selectSport(sportNamed("tennis"));
    // Tennis gives the title row plus five rows; soccer then gives three and golf, with no
    // matches, only the title row. Rows 1 to 7 must read empty afterwards, so leftover rows are
    // cleared, not just hidden.
    ASSERT_EQ(h.grid().rowCount(), 6);
    h.board.selectSport(sportNamed("soccer"));
    EXPECT_EQ(h.grid().rowCount(), 3);
    h.board.selectSport(sportNamed("golf"));
    EXPECT_EQ(h.grid().rowCount(), 1);
    EXPECT_EQ(h.board.sport().word, "golf");
    for (int index = 1; index < 8; ++index)
        EXPECT_EQ(h.row(index), EmptyRow) << "row " << index;
}

// The codes go into the opener's pattern as they are, so pattern syntax in them keeps its
// meaning; the word says what a case shows.
struct CodeCase {
    Sport sport;
    int rows;
};

// Both rows of soccerFeed match when the pattern fits. "SO" fails against "SOC", so a code must
// match the whole attribute value, and \d matches no letter.
const CodeCase codeCases[] = {
    {{"", "dot_matches_a_letter", "S.C", "FB"}, 2},
    {{"", "class_matches_a_letter", "SO[BC]", "F[AB]"}, 2},
    {{"", "escaped_letter", "\\x53OC", "FB"}, 2},
    {{"", "digit_class_matches_no_letter", "S\\dC", "FB"}, 0},
    {{"", "plus_repeats", "SO+C", "F+B"}, 2},
    {{"", "shorter_code_does_not_match", "SO", "F"}, 0},
};

class OpenerCodes : public testing::TestWithParam<CodeCase> {};

TEST_P(OpenerCodes, PatternSyntaxKeepsItsMeaning) {
    RebuildHarness h;
    h.writeFeed(feedText(soccerFeed));
    // selectSport rebuilds the table, so no rebuild call is needed.
    h.board.selectSport(GetParam().sport);
    EXPECT_EQ(h.dataRows().size(), static_cast<size_t>(GetParam().rows));
}

INSTANTIATE_TEST_SUITE_P(Codes, OpenerCodes, testing::ValuesIn(codeCases),
                         [](const auto& info) { return std::string(info.param.sport.word); });

} // namespace
