/*
 * Tests the feed Update from start to end: the fixture's loopback HTTP server answers on FeedPath,
 * update() runs the Update against a folder holding odds.xml, and each test then checks the
 * window's call sequence, the bytes in odds.xml and which files remain in the folder. Parameter
 * tables drive the line rules, refused answers and broken transfers through one test body each.
 * Tests that measure memory or need an ordinary user run the Update in a child process through
 * inChild. BoardUpdateTest drives OddsBoard::update, which runs the Update and then rebuilds the
 * board's grid from whatever odds.xml holds.
 */
#include "board/odds_board.h"
#include "platform/sys_io.h"
#include "update_fixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using namespace update_test;

// body is what the server sends; installed is the exact content odds.xml must hold afterwards,
// after the line rules are applied.
struct InstallCase {
    const char* name;
    std::string body;
    std::string installed;
};

// Traced from the last case: "ab\rc\r\n" loses its lone CR and becomes "abc\r\n"; in
// "de\x1Afg\r\n" the Ctrl-Z ends the line at "de" and drops "fg"; the unterminated "last" still
// receives a CR LF. A Ctrl-Z at the start of a line ends the copy altogether.
const InstallCase installCases[] = {
    {"smallest_feed_64128_bytes", SmallestFeed, SmallestFeed},
    {"lf_only_lines_get_cr_lf", lines(600, 120, "\n"), lines(600, 120)},
    {"no_line_break_becomes_one_line", std::string(64'128, 'x'), std::string(64'128, 'x') + "\r\n"},
    {"lines_longer_than_255_copied_whole", lines(300, 1000), lines(300, 1000)},
    {"ctrl_z_at_a_line_start_ends_the_copy", SmallestFeed + "\x1A" + lines(5, 50), SmallestFeed},
    {"ctrl_z_cuts_a_line_and_a_lone_cr_is_dropped",
     SmallestFeed + "ab\rc\r\nde\x1A"
                    "fg\r\nlast",
     SmallestFeed + "abc\r\nde\r\nlast\r\n"},
};

class InstallTest : public UpdateTest, public testing::WithParamInterface<InstallCase> {};

// m_oddsAtRebuild is the content of odds.xml when the rebuild was requested, so matching it to
// installed proves the rebuild is asked only after the new file is in place.
TEST_P(InstallTest, InstallsTheFeedByTheLineRulesThenAsksForARebuild) {
    serve(GetParam().body);

    update();

    EXPECT_EQ(m_window.m_calls, Installed);
    EXPECT_EQ(m_oddsAtRebuild, GetParam().installed);
    EXPECT_EQ(readFile(m_oddsPath), GetParam().installed);
    EXPECT_FALSE(fileExists(m_tempPath));
    // Only odds.xml may remain, so neither the download nor any staging file is left behind.
    EXPECT_EQ(feed_test::filesIn(m_dir.path()), std::vector<std::string>{"odds.xml"});
}

