// The rebuild's shortcuts (the line reader's fast path, plain text found without the engine,
// lines outside the competition checked for the opener only) must give exactly what the
// straightforward rebuild gives, on realistic feeds and on hostile bytes.
#include "feed_generator.h"
#include "odds/sports.h"
#include "plain_rebuild.h"
#include "platform/errors.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <random>
#include <span>
#include <string>
#include <vector>

using test_support::TempDir;

namespace {

// Both formats are tried for every sport, so a shortcut that holds under only one format still
// shows up as a mismatch.
const OddsFormat Formats[] = {OddsFormat::American, OddsFormat::Decimals};

// What a rebuild leaves behind: the grid's shape and cells, the caption, and its error.
struct Outcome {
    // Holds the grid's rowCount, fixedRows, row, col and topRow, in that order, as outcome fills
    // them.
    std::vector<int> shape;
    std::vector<std::string> cells;
    std::string caption;
    // Empty when the rebuild finished; otherwise the text of the ConvertError it threw. Any other
    // exception type passes through and fails the test.
    std::string error;

    // The defaulted comparison lets ASSERT_EQ compare every field at once.
    bool operator==(const Outcome&) const = default;
};

// Runs one rebuild on a fresh engine and grid and records what it left. Both sides call the
// rebuild itself rather than go through an odds board, whose grid carries over between rebuilds.
template <typename Rebuild> Outcome outcome(Rebuild rebuild) {
    // A fresh engine, grid and caption for each side, so neither rebuild can reuse what the other
    // set up.
    PatternEngine patterns;
    // Both sides build the grid with the same arguments, so any difference comes from the rebuild
    // alone.
    StringGrid grid{6, 3, 1};
    StampCaption caption;
    Outcome result;
    // Only ConvertError is caught, and the caption and grid are still read afterwards, so a
    // rebuild that fails part-way must leave the same partial state on both sides.
    try {
        rebuild(patterns, grid, caption);
    } catch (const ConvertError& error) {
        result.error = error.what();
    }
    result.caption = caption.text();
    result.shape = {grid.rowCount(), grid.fixedRows(), grid.row(), grid.col(), grid.topRow()};
    // Rows past the count keep their texts, so those count too.
    for (int row = 0; row <= grid.rowCount() + 1; ++row)
        for (int col = 0; col < grid.colCount(); ++col)
            result.cells.emplace_back(grid.cell(col, row));
    return result;
}

// Writes the bytes to one temporary file. For every sport in sportsToTry and each format, it
// compares the real rebuild reading that file with plainRebuild fed the same bytes in memory.
// ASSERT_EQ returns from this helper at the first mismatch, so later sports and formats are
// skipped for that input.
void expectSameRebuilds(const std::string& bytes, const std::string& what,
                        std::span<const Sport> sportsToTry = sports()) {
    TempDir dir;
    const std::string path = dir.write("odds.xml", bytes);
    for (const Sport& sport : sportsToTry) {
        for (const OddsFormat format : Formats) {
            const auto real =
                outcome([&](PatternEngine& patterns, StringGrid& grid, StampCaption& caption) {
                    // The real side opens the file by path, so its bytes pass through the line
                    // reader and its buffer.
                    TextFile file;
                    file.setPath(path);
                    rebuildOddsTable({patterns, file, sport, format, ',', grid, caption});
                });
            const auto plain =
                outcome([&](PatternEngine& patterns, StringGrid& grid, StampCaption& caption) {
                    TextFile unused;
                    // plainRebuild takes the bytes directly; its TextFile is never given a path
                    // and only fills the argument the real rebuild reads from.
                    plainRebuild(bytes, {patterns, unused, sport, format, ',', grid, caption});
                });
            // The message names the case, the sport's word and the format, so a failure can be
            // rerun on its own.
            ASSERT_EQ(real, plain) << what << ", " << sport.word
                                   << (format == OddsFormat::American ? " American" : " Decimals");
        }
    }
}

// Nine feeds: three seeds, each at 2,000, 40,000 and 300,000 bytes, all given the same stamp text.
TEST(FastScanEquivalence, GeneratedFeedsOfSeveralSeedsAndSizes) {
    // 300,000 bytes cross the line reader's buffer boundary.
    for (const std::uint32_t seed : {1u, 2u, 3u})
        for (const std::uint64_t bytes : {2'000u, 40'000u, 300'000u})
            expectSameRebuilds(generateFeed({bytes, seed, "12-12-2026 21:30:05 GMT"}),
                               "seed " + std::to_string(seed) + ", " + std::to_string(bytes) +
                                   " bytes");
}

TEST(FastScanEquivalence, GeneratedFeedsWithHostileBytesSprinkledIn) {
    // One feed is generated once, then copied and sprinkled anew for each of six seeds.
    const std::string feed = generateFeed({300'000, 5, "12-12-2026 21:30:05 GMT"});
    // Fragments that break or end lines, end the file, or open and close competitions, matches and
    // bets out of place.
    const std::string inserts[] = {std::string(1, '\0'),
                                   "\x1a",
                                   "\r",
                                   "\n",
                                   "\r\n",
                                   "</Competition>",
                                   "<Match",
                                   "</Bet>",
                                   "<Competition id=\"SOC\" sprtyp=\"FB\" compno=\"7\">",
                                   "<Bet type=\"SM\"",
                                   "      <Name>P v Q</Name>"};
    for (std::uint32_t seed = 1; seed <= 6; ++seed) {
        // A fixed seed per pass makes each sprinkled feed reproducible when it fails.
        std::mt19937 random{seed};
        std::string bytes = feed;
        for (int n = 0; n < 300; ++n) {
            // Positions are drawn from the current size, so later inserts can land inside earlier
            // ones.
            size_t at = random() % bytes.size();
            const std::string& insert = inserts[random() % std::size(inserts)];
            // A Ctrl-Z at the start of a line ends the file; keep most of the feed in play.
            if (insert == "\x1a" && bytes[at - 1] == '\n')
                ++at;
            bytes.insert(at, insert);
        }
        expectSameRebuilds(bytes, "sprinkle seed " + std::to_string(seed));
    }
}

// The line reader fills a 256 KiB buffer: a lone CR, a Ctrl-Z or an opener split across its
// end must count as anywhere else.
TEST(FastScanEquivalence, HostileBytesAtTheReadBufferBoundary) {
    const std::string opener = "<Competition id=\"SOC\" sprtyp=\"FB\" compno=\"3\">";
    const std::string match = "<Match>\r\n      <Name>A v B</Name>\r\n<Bet type=\"SM\">\r\n"
                              "<line name=\"odds1\">+5</line>\r\n</Bet>\r\n</Match>\r\n";
    // The pieces are a lone CR inside the tag name, a Ctrl-Z right before the opener or one byte
    // in, a CR before it, and the bare opener as a control.
    const std::string pieces[] = {"<Compe\rtition id=\"SOC\" sprtyp=\"FB\">", "\x1a" + opener,
                                  "x\x1a" + opener, "\r" + opener, opener};
    // Must equal the line reader's buffer size for the pieces to straddle it.
    constexpr size_t Boundary = 256 * 1024;
    for (const std::string& piece : pieces) {
        for (size_t before = 0; before < 8; ++before) {
            std::string bytes = "<?xml?>\r\n<!--12-12-2026 21:30:05 GMT-->\r\n";
            // The filler stops between 40 and 18 bytes short of the boundary, since each line is
            // 23 bytes. This leaves at least 8 spaces to pad even when before is 7.
            while (bytes.size() < Boundary - 40)
                bytes += "<Other>filler</Other>\r\n";
            // Pads so that the piece starts at Boundary - before - 3. For before 0 the buffer ends
            // after the piece's third byte, and for before 7 after its tenth, so the split moves
            // across each piece's CR, Ctrl-Z or opening letters.
            bytes.append(Boundary - bytes.size() - before - 3, ' ');
            // A CRLF, one match and a close follow, so an opener that is read whole has a match to
            // rebuild.
            bytes += piece + "\r\n" + match + "</Competition>\r\n";
            expectSameRebuilds(bytes, "piece ending " + std::to_string(before) + " before");
        }
    }
}

// Holds std::string rather than const char*, since several cases contain NUL bytes at which a C
// string would end.
struct HostileCase {
    const char* name;
    std::string bytes;
};

// The XML line, then a comment line with the same stamp text the generated feeds get.
const std::string Head = "<?xml?>\r\n<!--12-12-2026 21:30:05 GMT-->\r\n";
const std::string Open = "<Competition id=\"SOC\" sprtyp=\"FB\" compno=\"12\">";
// A whole match with a name, a date and one SM bet of three odds lines, placed after the opener in
// most cases.
const std::string Match =
    "<Match>\r\n      <Name>Alpha v Beta</Name>\r\n      <Date>1/2/2026 10:00</Date>\r\n"
    "<Bet type=\"SM\">\r\n<line name=\"odds1\">+120</line>\r\n"
    "<line name=\"oddsdraw\">-110</line>\r\n"
    "<line name=\"odds2\">+300</line>\r\n</Bet>\r\n</Match>\r\n";

using namespace std::string_literals;

// Each case aims at one thing a shortcut may read differently: NULs, Ctrl-Z, lone or doubled CRs,
// several tags on a line, tag-name prefixes, and files cut short or empty. The s suffix keeps
// literals holding NUL at full length. Literals are split after \0 and \x1a where digits or hex
// letters follow, so that 20, C or 2026 stay text and do not join the escape.
const HostileCase HostileCases[] = {
    {"plain", Head + Open + "\r\n" + Match + "</Competition>\r\n"},
    {"nul_before_opener", Head + "\0"s + Open + "\r\n" + Match},
    {"nul_inside_opener", Head + "<Competition id=\"SOC\"\0 sprtyp=\"FB\">\r\n"s + Match},
    {"nul_after_opener", Head + Open + "\0</Competition>\r\n"s + Match},
    {"nul_before_close", Head + Open + "\r\n" + Match + "\0</Competition>\r\n"s + Match},
    {"nul_in_odds_line", Head + Open +
                             "\r\n<Match>\r\n      <Name>A v B</Name>\r\n<Bet type=\"SM\">\r\n"
                             "<line name=\"odds1\">+1\0"
                             "20</line>\r\n\0<line name=\"odds2\">+5\r\n"s},
    {"nul_in_name",
     Head + Open + "\r\n<Match>\r\n      <Name>A\0 v B</Name>\r\n      <Name>C v\0 D</Name>\r\n"s},
    {"ctrl_z_cuts_line", Head + Open + "\r\n<Match>\x1a</Match>\r\n" + Match},
    {"ctrl_z_before_opener", Head + "\x1a" + Open + "\r\n" + Match},
    // The file ends at a Ctrl-Z that starts a line, even one far before the opener's.
    {"ctrl_z_starting_a_line_before_the_openers_line",
     Head + "<!-- -->\r\n\x1a" + std::string(100, 'z') + "\r\n<!-- -->\r\n" + Open + "\r\n" +
         Match},
    {"ctrl_z_inside_opener", Head +
                                 "  <Competition id=\"SO\x1a"
                                 "C\" sprtyp=\"FB\">\r\n" +
                                 Match},
    {"ctrl_z_ends_file", Head + Open + "\r\n" + Match + "\x1a" + Match},
    {"ctrl_z_in_stamp", "<?xml?>\r\n<!--12-12-\x1a"
                        "2026 21:30:05 GMT-->\r\n" +
                            Open + "\r\n" + Match},
    {"lone_cr_dropped_inside_opener",
     Head + "<Compe\rtition id=\"SOC\" sprtyp=\"FB\">\r\n" + Match},
    {"lone_cr_in_close", Head + Open + "\r\n" + Match + "</Compet\rition>\r\n" + Match},
    {"tags_split_by_cr", Head + Open +
                             "\r\n<Mat\rch>\r\n      <Na\rme>A v B</Name>\r\n<Bet type=\"S\rM\">"
                             "\r\n<line name=\"odd\rs1\">+5</line>\r\n"},
    {"cr_cr_lf", Head + Open + "\r\r\n" + Match + "\r\r\r\n"},
    {"lf_only",
     "<?xml?>\n<!--12-12-2026 21:30:05 GMT-->\n" + Open + "\n<Match>\n      <Name>A v B</Name>\n"},
    {"several_tags_on_a_line",
     Head + Open +
         "<Match>      <Name>A v B</Name>      <Date>D</Date><Bet type=\"SM\">"
         "<line name=\"odds1\">+1</line></Bet></Match></Competition>\r\n" +
         Match},
    {"opener_and_close_on_a_line", Head + Open + "</Competition>\r\n" + Match},
    {"opener_without_number_and_close", Head +
                                            "<Competition id=\"SOC\" sprtyp=\"FB\"></Competition>"
                                            "\r\n" +
                                            Match},
    {"close_before_opener_on_a_line", Head + "</Competition>" + Open + "\r\n" + Match},
    {"prefix_tags",
     Head + Open + "\r\n<Matches>\r\n      <Names>A v B</Names>\r\n      <Dates>D1</Dates>\r\n"},
    {"other_sport_type_prefix", Head + "<Competition id=\"SOC\" sprtyp=\"FBX\">\r\n" + Match},
    {"blank_lines", Head + "\r\n\r\n" + Open + "\r\n\r\n   \r\n" + Match},
    {"no_line_end_at_end", Head + Open + "\r\n<Match>\r\n      <Name>A v B</Name>"},
    {"empty_file", ""},
    {"stamp_only", "x\r\n<!--1-->"},
    {"odds_before_bet_and_decimals_error",
     Head + Open +
         "\r\n<Match>\r\n      <Name>A v B</Name>\r\n<Bet type=\"SM\">\r\n"
         "<line name=\"odds1\">+x</line>\r\n"},
};

// A case of megabytes, built when it runs: gtest copies the parameters of every case in each
// test's own process.
struct BuiltCase {
    // Used in the test name and in the failure message.
    const char* name;
    // A plain function pointer: the captureless lambdas in the tables convert to it, and the bytes
    // are built only when the test calls it.
    std::string (*bytes)();
};

// Lines past the 256 KiB read buffer: their texts are kept in the line's own bytes rather than
// copied, which must read the same, also after the file is closed.
const std::string Huge(600 * 1024, 'h');
// 300 KiB of c, a lone CR, the 600 KiB block and another CR, which gives lone CRs on both sides of
// a read boundary within one line.
const std::string HugeWithCrs = std::string(300 * 1024, 'c') + "\r" + Huge + "\r";
// A match opener alone, so the huge Name or Date line that follows sits inside a match.
const std::string MatchHead = "<Match>\r\n";
// Each builder puts a line longer than the read buffer where its text is kept: team names, dates
// or the stamp, or a line cut short by a Ctrl-Z or the file's end.
const BuiltCase HugeLineCases[] = {
    {"huge_teams",
     [] {
         return Head + Open + "\r\n" + MatchHead + "      <Name>" + Huge + " v " + Huge +
                "</Name>\r\n" + Match + "</Competition>\r\n";
     }},
    {"huge_first_team_small_second",
     [] {
         // The Name line ends with a bare LF instead of CRLF.
         return Head + Open + "\r\n" + MatchHead + "      <Name>" + Huge + " v B</Name>\n" + Match;
     }},
    {"huge_team_with_lone_crs",
     [] {
         return Head + Open + "\r\n" + MatchHead + "      <Name>A v " + HugeWithCrs +
                "</Name>\r\n" + Match;
     }},
    {"huge_name_without_separator",
     [] {
         return Head + Open + "\r\n" + MatchHead + "      <Name>" + Huge + "</Name>\r\n" + Match;
     }},
    {"huge_dates_overwrite_each_other",
     [] {
         // Two Date lines in one match, the second one byte longer, so the later held text
         // replaces the earlier one.
         return Head + Open + "\r\n" + MatchHead + "      <Name>A v B</Name>\r\n      <Date>" +
                Huge + "</Date>\r\n      <Date>" + Huge + "x</Date>\r\n";
     }},
    {"name_and_date_on_one_huge_line",
     [] {
         // Name, Date and the start of a bet share one line of over 1.2 MB.
         return Head + Open + "\r\n" + MatchHead + "      <Name>" + Huge +
                " v B</Name>      <Date>" + Huge +
                "</Date><Bet type=\"SM\"><line name=\"odds1\">+1</line>\r\n" + Match;
     }},
    {"ctrl_z_cuts_huge_name",
     [] {
         // The Ctrl-Z lies more than 600 KiB into the line, so the cut happens in a later read
         // than the line's start.
         return Head + Open + "\r\n" + MatchHead + "      <Name>A v " + Huge +
                "\x1a tail</Name>\r\n" + Match;
     }},
    {"huge_name_at_file_end",
     [] { return Head + Open + "\r\n" + MatchHead + "      <Name>A v " + Huge; }},
    {"huge_stamp",
     [] {
         return "<?xml?>\r\n<!--12-12-2026 21:30:05 " + Huge + "-->\r\n" + Open + "\r\n" + Match;
     }},
    {"huge_stamp_with_lone_crs",
     [] {
         // A lone CR sits among the stamp's first bytes, and the stamp's line ends in a bare LF.
         return "<?xml?>\r\n<!--12-1\r2-2026 21:30:05 " + HugeWithCrs + "-->\n" + Open + "\r\n" +
                Match;
     }},
    {"huge_stamp_of_crs_only",
     [] { return "<?xml?>\r\n" + std::string(300 * 1024, '\r') + "\r\n" + Match; }},
    {"huge_stamp_cut_by_ctrl_z",
     [] { return "<?xml?>\r\n<!--12-12-2026 " + Huge + "\x1a-->\r\n" + Open + "\r\n" + Match; }},
};

// Outside the competition a line past the read buffer is searched for the opener as it streams
// by; the opener may lie anywhere in it, also across two reads, behind CRs, NULs or a Ctrl-Z.
const std::string LongBefore(256 * 1024 - Head.size() - 20, 'o');
// Longer than a whole read buffer, so a line holding it never fits in one read.
const std::string LongAfter(300 * 1024, 'o');
// The opener with a lone CR inside its tag name, as in lone_cr_dropped_inside_opener, here placed
// to straddle two reads.
const std::string OpenerWithCr = "<Compe\rtition id=\"SOC\" sprtyp=\"FB\" compno=\"5\">";
// LongBefore ends at file byte 256 KiB - 20, so an opener placed right after it starts 20 bytes
// before the first read ends and runs into the second.
const BuiltCase LongOutsideCases[] = {
    {"long_line_before_the_competition",
     [] { return Head + LongAfter + "\r\n" + Open + "\r\n" + Match; }},
    {"long_lines_of_nul_around_it",
     [] {
         // Two competitions, each behind a 600 KiB line of NULs, so the outside search must start
         // again after the first one closes.
         return Head + std::string(600 * 1024, '\0') + "\r\n" + Open + "\r\n" + Match +
                "</Competition>\r\n" + std::string(600 * 1024, '\0') + "\r\n" + Open + "\r\n" +
                Match;
     }},
    {"opener_at_the_end_of_a_long_line", [] { return Head + LongAfter + Open + "\r\n" + Match; }},
    {"opener_across_two_reads",
     [] { return Head + LongBefore + Open + LongAfter + "\r\n" + Match; }},
    {"opener_split_by_cr_across_two_reads",
     [] { return Head + LongBefore + OpenerWithCr + LongAfter + "\r\n" + Match; }},
    {"opener_after_crs_in_a_long_line",
     [] { return Head + HugeWithCrs + Open + "\r\n" + Match + "</Competition>\r\n"; }},
    {"opener_behind_a_nul_in_a_long_line",
     [] { return Head + LongAfter + "\0"s + Open + LongAfter + "\r\n" + Match; }},
    {"opener_behind_a_ctrl_z_in_a_long_line",
     [] { return Head + LongAfter + "\x1a" + Open + "\r\n" + Open + "\r\n" + Match; }},
    {"long_line_holding_the_opener_and_a_match",
     [] { return Head + Open + "<Match>      <Name>A v B</Name>" + LongAfter + "\r\n" + Match; }},
    {"long_line_ending_the_file_unended", [] { return Head + LongAfter + "\r"; }},
    {"ctrl_z_starts_a_long_line",
     [] { return Head + "x\r\n\x1a" + LongAfter + "\r\n" + Open + "\r\n" + Match; }},
    {"long_line_after_the_competition_closed",
     [] {
         // The long line comes after the close, so it is scanned outside the competition again,
         // ahead of a trailing match with no opener of its own.
         return Head + Open + "\r\n" + Match + "</Competition>\r\n" + LongAfter + "\r\n" + Match;
     }},
    // A line read again starts where that line starts, also after a line held whole, and not
    // where an opener that a NUL hides would show.
    {"line_read_again_after_a_held_line",
     [] {
         // A Name line over 600 KiB inside the first competition, then after the close a NUL and a
         // 1 MiB line ending in an opener, then another opener behind a 300 KiB line.
         return Head + Open + "\r\n" + MatchHead + "      <Name>A v " + Huge + "</Name>\r\n" +
                Match + "</Competition>\r\n" + "\0"s + std::string(1024 * 1024, 'o') + Open +
                "\r\n" + Match + LongAfter + Open + "\r\n" + Match;
     }},
    {"long_first_line",
     [] { return LongAfter + "\r\n<!--12-12-2026 21:30:05 GMT-->\r\n" + Open + "\r\n" + Match; }},
};

class FastScanLongLinesOutside : public ::testing::TestWithParam<BuiltCase> {};

// bytes() runs inside the test, so the megabytes exist only while that case runs.
TEST_P(FastScanLongLinesOutside, GiveWhatThePlainRebuildGives) {
    expectSameRebuilds(GetParam().bytes(), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Cases, FastScanLongLinesOutside, ::testing::ValuesIn(LongOutsideCases),
                         [](const auto& info) { return std::string(info.param.name); });

class FastScanHugeLines : public ::testing::TestWithParam<BuiltCase> {};

TEST_P(FastScanHugeLines, GiveWhatThePlainRebuildGives) {
    expectSameRebuilds(GetParam().bytes(), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Cases, FastScanHugeLines, ::testing::ValuesIn(HugeLineCases),
                         [](const auto& info) { return std::string(info.param.name); });

class FastScanHostile : public ::testing::TestWithParam<HostileCase> {};

TEST_P(FastScanHostile, GivesWhatThePlainRebuildGives) {
    expectSameRebuilds(GetParam().bytes, GetParam().name);
}

// Codes that the rebuild cannot search as plain text, because pattern syntax in them means
// something to the engine. Each word says what its codes hold.
const Sport PatternCodes[] = {
    {"", "dot_matches_any_letter", "S.C", "FB"},
    {"", "plus_repeats", "SO+C", "F+B"},
    {"", "class_of_letters", "S[OX]C", "F[AB]"},
    {"", "escaped_letter", "\\x53OC", "FB"},
    {"", "digit_class_matching_nothing", "S\\dC", "FB"},
    {"", "star_after_letter", "SOCX*", "FB*"},
    {"", "empty_codes", "", ""},
};

// Each hostile case and one generated feed are rerun under sports whose codes hold pattern syntax,
// empty codes included, so the path that cannot search plainly is compared as well.
TEST(FastScanEquivalence, CodesWithPatternSyntaxGiveWhatThePlainRebuildGives) {
    for (const HostileCase& hostile : HostileCases)
        expectSameRebuilds(hostile.bytes, hostile.name, PatternCodes);
    // Seed 4 gives a feed unlike those of the first test, which use seeds 1 to 3.
    expectSameRebuilds(generateFeed({40'000, 4, "12-12-2026 21:30:05 GMT"}), "generated feed",
                       PatternCodes);
}

// The hostile table also runs as its own suite under the default sports().
INSTANTIATE_TEST_SUITE_P(Cases, FastScanHostile, ::testing::ValuesIn(HostileCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
