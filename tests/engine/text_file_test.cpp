/*
 * Checks TextFile's reading and writing of lines against files written byte for byte into a
 * TempDir. Parameter tables give raw bytes and the lines expected under the rules for LF, CR LF,
 * lone CR, Ctrl-Z and NUL. Further tables place those bytes on the edges of the read buffer, hand
 * over long lines with takeLongLine and pass them over with skipLinesWithout. The fault tests make
 * one system call fail through sys_io::ScopedFault and check the FileError code and message. Every
 * test calls setPath before openForReading or openForWriting, and only then reads or writes.
 */
#include "platform/errors.h"
#include "platform/sys_io.h"
#include "platform/text_file.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <deque>
#include <string>
#include <vector>

using test_support::TempDir;

using namespace std::string_literals;

namespace {

// 256 KiB, which is 262144 bytes, the size the boundary cases take as TextFile's read buffer; X
// and Y below are sized from it.
constexpr size_t ReadBuffer = 256 * 1024;
// ASCII 26 (0x1A), the byte the cases use to cut a line or end the file.
constexpr char CtrlZ = 26;

// Each line is copied into a std::string before the next read. eof() turns true only after the
// last line, unterminated or not, has been returned, so an empty file gives no lines.
std::vector<std::string> readAll(TextFile& file) {
    std::vector<std::string> lines;
    while (!file.eof())
        lines.emplace_back(file.readLine());
    return lines;
}

std::vector<std::string> readAll(const std::string& path) {
    TextFile file;
    file.setPath(path);
    file.openForReading();
    return readAll(file);
}

// One read case: its name becomes the test's suffix, with the raw file bytes and the lines
// expected from them.
struct LineCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
};

// By these cases, LF or CR LF ends a line, and a CR not followed by LF is dropped, so "a\rb\r\n"
// reads as "ab". A Ctrl-Z drops the rest of its line, and at a line's start it ends the file. NUL
// and bytes from 0x80 up are kept. The last case uses the s suffix so the string is not cut at its
// first NUL.
const LineCase lineCases[] = {
    {"lf", "a\nbc\n", {"a", "bc"}},
    {"cr_lf", "a\r\nbc\r\n", {"a", "bc"}},
    {"last_line_without_terminator", "a\r\nbc", {"a", "bc"}},
    {"empty_file", "", {}},
    {"empty_lines", "\n\r\n\n", {"", "", ""}},
    {"lone_cr_dropped_inside", "a\rb\r\n", {"ab"}},
    {"lone_cr_dropped_at_end_of_file", "ab\r", {"ab"}},
    {"cr_cr_lf", "ab\r\r\ncd\n", {"ab", "cd"}},
    {"cr_does_not_end_a_line", "a\rb\rc\n", {"abc"}},
    {"ctrl_z_cuts_its_line",
     "ab\x1a"
     "cd\nef\n",
     {"ab", "ef"}},
    {"ctrl_z_at_line_start_ends_file",
     "ab\n\x1a"
     "cd\nef\n",
     {"ab"}},
    {"ctrl_z_first_byte",
     "\x1a"
     "ab\n",
     {}},
    {"ctrl_z_in_last_line", "ab\ncd\x1a", {"ab", "cd"}},
    {"nul_and_high_bytes_kept", "a\0b\x80\xff\xe9\n\0\n"s, {"a\0b\x80\xff\xe9"s, "\0"s}},
};

class TextFileLines : public testing::TestWithParam<LineCase> {};

TEST_P(TextFileLines, ReadAsLines) {
    TempDir dir;
    EXPECT_EQ(readAll(dir.write("f", GetParam().bytes)), GetParam().lines);
}