INSTANTIATE_TEST_SUITE_P(Feeds, InstallTest, testing::ValuesIn(installCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct RefuseCase {
    const char* name;
    int status;
    std::string body;
};

// 64128 bytes is the smallest body that gets installed, so a 200 answer one byte shorter is
// refused, as is any small error page.
const RefuseCase refuseCases[] = {
    {"one_byte_short_64127", 200, SmallestFeed.substr(0, 64'127)},
    {"empty_body", 200, ""},
    {"short_error_page", 404, "<html><body>404 Not Found</body></html>"},
};

class RefuseTest : public UpdateTest, public testing::WithParamInterface<RefuseCase> {};

TEST_P(RefuseTest, ShowsTheWaitMessageAndKeepsTheOldOdds) {
    m_server.handle(FeedPath, test_support::answer(GetParam().status, GetParam().body));

    update();

    EXPECT_EQ(m_window.m_calls, Refused);
    // Even a refused feed asks for a rebuild, and that rebuild sees the old content.
    EXPECT_EQ(m_oddsAtRebuild, OldOdds);
    EXPECT_FALSE(fileExists(m_tempPath));
}

INSTANTIATE_TEST_SUITE_P(Answers, RefuseTest, testing::ValuesIn(refuseCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateTest, FollowsARedirectToTheFeed) {
    // The redirect leads to FeedPath on the same server, so the install proves the Update followed
    // it.
    m_server.handle("/moved", test_support::redirectTo(m_server.url(FeedPath)));
    serve(SmallestFeed);

    update(m_server.url("/moved"));

    EXPECT_EQ(m_window.m_calls, Installed);
    EXPECT_EQ(readFile(m_oddsPath), SmallestFeed);
}

TEST_F(UpdateTest, ClosesOddsXmlLeftOpenByAFailedRebuild) {
    // The odds object is left open for reading, as a failed rebuild would leave it; the Update
    // must close it before it replaces the file.
    m_odds.openForReading();
    serve(SmallestFeed);

    update();

    EXPECT_EQ(readFile(m_oddsPath), SmallestFeed);
    EXPECT_FALSE(m_odds.isOpen());
}

TEST_F(UpdateTest, WindowClosedWhilePaintingEndsTheUpdateBeforeTheDownload) {
    serve(SmallestFeed);
    // The fake window reports itself closed while events are processed, so the Update stops after
    // hiding the panel and before any request reaches the server.
    m_window.m_closedByEvent = true;

    update();

    EXPECT_EQ(m_window.m_calls, (std::vector<std::string>{"show panel", "events", "hide panel"}));
    EXPECT_TRUE(m_server.requests().empty());
    EXPECT_EQ(readFile(m_oddsPath), OldOdds);
}

class UnreachableTest : public UpdateTest, public testing::WithParamInterface<bool> {};

TEST_P(UnreachableTest, EndsWithFileNotFoundEvenWithALeftoverDownload) {
    const bool leftover = GetParam();
    // A complete, valid download left from an earlier run must not be installed when the server
    // cannot be reached.
    if (leftover)
        writeFile(m_tempPath, SmallestFeed);

    EXPECT_EQ(fileErrorOf([&] { update(test_support::refusedUrl(FeedPath)); }), "File not found");
    expectUntouchedAfterError();
}

INSTANTIATE_TEST_SUITE_P(Leftover, UnreachableTest, testing::Bool(),
                         [](const auto& info) { return info.param ? "with" : "without"; });

struct BrokenCase {
    const char* name;
    test_support::HttpHandler handler;
};

// Each handler sends at least SmallestFeed, so the only thing that rejects these answers is the
// error status or the incomplete transfer.
const BrokenCase brokenCases[] = {
    // An error page never replaces the odds, however large.
    // The lowest error status counts as one too.
    {"large_error_page_400", test_support::answer(400, SmallestFeed)},
    {"large_error_page_500", test_support::answer(500, SmallestFeed)},
    {"large_error_page_503", test_support::answer(503, SmallestFeed + SmallestFeed)},
    {"body_cut_short",
     [](const HttpRequest&, HttpConnection& c) {
         // The header promises 70000 bytes, but only SmallestFeed's 64128 follow before the
         // connection ends.
         c.send("HTTP/1.1 200 OK\r\nContent-Length: 70000\r\n\r\n" + SmallestFeed);
     }},
    {"server_stalls",
     [](const HttpRequest&, HttpConnection& c) {
         c.send("HTTP/1.1 200 OK\r\nContent-Length: 70000\r\n\r\n" + SmallestFeed);
         // The connection stays open after the short body, so the Update itself has to give up and
         // close it.
         c.holdUntilClientCloses();
     }},
};

class BrokenTest : public UpdateTest, public testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenTest, InstallsNothingAndEndsWithFileNotFound) {
    m_server.handle(FeedPath, GetParam().handler);

    EXPECT_EQ(fileErrorOf([&] { update(); }), "File not found");
    expectUntouchedAfterError();
    EXPECT_FALSE(fileExists(m_tempPath));
}

INSTANTIATE_TEST_SUITE_P(Transfers, BrokenTest, testing::ValuesIn(brokenCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateTest, WriteProtectedOddsRefusesTheFeed) {
    serve(SmallestFeed);
    // Opening odds.xml fails with EACCES, which the Update reports as "File access denied".
    const sys_io::ScopedFault protectedOdds{{sys_io::Operation::Open, m_oddsPath, 0, EACCES, true}};

    EXPECT_EQ(fileErrorOf([&] { update(); }), "File access denied");
    expectUntouchedAfterError();
}

// The kernel's high-water mark of this process's resident memory, in bytes.
long residentHighWater() {
    // Reads /proc/self/status token by token until "VmHWM:", then takes the number after it in
    // kilobytes; for "VmHWM: 5120 kB" it returns 5242880. If the field is absent, it returns 0.
    std::ifstream status("/proc/self/status");
    std::string field;
    long kilobytes = 0;
    while (status >> field)
        if (field == "VmHWM:" && status >> kilobytes)
            break;
    return kilobytes * 1024;
}

// A feed of one line and no line break, far longer than any buffer: the Update, in a child of
// its own so that no earlier test's memory counts, holds none of it whole.
TEST_F(UpdateTest, CopiesA256MebibyteLineInBoundedMemory) {
    // LineSize is 268435456 bytes, and Bound allows 64 MiB of growth, a quarter of the line.
    constexpr std::size_t LineSize = std::size_t{256} << 20;
    constexpr long Bound = 64L << 20;
    serveOneLongLine(LineSize);

    const std::string growth = inChild([&] {
        // Writing 5 to clear_refs resets the kernel's peak resident size, so the measured rise
        // counts the Update alone.
        std::ofstream("/proc/self/clear_refs") << "5";
        const long start = residentHighWater();
        const std::string error = fileErrorOf([&] {
            runUpdate({{m_dir.path(), m_server.url(FeedPath)}, m_odds, m_window.m_stop}, m_window);
        });
        // The child returns its error text and growth as one string, which the parent splits at
        // the prefix below.
        return error + ", memory rose by " + std::to_string(residentHighWater() - start);
    });

    const std::string prefix = "(no file error), memory rose by ";
    ASSERT_TRUE(growth.starts_with(prefix)) << growth;
    EXPECT_LT(std::stol(growth.substr(prefix.size())), Bound) << growth;
    // The two extra bytes are the CR LF the line rules append to a line that has no break.
    EXPECT_EQ(std::filesystem::file_size(m_oddsPath), LineSize + 2);
    std::ifstream odds(m_oddsPath, std::ios::binary);
    odds.seekg(-3, std::ios::end);
    std::string end(3, '\0');
    odds.read(end.data(), 3);
    EXPECT_EQ(end, "x\r\n");
}

// Permission bits stop no write for root, so the Update runs in a child that is nobody.
TEST_F(UpdateTest, ReadOnlyOddsRefusesTheFeedForAnOrdinaryUser) {
    serve(SmallestFeed);
    ASSERT_EQ(::chmod(m_oddsPath.c_str(), 0444), 0);
    // The folder is opened to everyone so that nobody's child can create files there; only the
    // 0444 mode on odds.xml stands in its way.
    ASSERT_EQ(::chmod(m_dir.path().c_str(), 0777), 0);

    EXPECT_EQ(inChild([&] { return fileErrorOf([&] { update(); }); }, AsNobody),
              "File access denied");
    EXPECT_EQ(readFile(m_oddsPath), OldOdds);
    EXPECT_EQ(feed_test::filesIn(m_dir.path()), std::vector<std::string>{"odds.xml"});
}

// An ordinary user cannot give the new file to a group they are not in: the file keeps its owner
// and mode and takes the feed, in the user's own group.
TEST_F(UpdateTest, OrdinaryUserUpdatesAFileOfAGroupNotTheirs) {
    serve(SmallestFeed);
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    // Group 0 is one that nobody does not belong to, so the new file cannot be given that group.
    ASSERT_EQ(::chown(m_oddsPath.c_str(), nobody->pw_uid, 0), 0);
    ASSERT_EQ(::chmod(m_oddsPath.c_str(), 0640), 0);
    ASSERT_EQ(::chmod(m_dir.path().c_str(), 0777), 0);

    EXPECT_EQ(inChild([&] { return fileErrorOf([&] { update(); }); }, AsNobody), "(no file error)");
    EXPECT_EQ(readFile(m_oddsPath), SmallestFeed);
    struct stat status {};
    ASSERT_EQ(::stat(m_oddsPath.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, nobody->pw_uid);
    EXPECT_EQ(status.st_mode & 07777, mode_t{0640});
}

// The board runs the Update and rebuilds from what it leaves, unless the window went away.
class BoardUpdateTest : public UpdateTest {
protected:
    void updateBoard(OddsBoard& board) { board.update(m_window, m_window.m_stop, {2s, 300ms}); }
    void updateBoard() { updateBoard(m_board); }

    // Before its first rebuild a board shows no caption; every rebuild gives it a line break.
    static bool rebuilt(const OddsBoard& board) { return !board.stampCaption().empty(); }
    // A board that has never been rebuilt shows an empty caption.
    bool rebuilt() const { return rebuilt(m_board); }

    // The board reads the same folder and feed URL that the fixture's server and files use.
    OddsBoard m_board{{m_dir.path(), m_server.url(FeedPath)}};
};

// A Soccer feed just large enough to be installed.
const std::string SoccerFeed = "<?xml version=\"1.0\"?>\r\n<!--13-12-2026 08:00:00 GMT-->\r\n"
                               "<Competition id=\"SOC\" sprtyp=\"FB\" compno=\"1\">\r\n<Match>\r\n"
                               "      <Name>Alpha v Beta</Name>\r\n</Match>\r\n</Competition>\r\n" +
                               lines(520, 126);

// odds.xml written anew in place, with the same size, within the second the table was built
// from it: only its time's nanoseconds tell, and they do.
TEST_F(BoardUpdateTest, OddsRewrittenInPlaceWithinTheSameSecondIsAChange) {
    // The access and modification times are set to the same second plus 100 ns before the table is
    // built, and the rewrite below moves them to 200 ns in that same second.
    const timespec built[2] = {{1'700'000'000, 100}, {1'700'000'000, 100}};
    ASSERT_EQ(::utimensat(AT_FDCWD, m_oddsPath.c_str(), built, 0), 0);
    m_board.rebuild();
    ASSERT_FALSE(m_board.oddsFileChanged());

    std::string rewritten = OldOdds;
    // Changing one character keeps the size unchanged, so only the nanoseconds of the time can
    // reveal the rewrite.
    rewritten[rewritten.size() - 5] = 'w';
    writeFile(m_oddsPath, rewritten);
    const timespec written[2] = {{1'700'000'000, 200}, {1'700'000'000, 200}};
    ASSERT_EQ(::utimensat(AT_FDCWD, m_oddsPath.c_str(), written, 0), 0);

    EXPECT_TRUE(m_board.oddsFileChanged());
}

TEST_F(BoardUpdateTest, InstalledFeedShowsInTheTable) {
    serve(SoccerFeed);

    updateBoard();

    EXPECT_EQ(m_window.m_calls, (std::vector<std::string>{"show panel", "events", "hide panel"}));
    // The caption comes from the feed's comment line, with its date and time split by a CR LF.
    EXPECT_EQ(m_board.stampCaption(), "13-12-2026\r\n08:00:00 GMT");
    ASSERT_EQ(m_board.grid().rowCount(), 2);
    // The two sides of "Alpha v Beta" land in row 1, in columns 1 and 5.
    EXPECT_EQ(m_board.grid().cell(1, 1), "Alpha");
    EXPECT_EQ(m_board.grid().cell(5, 1), "Beta");
}

TEST_F(BoardUpdateTest, RefusedAnswerStillRebuildsFromTheOldOdds) {
    serve("too small");

    updateBoard();

    // The wait message is the last call the window receives, and the rebuild below still runs from
    // the old odds.
    EXPECT_EQ(m_window.m_calls.back(), "wait: " + Wait);
    EXPECT_TRUE(rebuilt());
    EXPECT_EQ(readFile(m_oddsPath), OldOdds);
}

TEST_F(BoardUpdateTest, WindowClosedWhilePaintingLeavesTheTableUnbuilt) {
    serve(SoccerFeed);
    m_window.m_closedByEvent = true;

    updateBoard();

    EXPECT_FALSE(rebuilt());
    EXPECT_TRUE(m_server.requests().empty());
}

TEST_F(BoardUpdateTest, FailedUpdateReachesTheCallerWithoutARebuild) {
    // A board pointing at an unreachable URL must pass the Update's error on without rebuilding,
    // and must leave no descriptor in the folder open.
    OddsBoard board{{m_dir.path(), test_support::refusedUrl(FeedPath)}};
    EXPECT_EQ(fileErrorOf([&] { updateBoard(board); }), "File not found");
    EXPECT_EQ(m_window.m_calls, Failed);
    EXPECT_FALSE(rebuilt(board));
    EXPECT_EQ(feed_test::openDescriptors(m_dir.path()), 0);
}

} // namespace
