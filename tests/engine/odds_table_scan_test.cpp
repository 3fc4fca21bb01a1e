/*
 * Each case writes a feed file, rebuilds the board from it, and checks four things: the data rows
 * shown, the title row, the fixed-row count and whether odds.xml is still open. The feed file is
 * the case's body lines behind the XML declaration and a stamp line. The cases cover the line
 * scanner at its edges: which competition opener counts, where tags may sit in a line, and how
 * name and date lines are cut by count. They also cover which row a late date or odds line lands
 * in, and how NUL, Ctrl-Z and blank lines end or leave lines.
 */
#include "rebuild_harness.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

using Lines = std::vector<std::string>;

// Concatenates the line groups in order, so one case can mix built matches with single raw lines.
Lines join(std::initializer_list<Lines> parts) {
    Lines all;
    for (const Lines& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Opener of the competition these cases expect to see; BasketOpen stands for any other
// competition, whose matches must not reach the table.
const std::string SocOpen =
    R"(<Competition id="SOC" sprtyp="FB" compno="1234" name="Premier League">)";
const std::string BasketOpen = R"(<Competition id="WNBA" sprtyp="BK" compno="77" name="WNBA">)";
const std::string Close = "</Competition>";

// Name and date lines carry exactly 12 characters of indent and tag in front and 7 of closing tag
// behind, the widths the scan's cuts by count remove.
std::string nameLine(const std::string& teams) {
    return "      <Name>" + teams + "</Name>";
}
std::string dateLine(const std::string& date) {
    return "      <Date>" + date + "</Date>";
}
std::string oddsLine(const std::string& which, const std::string& value) {
    return "        <line name=\"" + which + "\">" + value + "</line>";
}
// An SM bet block with its three odds lines; only odds inside an SM block reach the table.
Lines smBlock(const std::string& o1, const std::string& draw, const std::string& o2) {
    return {"      <Bet type=\"SM\">", oddsLine("odds1", o1), oddsLine("oddsdraw", draw),
            oddsLine("odds2", o2), "      </Bet>"};
}
// A full match: opener, name, date, SM block and closer, one line each.
Lines match(const std::string& teams, const std::string& date, const std::string& o1,
            const std::string& draw, const std::string& o2) {
    return join({{"    <Match id=\"1\">", nameLine(teams), dateLine(date)},
                 smBlock(o1, draw, o2),
                 {"    </Match>"}});
}
Lines matchA() {
    return match("Alpha v Beta", "D1", "-150", "+250", "+400");
}

// rows holds the expected data rows from row 1 on; an empty list means only the title row is left.
struct ScanCase {
    const char* name;
    Lines body;
    std::vector<Row> rows;
};

// "Alpha v Beta" splits at " v " into the two team cells; the date and the three odds come from
// matchA's lines.
const Row RowA{"D1", "Alpha", "-150", "+250", "+400", "Beta"};

// A date or odds line seen before a match's name goes to the previous name's row, or to the title
// row when there is none, where the titles then overwrite it. A name without " v " adds no row. An
// opener with compno is cut through compno= and loses its last two characters, so a closing tag on
// the same line reads as "</Competitio" and no longer ends the competition.
const ScanCase scanCases[] = {
    {"only_the_selected_competition",
     join({{BasketOpen},
           match("X v Y", "D0", "-1", "-2", "-3"),
           {Close, SocOpen},
           matchA(),
           match("Gamma v Delta", "D2", "+100", "-120", "+300"),
           {Close, BasketOpen},
           match("Z v W", "D9", "-9", "-9", "-9"),
           {Close}}),
     {RowA, {"D2", "Gamma", "+100", "-120", "+300", "Delta"}}},
    {"tags_found_anywhere_in_the_line",
     {"xx" + SocOpen, "junk<Match>", nameLine("A v B"), "  <Bet type=\"SM\" extra>",
      "<x/><line name=\"odds2\">+7</line>", "</Match>", Close},
     {{"", "A", "", "", "+7", "B"}}},
    {"prefix_tags_count",
     {SocOpen, "    <Matches>", "     <Names>A v B</Name>", "     <Dates>D7</Date>", Close},
     {{"D7", "A", "", "", "", "B"}}},
    {"lower_case_match_not_recognised",
     join({{SocOpen, "<match>", nameLine("A v B")}, {Close}}),
     {}},
    {"lower_case_name_not_recognised", {SocOpen, "<Match>", "      <name>A v B</name>", Close}, {}},
    {"lower_case_opener_not_recognised",
     join({{R"(<competition id="SOC" sprtyp="FB" compno="1">)"}, matchA(), {Close}}),
     {}},
    {"id_must_match_in_full",
     join({{R"(<Competition id="SOCX" sprtyp="FB" compno="1">)"}, matchA(), {Close}}),
     {}},
    {"sport_type_may_go_on",
     join({{R"(<Competition id="SOC" sprtyp="FBX" compno="1">)"}, matchA(), {Close}}),
     {RowA}},
    {"opener_without_compno_closes_on_its_line",
     join({{R"(<Competition id="SOC" sprtyp="FB" name="x"></Competition>)"}, matchA()}),
     {}},
    {"opener_with_compno_loses_end_of_closing_tag",
     join({{R"(<Competition id="SOC" sprtyp="FB" compno="12" name="x"></Competition>)"},
           matchA(),
           {Close},
           match("C v D", "D2", "-1", "-1", "-1")}),
     {RowA}},
    {"competition_end_keeps_match_open",
     {SocOpen, "<Match>", Close, SocOpen, nameLine("A v B"), Close},
     {{"", "A", "", "", "", "B"}}},
    {"match_open_and_close_on_one_line",
     {SocOpen, "<Match id=\"1\"></Match>", nameLine("A v B"), Close},
     {}},
    {"bet_open_and_close_on_one_line",
     {SocOpen, "<Match>", nameLine("A v B"), "<Bet type=\"SM\"></Bet>", oddsLine("odds1", "-5"),
      "</Match>", Close},
     {{"", "A", "", "", "", "B"}}},
    {"name_without_separator_overwrites_previous_row",
     join({{SocOpen},
           matchA(),
           match("Gamma - Delta", "D2", "-110", "+200", "+300"),
           match("Eps vs Zeta", "D3", "+1", "+2", "+3"),
           {Close}}),
     {{"D3", "Alpha", "+1", "+2", "+3", "Beta"}}},
    {"name_without_separator_before_first_row_goes_to_title_row",
     join({{SocOpen}, match("Gamma - Delta", "D2", "-110", "+200", "+300"), {Close}}),
     {}},
    {"date_and_odds_before_name_go_to_previous_row",
     join({{SocOpen},
           matchA(),
           {"<Match>", dateLine("D2")},
           smBlock("-1", "-2", "-3"),
           {nameLine("C v D"), "</Match>", Close}}),
     {{"D2", "Alpha", "-1", "-2", "-3", "Beta"}, {"", "C", "", "", "", "D"}}},
    {"two_name_lines_give_two_rows",
     join({{SocOpen, "<Match>", nameLine("A v B"), nameLine("C v D"), dateLine("D2")},
           smBlock("-1", "-2", "-3"),
           {"</Match>", Close}}),
     {{"", "A", "", "", "", "B"}, {"D2", "C", "-1", "-2", "-3", "D"}}},
    {"two_separators_split_at_first",
     {SocOpen, "<Match>", nameLine("A v B v C"), Close},
     {{"", "A", "", "", "", "B v C"}}},
    {"longer_separator_team_two_starts_at_fourth_character",
     {SocOpen, "<Match>", nameLine("A  vv B"), nameLine("C vvv D"), Close},
     {{"", "A", "", "", "", "v B"}, {"", "C", "", "", "", "v D"}}},
    {"separator_at_start_gives_empty_team_one",
     {SocOpen, "<Match>", nameLine(" v B"), Close},
     {{"", "", "", "", "", "B"}}},
    {"name_and_date_on_one_line_cut_twice",
     {SocOpen, "<Match>", "      <Name>A v B<Date>XXXXXXX</Name>", Close},
     {{"XXXXXX", "A", "", "", "", "B<Date>XXXXXXX"}}},
    {"short_name_line_keeps_its_tail",
     {SocOpen, "<Match>", "      <Name>A v B", "  <Name>A v B</Name>", Close},
     {{"", "A", "", "", "", "B"}}},
    {"markup_in_names_shown_as_is",
     {SocOpen, "<Match>", nameLine("Brighton &amp; Hove v Spurs"), Close},
     {{"", "Brighton &amp; Hove", "", "", "", "Spurs"}}},
    {"odds_outside_sm_block_ignored",
     join({{SocOpen, "<Match>", nameLine("A v B"), "<Bet type=\"OU\">", oddsLine("odds1", "-7"),
            "</Bet>", oddsLine("odds2", "-8")},
           smBlock("-1", "-2", "-3"),
           {oddsLine("oddsdraw", "+9"), "</Match>"},
           smBlock("-4", "-5", "-6"),
           {Close}}),
     {{"", "A", "-1", "-2", "-3", "B"}}},
    {"missing_bet_end_takes_later_blocks",
     join({{SocOpen, "<Match>", nameLine("A v B"), "<Bet type=\"SM\">", oddsLine("odds1", "-1"),
            "<Bet type=\"OU\">", oddsLine("odds2", "+2"), "</Match>", "<Match>", nameLine("C v D"),
            "<Bet type=\"HC\">", oddsLine("oddsdraw", "+3"), "</Bet>", oddsLine("odds1", "+4"),
            "</Match>", Close}}),
     {{"", "A", "-1", "", "+2", "B"}, {"", "C", "", "+3", "", "D"}}},
    {"nul_ends_what_searches_see_but_cuts_count_it",
     {SocOpen, "<Match>", "      <Name>A v B\0 v C</Name>"s, "\0      <Name>X v Y</Name>"s,
      "<Bet type=\"SM\">", oddsLine("odds1", "-150\0+5"s), "\0"s + oddsLine("odds2", "-1"), Close},
     {{"", "A", "-150", "", "", "B\0 v C"s}}},
    {"ctrl_z_cuts_its_line",
     {SocOpen, "<Match>", "      <Name>A v B\x1a</Name>", Close},
     {{"", "A", "", "", "", "B"}}},
    {"ctrl_z_at_line_start_ends_the_file",
     join({{SocOpen}, matchA(), {"\x1a" + SocOpen}, match("C v D", "D2", "-1", "-1", "-1")}),
     {RowA}},
    {"empty_and_blank_lines_change_nothing",
     join({{SocOpen, "", "<Match>", "   ", nameLine("A v B"), "", "   "}, {Close}}),
     {{"", "A", "", "", "", "B"}}},
};

class Scanner : public testing::TestWithParam<ScanCase> {};

TEST_P(Scanner, RowsFromFeed) {
    // A fresh board in its own temporary folder for each case, so no case sees another's feed or
    // table.
    RebuildHarness h;
    h.writeFeed(feedText(GetParam().body));
    h.rebuild();
    EXPECT_EQ(h.dataRows(), GetParam().rows);
    // The titles are written at the end of every rebuild, whatever the feed held, so anything that
    // landed on row 0 is gone.
    EXPECT_EQ(h.row(0), (Row{"Date", "Team 1", "Stake", "Draw", "Stake", "Team 2"}));
    // One fixed title row once there is a data row; with none the table shrinks to a single row,
    // and a one-row grid keeps no fixed row.
    EXPECT_EQ(h.grid().fixedRows(), GetParam().rows.empty() ? 0 : 1);
    // A rebuild that runs to the end must have closed the feed file.
    EXPECT_FALSE(h.oddsXmlOpen());
}

// The case name becomes the test name, so each must be unique and made only of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(EdgeCases, Scanner, testing::ValuesIn(scanCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