// The name lambda gives each instance its case name, e.g. Rule/TextFileLines.ReadAsLines/cr_lf.
INSTANTIATE_TEST_SUITE_P(Rule, TextFileLines, testing::ValuesIn(lineCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Lines placed so that terminators, CRs and Ctrl-Z fall on the read buffer's edges.
struct BoundaryLines {
    std::string bytes;
    std::vector<std::string> lines;
};

// The megabytes of a case are built when it runs: gtest copies the parameters of every case in
// each test's own process.
struct BoundaryCase {
    const char* name;
    // Called in the test body to build the bytes and the expected lines.
    BoundaryLines (*build)();
};

// X is one byte short of a buffer, so the byte after it is the last in the first read: in X +
// "\r\n" the CR sits at offset 262143 and the LF opens the second read.
const std::string X(ReadBuffer - 1, 'x');
const std::string Y(ReadBuffer, 'y');
// 3 × 262144 + 17 = 786449 bytes, longer than three buffers and not a multiple of one.
const std::string Huge(3 * ReadBuffer + 17, 'h');

const BoundaryCase boundaryCases[] = {
    {"cr_last_in_buffer_lf_first_in_next",
     [] {
         // The CR ending one read and the LF starting the next must make one terminator, not an
         // empty line.
         return BoundaryLines{X + "\r\nnext\r\n", {X, "next"}};
     }},
    {"lf_last_in_buffer",
     [] {
         return BoundaryLines{X + "\nnext\n", {X, "next"}};
     }},
    {"line_longer_than_buffers",
     [] {
         return BoundaryLines{"a\r\n" + Huge + "\r\nb\r\n", {"a", Huge, "b"}};
     }},
    {"lone_cr_across_boundary",
     [] {
         // A lone CR as the buffer's last byte is dropped, and 'z' joins X on the same line.
         return BoundaryLines{X + "\rz\n", {X + "z"}};
     }},
    {"ctrl_z_mid_line_after_boundary",
     [] {
         // Y fills the first read exactly, so the Ctrl-Z is the first byte of the second read but
         // falls mid-line: "junk" is dropped and "next" still reads.
         return BoundaryLines{Y + CtrlZ + "junk\nnext\n", {Y, "next"}};
     }},
    {"ctrl_z_at_line_start_after_boundary",
     [] {
         // Here the Ctrl-Z starts a line, so the file ends after X.
         return BoundaryLines{X + "\n" + CtrlZ + "junk\n", {X}};
     }},
    {"line_ending_at_file_end_on_boundary",
     [] {
         // A file of exactly one buffer with no terminator still gives its single line.
         return BoundaryLines{Y, {Y}};
     }},
    {"long_line_with_lone_crs",
     [] {
         // The lone CR between the two Huge runs is dropped, and "\r\r\n" counts as one
         // terminator.
         return BoundaryLines{Huge + "\r" + Huge + "\r\r\n" + "b\n", {Huge + Huge, "b"}};
     }},
    {"ctrl_z_in_long_line_rest_spans_buffers",
     [] {
         return BoundaryLines{X + "\n" + Huge + CtrlZ + Huge + "\nnext\n", {X, Huge, "next"}};
     }},
    {"long_line_unterminated_at_file_end",
     [] {
         return BoundaryLines{"a\n" + Huge, {"a", Huge}};
     }},
    {"long_lines_in_a_row",
     [] {
         return BoundaryLines{Huge + "\n" + Y + "\r\n" + Huge + "\n", {Huge, Y, Huge}};
     }},
};

class TextFileBuffers : public testing::TestWithParam<BoundaryCase> {};

TEST_P(TextFileBuffers, LinesSurviveBufferEdges) {
    // Built here rather than stored in the parameter.
    const BoundaryLines expected = GetParam().build();
    TempDir dir;
    const auto lines = readAll(dir.write("f", expected.bytes));
    // Sizes are asserted first so the loop indexes both vectors in range; EXPECT_TRUE on == prints
    // only the line number, not megabytes of text.
    ASSERT_EQ(lines.size(), expected.lines.size());
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_TRUE(lines[i] == expected.lines[i]) << "line " << i + 1;
}

// A line that ran past the buffer can be taken away with its bytes: it stays readable while
// the file reads on, and the lines after it read as they would have. A line that fitted the
// buffer, the ones after a long line included, is never handed over.
TEST_P(TextFileBuffers, LongLinesTakenAwayOutliveTheReadsAfterThem) {
    // Lines of ReadBuffer bytes or more must be handed over and lines under half of it must not,
    // while lengths in between may go either way. A handed-over line's view is kept as is, and any
    // other line is copied.
    const BoundaryLines expected = GetParam().build();
    TempDir dir;
    TextFile file;
    file.setPath(dir.write("f", expected.bytes));
    file.openForReading();
    std::vector<GrowingBuffer<char>> taken;
    std::vector<std::string_view> lines;
    // emplace_back on a deque leaves existing strings where they are, so the views pushed into
    // lines stay valid.
    std::deque<std::string> copies; // keeps its strings in place as it grows
    while (!file.eof()) {
        const std::string_view line = file.readLine();
        GrowingBuffer<char> bytes = file.takeLongLine();
        if (line.size() >= ReadBuffer) {
            EXPECT_NE(bytes.size(), 0u) << "line " << lines.size() + 1;
        } else if (line.size() < ReadBuffer / 2) {
            EXPECT_EQ(bytes.size(), 0u) << "line " << lines.size() + 1;
        }
        if (bytes.size() != 0) {
            taken.push_back(std::move(bytes));
            // The view is kept unchanged, so the comparison after close checks that the bytes
            // moved into taken are still where it points.
            lines.push_back(line);
        } else {
            lines.push_back(copies.emplace_back(line));
        }
    }
    // Closed before comparing, so taken lines and copies must outlive the file.
    file.close();
    ASSERT_EQ(lines.size(), expected.lines.size());
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_TRUE(lines[i] == expected.lines[i]) << "line " << i + 1;
}

// Only the line just read is handed over, not one that a long line left in the grown buffer.
TEST(TextFile, LineReadAfterALongOneIsNotHandedOver) {
    TempDir dir;
    TextFile file;
    file.setPath(dir.write("f", std::string(ReadBuffer + 5, 'h') + "\nshort\n"));
    file.openForReading();
    // The ReadBuffer + 5 byte line grows the buffer. "short" is read next, and takeLongLine must
    // then give nothing.
    EXPECT_EQ(file.readLine().size(), ReadBuffer + 5);
    EXPECT_EQ(file.readLine(), "short");
    EXPECT_EQ(file.takeLongLine().size(), 0u);
}

// A line past the buffer is passed over as it streams by when it cannot hold the text, and
// read whole when it might. What readLine gives after the skip tells which: the long line, or
// the line after it, which holds the text.
struct LongLineSkipCase {
    const char* name;
    // bytes builds the file, and next gives the line readLine must return after skipLinesWithout.
    std::string (*bytes)();
    std::string (*next)();
};

// 2 × 262144 + 100 = 524388 bytes, more than two reads.
const std::string Long(2 * ReadBuffer + 100, 'o');
const std::string Find = "<Find me>";
// Holds Find, so the skip stops at this line when it follows a long line that was passed over.
const std::string After = Find + " after";

// Text after a NUL or a Ctrl-Z in the long line does not stop the skip. In the "across two reads"
// cases, Find's 9 bytes split 4 and 5, then 1 and 8, then 8 and 1: ReadBuffer − 9 + 1 'o's leave
// only '>' for the second read. A lone CR inside Find is dropped, so the match crosses it. At the
// end of the file, or after a Ctrl-Z starting a line, readLine gives "".
const LongLineSkipCase longLineSkipCases[] = {
    {"without_the_text", [] { return "a\n" + Long + "\r\n" + After + "\n"; }, [] { return After; }},
    {"text_behind_a_nul", [] { return Long + "\0"s + Find + Long + "\n" + After + "\n"; },
     [] { return After; }},
    {"text_behind_a_ctrl_z", [] { return Long + "\x1a" + Find + "\n" + After + "\n"; },
     [] { return After; }},
    {"without_the_text_at_the_end_of_the_file", [] { return "a\n" + Long; }, [] { return ""s; }},
    {"text_at_the_end", [] { return Long + Find + "\n" + After + "\n"; },
     [] { return Long + Find; }},
    {"text_across_two_reads", [] { return std::string(ReadBuffer - 4, 'o') + Find + Long + "\n"; },
     [] { return std::string(ReadBuffer - 4, 'o') + Find + Long; }},
    // The text straddles two reads with one byte on either side.
    {"text_across_two_reads_after_its_first_byte",
     [] { return std::string(ReadBuffer - 1, 'o') + Find + Long + "\n"; },
     [] { return std::string(ReadBuffer - 1, 'o') + Find + Long; }},
    {"text_across_two_reads_before_its_last_byte",
     [] { return std::string(ReadBuffer - Find.size() + 1, 'o') + Find + Long + "\n"; },
     [] { return std::string(ReadBuffer - Find.size() + 1, 'o') + Find + Long; }},
    {"text_split_by_a_cr", [] { return Long + "<Find\r me>\n"; }, [] { return Long + Find; }},
    {"ctrl_z_starting_the_long_line", [] { return "a\n\x1a" + Long + "\n" + After + "\n"; },
     [] { return ""s; }},
};

class TextFileSkips : public testing::TestWithParam<LongLineSkipCase> {};

TEST_P(TextFileSkips, LongLinesPassedOverOnlyWhenTheyCannotHoldTheText) {
    TempDir dir;
    TextFile file;
    file.setPath(dir.write("f", GetParam().bytes()));
    file.openForReading();
    file.skipLinesWithout(PlainTextFinder{Find});
    // Compared with == so a failure does not print half-megabyte strings.
    EXPECT_TRUE(file.readLine() == GetParam().next());
}

INSTANTIATE_TEST_SUITE_P(Rule, TextFileSkips, testing::ValuesIn(longLineSkipCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Each long line that may hold the text is read again from its own first byte, also after
// another was.
TEST(TextFileSkips, EveryLongLineWithTheTextIsReadWhole) {
    TempDir dir;
    TextFile file;
    const std::string line = Find + Long;
    // Lines: "a", Find + Long, Long, then Find + Long again, ended by CR LF.
    file.setPath(dir.write("f", "a\n" + line + "\n" + Long + "\n" + line + "\r\n"));
    file.openForReading();
    const PlainTextFinder find{Find};
    for (int round = 0; round < 2; ++round) {
        // Each skip stops at the next line holding Find, which readLine must give whole from its
        // first byte. The skip after the second match passes the bare Long and reaches the end.
        file.skipLinesWithout(find);
        EXPECT_TRUE(file.readLine() == line) << "line " << round;
    }
    file.skipLinesWithout(find);
    EXPECT_TRUE(file.eof());
}

INSTANTIATE_TEST_SUITE_P(Rule, TextFileBuffers, testing::ValuesIn(boundaryCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TextFile, ReadingAtEndGivesEmptyLinesWithoutError) {
    TempDir dir;
    TextFile file;
    file.setPath(dir.write("f", "only\n"));
    file.openForReading();
    EXPECT_EQ(file.readLine(), "only");
    EXPECT_TRUE(file.eof());
    // Reading past the end keeps giving "" without throwing.
    EXPECT_EQ(file.readLine(), "");
    EXPECT_EQ(file.readLine(), "");
    EXPECT_TRUE(file.eof());
}

TEST(TextFile, WrittenLinesEndInCrLfAndOpenForWritingTruncates) {
    TempDir dir;
    // The 1000 bytes written first show that openForWriting truncates.
    dir.write("out", std::string(1000, 'o'));
    TextFile file;
    file.setPath(dir.file("out"));
    file.openForWriting();
    file.writeLine("first");
    file.writeLine("");
    // The s suffix keeps the NUL, which must reach the file as written, followed by CR LF.
    file.writeLine("a\0b"s);
    file.close();
    EXPECT_EQ(dir.read("out"), "first\r\n\r\na\0b\r\n"s);
}

TEST(TextFile, ReopeningClosesFirstAndStartsAgain) {
    TempDir dir;
    const std::string path = dir.write("f", "one\ntwo\n");
    // Counts close calls on path without failing them here. matched() rises by one at each reopen,
    // showing that the old handle is closed before the new open.
    sys_io::ScopedFault closes{{sys_io::Operation::Close, path, 1'000'000, EIO}};
    TextFile file;
    file.setPath(path);
    file.openForReading();
    EXPECT_EQ(file.readLine(), "one");
    file.openForReading();
    EXPECT_EQ(closes.matched(), 1);
    // Reopening for reading starts again at the first line.
    EXPECT_EQ(file.readLine(), "one");
    file.openForWriting();
    EXPECT_EQ(closes.matched(), 2);
    file.writeLine("new");
    file.openForReading();
    EXPECT_EQ(closes.matched(), 3);
    // openForWriting truncated the file, so only the line written since is left.
    EXPECT_EQ(readAll(file), std::vector<std::string>{"new"});
}

TEST(TextFile, MissingFileIsFileNotFound) {
    TempDir dir;
    TextFile file;
    file.setPath(dir.file("absent.xml"));
    try {
        file.openForReading();
        FAIL() << "no error";
    } catch (const FileError& e) {
        // A missing file maps to FileNotFound with this message, and the failed open leaves
        // nothing open.
        EXPECT_EQ(e.code(), file_error::FileNotFound);
        EXPECT_STREQ(e.what(), "File not found");
    }
    EXPECT_FALSE(file.isOpen());
}

// A failing system call, the action that meets it, and the error the program reports.
struct FaultCase {
    const char* name;
    sys_io::Operation operation;
    int error;
    bool writing;
    // code is a file_error value for mapped errnos, or the errno itself when unmapped.
    int code;
    const char* message;
};

// EACCES and EROFS both map to AccessDenied, and ENOSPC and EDQUOT both to DiskFull. Unmapped
// errnos such as EIO and EFBIG keep the errno as code, with an "I/O error" message and a number.
// EBUSY maps to SharingViolation, yet its message is of that same form.
const FaultCase faultCases[] = {
    {"open_denied", sys_io::Operation::Open, EACCES, false, file_error::AccessDenied,
     "File access denied"},
    {"open_read_only_fs", sys_io::Operation::Open, EROFS, true, file_error::AccessDenied,
     "File access denied"},
    {"open_too_many", sys_io::Operation::Open, EMFILE, false, file_error::TooManyOpenFiles,
     "Too many open files"},
    {"open_name_too_long", sys_io::Operation::Open, ENAMETOOLONG, false,
     file_error::InvalidFilename, "Invalid filename"},
    {"open_busy", sys_io::Operation::Open, EBUSY, true, file_error::SharingViolation,
     "I/O error 32"},
    {"read_io_error", sys_io::Operation::Read, EIO, false, EIO, "I/O error 5"},
    {"write_disk_full", sys_io::Operation::Write, ENOSPC, true, file_error::DiskFull, "Disk full"},
    {"write_quota", sys_io::Operation::Write, EDQUOT, true, file_error::DiskFull, "Disk full"},
    {"write_unmapped", sys_io::Operation::Write, EFBIG, true, EFBIG, "I/O error 27"},
    {"close_io_error", sys_io::Operation::Close, EIO, true, EIO, "I/O error 5"},
};

class TextFileFaults : public testing::TestWithParam<FaultCase> {};

// Reading a line or writing and closing the file; the error may come from any call on the way.
void useFile(TextFile& file, bool writing) {
    if (writing) {
        file.openForWriting();
        file.writeLine("line");
        file.close();
    } else {
        file.openForReading();
        file.readLine();
    }
}

TEST_P(TextFileFaults, SystemErrorBecomesFileError) {
    const FaultCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.write("f", "line\n");
    sys_io::ScopedFault fault{{c.operation, path, 0, c.error}};
    TextFile file;
    file.setPath(path);
    try {
        useFile(file, c.writing);
        FAIL() << "no error";
    } catch (const FileError& e) {
        EXPECT_EQ(e.code(), c.code);
        EXPECT_STREQ(e.what(), c.message);
    }
    // The fault must fire exactly once on its way through useFile.
    EXPECT_EQ(fault.injected(), 1);
    // A failed open, write or close leaves the file closed; a failed read leaves it open, as the
    // next test checks.
    if (c.operation != sys_io::Operation::Read) {
        EXPECT_FALSE(file.isOpen());
    }
}

INSTANTIATE_TEST_SUITE_P(Errno, TextFileFaults, testing::ValuesIn(faultCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TextFile, ReadErrorLeavesFileOpenUntilNextOpen) {
    TempDir dir;
    const std::string path = dir.write("f", "line\n");
    sys_io::ScopedFault fault{{sys_io::Operation::Read, path, 0, EIO}};
    TextFile file;
    file.setPath(path);
    file.openForReading();
    EXPECT_THROW(file.readLine(), FileError);
    EXPECT_TRUE(file.isOpen());
    // The reopen closes the handle left open. The fault has already fired, so the read now
    // succeeds.
    file.openForReading();
    EXPECT_EQ(file.readLine(), "line");
}

} // namespace
