/*
 * Hands the rebuild and the Update odds files no feed would hold: a lone control byte, NUL and
 * invalid 8-bit bytes, a 200 MiB line, an unreadable file, and non-regular files in place of
 * odds.xml. It also makes file operations of the Update fail as a read-only folder would. Each
 * case checks the table shown, that odds.xml keeps its bytes, and that no staging file or stray
 * descriptor is left. Faults come from sys_io::ScopedFault and last only for that object's scope.
 */
#include "platform/sys_io.h"
#include "tests/feed/feed_test_helpers.h"
#include "tests/robustness/odds_desk.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// Odds files and a feed folder that no Update would produce: the rebuild and the Update must
// report a file error or show what the lines say, and never lose the odds.
namespace robustness {
namespace {

using namespace std::string_literals;
using feed_test::fileErrorOf;
using test_support::fileExists;
using test_support::readFile;
using test_support::writeFile;

// Both header lines end in CR LF, as every line of a feed does.
const std::string Declaration = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n";
const std::string Opener = "<Competition id=\"SOC\" sprtyp=\"FB\" compno=\"1\" name=\"L\">\r\n";

// One match of the competition, with the name, date and first odds given.
std::string match(const std::string& name, const std::string& date,
                  const std::string& odds1 = "-10") {
    // Only the first odds vary between cases; the draw and second odds are always +20 and +30.
    return "<Match>\r\n      <Name>" + name + "</Name>\r\n      <Date>" + date +
           "</Date>\r\n<Bet type=\"SM\">\r\n<line name=\"odds1\">" + odds1 +
           "</line>\r\n<line name=\"oddsdraw\">+20</line>\r\n<line name=\"odds2\">+30</line>"
           "\r\n</Bet>\r\n</Match>\r\n";
}

// name names the test instance, odds is the whole content of odds.xml, and shown is the table the
// rebuild must produce from it.
struct ContentCase {
    const char* name;
    std::string odds;
    TableView shown;
};

// The s suffix makes each literal a std::string of its full length, so embedded NULs survive
// concatenation. For the lone Ctrl-Z case, no rows are expected and the caption is just CR LF: the
// date and time that would surround it are both empty.
const ContentCase contentCases[] = {
    {"only_ctrl_z", "\x1A", {{}, "\r\n"}},
    // A search sees a line up to its NUL; cells are cut from the whole line.
    {"nul_bytes",
     Declaration + "<!--12-12-2026 21:30\0:05-->\r\n"s + Opener +
         match("Home v Aw\0ay"s, "D\0x"s, "-1\0 5"s) + "\0<Match>\r\n"s +
         "      <Name>Lost v Found</Name>\r\n</Competition>\r\n",
     {{{"D\0x"s, "Home", "-1", "+20", "+30", "Aw\0ay"s}}, "12-12-2026\r\n21:30\0:05"s}},
    {"invalid_8_bit_bytes",
     Declaration + "<!--\xE9\xE8-12-2026 \xFF\xFE-->\r\n" + Opener +
         match("\xC3\x28 v \xFF\xFE\x80", "\x81\x9F") + "</Competition>\r\n",
     {{{"\x81\x9F", "\xC3\x28", "-10", "+20", "+30", "\xFF\xFE\x80"}},
      "\xE9\xE8-12-2026\r\n\xFF\xFE"}},
};

class OddsContentTest : public testing::TestWithParam<ContentCase> {};

TEST_P(OddsContentTest, RebuildShowsWhatTheLinesSay) {
    OddsDesk desk{GetParam().odds};

    EXPECT_EQ(desk.table(), GetParam().shown);
    // A rebuild only reads, so odds.xml must still hold exactly the bytes written.
    EXPECT_EQ(readFile(desk.m_oddsPath), GetParam().odds);
}

INSTANTIATE_TEST_SUITE_P(Files, OddsContentTest, testing::ValuesIn(contentCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every byte goes to disk in pieces, so the test itself never holds the line in memory.
TEST(OddsContent, RebuildReadsA200MegabyteLineWithMemoryForTheLineOnly) {
    constexpr std::size_t LineSize = 200 * 1024 * 1024;
    const std::string ordinary = match("Home0 v Away0", "D0");
    // Disk storage, because a file this large does not belong on the RAM disk.
    OddsDesk desk{OldFeed, Storage::Disk};
    {
        std::ofstream out(desk.m_oddsPath, std::ios::binary | std::ios::trunc);
        // The opener loses its CR LF, so the jammed matches continue the opener's line instead of
        // starting their own.
        const std::string opener = Opener.substr(0, Opener.size() - 2);
        out << Declaration << "<!--12-12-2026 21:30:05 GMT-->\r\n" << opener;
        std::string jammed;
        // One block of at least 1 MiB of match-like text with no line break; it is written
        // repeatedly.
        while (jammed.size() < 1024 * 1024)
            jammed += "<Match><Name>Home v Away</Name><Date>D</Date></Match> filler text ";
        // Counting starts at the opener's length. The last block may overshoot LineSize by less
        // than one block, so the line is at least 200 MiB.
        for (std::size_t written = opener.size(); written < LineSize; written += jammed.size())
            out << jammed;
        // After the long line comes one ordinary match: Home0 v Away0 with D0, -10, +20 and +30.
        // That is exactly row 0 of oddsFeed, so the table must equal tableOf of a one-match feed.
        out << "\r\n" << ordinary << "</Competition>\r\n";
        // Every byte must reach the file before the rebuild opens it.
        ASSERT_TRUE(out.flush());
    }
    // Started after writing, so only the rebuild's growth is measured.
    const PeakMemory memory;

    EXPECT_EQ(fileErrorOf([&] { desk.rebuild(); }), NoFileError);

    EXPECT_EQ(desk.table(), tableOf(oddsFeed("12-12-2026 21:30:05 GMT", 1)));
    // The line once, with room for its string to double while it grows.
    EXPECT_LT(memory.growth(), static_cast<long>(2 * LineSize) + SanitizerQuarantine);
}

TEST(OddsContent, UnreadableOddsIsReportedAndReadAgainLater) {
    OddsDesk desk;
    {
        // Opening odds.xml fails with EACCES for as long as this scope lasts; afterwards the same
        // file opens normally.
        const sys_io::ScopedFault unreadable{
            {sys_io::Operation::Open, desk.m_oddsPath, 0, EACCES, true}};
        EXPECT_EQ(fileErrorOf([&] { desk.rebuild(); }), "File access denied");
    }
    EXPECT_EQ(readFile(desk.m_oddsPath), OldFeed);
    desk.rebuild();
    EXPECT_EQ(desk.table(), tableOf(OldFeed));
}

// make creates a non-regular file of one kind at the given path.
struct HostileFile {
    const char* name;
    std::function<void(const std::string& path)> make;
};

// Nothing but a regular file is read or replaced: opening a FIFO would block for ever, and a
// device would be read as one endless line.
const HostileFile hostileFiles[] = {
    {"directory", [](const std::string& path) { std::filesystem::create_directory(path); }},
    {"fifo", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); }},
    {"link_to_dev_zero",
     [](const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); }},
    {"socket",
     [](const std::string& path) {
         const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         // Strictly less than sun_path, so the zero-initialised address keeps a terminating NUL
         // after the copy.
         ASSERT_LT(path.size(), sizeof address.sun_path);
         path.copy(address.sun_path, path.size());
         // bind creates the socket file at the path; closing the descriptor afterwards leaves that
         // file in place.
         ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
         ::close(fd);
     }},
};

class HostileOddsTest : public testing::TestWithParam<HostileFile> {};

TEST_P(HostileOddsTest, RebuildAndUpdateRefuseWithAccessDenied) {
    OddsDesk desk;
    // The constructor's odds.xml is removed so that make can put its own kind of file there.
    std::filesystem::remove(desk.m_oddsPath);
    GetParam().make(desk.m_oddsPath);
    // symlink_status sees the link itself rather than what it points to, so the later check shows
    // nothing replaced it.
    const auto kind = std::filesystem::symlink_status(desk.m_oddsPath).type();

    EXPECT_EQ(fileErrorOf([&] { desk.rebuild(); }), "File access denied");

    const TableView before = desk.table();
    // The download succeeds, so only installing over the hostile file is left to fail.
    desk.serve(NewFeed);
    EXPECT_EQ(fileErrorOf([&] { desk.update(); }), "File access denied");
    EXPECT_EQ(desk.table(), before);
    EXPECT_EQ(std::filesystem::symlink_status(desk.m_oddsPath).type(), kind);
    EXPECT_FALSE(desk.hasStagingFile());
    EXPECT_EQ(desk.openFilesBesidesHistory(), 0);
}

INSTANTIATE_TEST_SUITE_P(Files, HostileOddsTest, testing::ValuesIn(hostileFiles),
                         [](const auto& info) { return std::string(info.param.name); });

// Which operation fails, on which file of the feed folder, and with which errno.
struct ReadOnlyCase {
    const char* name;
    sys_io::Operation operation;
    const char* file;
    int error;
};

// A read-only feed folder refuses to erase, create or rename any file in it.
const ReadOnlyCase readOnlyCases[] = {
    {"erasing_a_leftover_temp", sys_io::Operation::Unlink, "temp", EROFS},
    {"creating_temp_on_a_read_only_disk", sys_io::Operation::Open, "temp", EROFS},
    {"creating_temp_denied", sys_io::Operation::Open, "temp", EACCES},
    {"creating_the_staging_file_on_a_read_only_disk", sys_io::Operation::Open, "odds.xml.new",
     EROFS},
    {"creating_the_staging_file_denied", sys_io::Operation::Open, "odds.xml.new", EACCES},
    {"replacing_odds", sys_io::Operation::Rename, "odds.xml", EROFS},
};

class ReadOnlyFeedFolderTest : public testing::TestWithParam<ReadOnlyCase> {};

TEST_P(ReadOnlyFeedFolderTest, UpdateRefusesWithTheFileErrorAndKeepsOddsAndTable) {
    const ReadOnlyCase& readOnly = GetParam();
    OddsDesk desk;
    desk.serve(NewFeed);
    const TableView before = desk.table();
    {
        // One fault only; injected() must be exactly 1, which proves the Update reached that
        // operation.
        const sys_io::ScopedFault fault{
            {readOnly.operation, desk.m_dir.file(readOnly.file), 0, readOnly.error, true}};
        // EROFS and EACCES are both reported the same way.
        EXPECT_EQ(fileErrorOf([&] { desk.update(); }), "File access denied");
        EXPECT_EQ(fault.injected(), 1);
    }
    EXPECT_EQ(readFile(desk.m_oddsPath), OldFeed);
    EXPECT_EQ(desk.table(), before);
    EXPECT_FALSE(desk.hasStagingFile());
    EXPECT_EQ(desk.openFilesBesidesHistory(), 0);

    // With the fault's scope ended, the same desk updates normally, so nothing the refusal left
    // behind blocks it.
    desk.update();
    EXPECT_EQ(desk.table(), tableOf(NewFeed));
}

INSTANTIATE_TEST_SUITE_P(Refusals, ReadOnlyFeedFolderTest, testing::ValuesIn(readOnlyCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace robustness
