#include "feed/update.h"
#include "odds/odds_board.h"

#include "feed_test_helpers.h"
#include "platform/sys_io.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <future>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;
using feed_test::fileErrorOf;
using feed_test::lines;
using test_support::fileExists;
using test_support::HttpConnection;
using test_support::HttpRequest;
using test_support::readFile;
using test_support::writeFile;

constexpr const char* FeedPath = "/xmloddsfeed/tessarineodds.aspx";
const std::string OldOdds = "<?xml version=\"1.0\"?>\r\n<stamp>old</stamp>\r\n";
const std::string Wait = "Please wait at least 2 min between updates";

constexpr uid_t Nobody = 65534;
constexpr bool AsNobody = true;

// Runs `action` in a forked child, as nobody when asked and when this process is root, and
// returns the text it gave back.
std::string inChild(const std::function<std::string()>& action, bool asNobody = false) {
    int channel[2];
    if (::pipe(channel) != 0)
        return "(no pipe)";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        const bool dropped =
            !asNobody || ::geteuid() != 0 ||
            (::setresgid(Nobody, Nobody, Nobody) == 0 && ::setresuid(Nobody, Nobody, Nobody) == 0);
        const std::string result = dropped ? action() : "(could not become nobody)";
        const bool written = ::write(channel[1], result.data(), result.size()) ==
                             static_cast<ssize_t>(result.size());
        ::_exit(written ? 0 : 1);
    }
    ::close(channel[1]);
    std::string result;
    char buffer[256];
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        result.append(buffer, static_cast<std::size_t>(n));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? result : "(child failed)";
}

// Records what the Update asks of the window.
class FakeWindow : public UpdateWindow {
public:
    void showPanel() override { m_calls.push_back("show panel"); }
    bool processPendingEvents() override {
        m_calls.push_back("events");
        return !m_closedByEvent;
    }
    void hidePanel() override { m_calls.push_back("hide panel"); }
    void showWaitMessage(const std::string& text) override { m_calls.push_back("wait: " + text); }

    std::vector<std::string> m_calls;
    bool m_closedByEvent{};
};

// "rebuild" stands for the Update telling its caller to rebuild the table.
const std::vector<std::string> Installed{"show panel", "events", "hide panel", "rebuild"};
const std::vector<std::string> Refused{"show panel", "events", "hide panel", "wait: " + Wait,
                                       "rebuild"};
const std::vector<std::string> Failed{"show panel", "events", "hide panel"};

class UpdateTest : public testing::Test {
protected:
    UpdateTest() {
        writeFile(m_oddsPath, OldOdds);
        m_odds.setPath(m_oddsPath);
    }

    // Records a rebuild in the window's calls, with the odds.xml it would read.
    void update(const std::string& url) {
        if (runUpdate({url, m_dir.path(), m_odds, {2s, 300ms}}, m_window)) {
            m_window.m_calls.push_back("rebuild");
            m_oddsAtRebuild = readFile(m_oddsPath);
        }
    }
    void update() { update(m_server.url(FeedPath)); }

    void serve(const std::string& body) {
        m_server.handle(FeedPath, test_support::answer(200, body));
    }

    // After an Update that stopped with an error: odds.xml as it was, no rebuild asked for,
    // nothing half-written left behind, and the files released.
    void expectUntouchedAfterError() {
        EXPECT_EQ(m_window.m_calls, Failed);
        EXPECT_EQ(readFile(m_oddsPath), OldOdds);
        EXPECT_FALSE(fileExists(m_oddsPath + ".new"));
        EXPECT_EQ(feed_test::openDescriptors(m_dir.path()), 0);
    }

    test_support::LoopbackHttpServer m_server;
    test_support::TempDir m_dir;
    test_support::TempDir m_elsewhere;
    const std::string m_oddsPath = m_dir.file("odds.xml");
    const std::string m_tempPath = m_dir.file("temp");
    TextFile m_odds;
    FakeWindow m_window;
    std::string m_oddsAtRebuild;
};

// A feed of exactly 501 blocks of 128 bytes, the smallest one installed.
const std::string SmallestFeed = lines(501, 126);

struct InstallCase {
    const char* name;
    std::string body;
    std::string installed;
};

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

TEST_P(InstallTest, InstallsTheFeedByTheLineRulesThenAsksForARebuild) {
    serve(GetParam().body);

    update();

    EXPECT_EQ(m_window.m_calls, Installed);
    EXPECT_EQ(m_oddsAtRebuild, GetParam().installed);
    EXPECT_EQ(readFile(m_oddsPath), GetParam().installed);
    EXPECT_FALSE(fileExists(m_tempPath));
    EXPECT_FALSE(fileExists(m_oddsPath + ".new"));
}

INSTANTIATE_TEST_SUITE_P(Feeds, InstallTest, testing::ValuesIn(installCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct RefuseCase {
    const char* name;
    int status;
    std::string body;
};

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
    EXPECT_EQ(m_oddsAtRebuild, OldOdds);
    EXPECT_FALSE(fileExists(m_tempPath));
}

INSTANTIATE_TEST_SUITE_P(Answers, RefuseTest, testing::ValuesIn(refuseCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateTest, FollowsARedirectToTheFeed) {
    m_server.handle("/moved", test_support::redirectTo(m_server.url(FeedPath)));
    serve(SmallestFeed);

    update(m_server.url("/moved"));

    EXPECT_EQ(m_window.m_calls, Installed);
    EXPECT_EQ(readFile(m_oddsPath), SmallestFeed);
}

TEST_F(UpdateTest, ClosesOddsXmlLeftOpenByAFailedRebuild) {
    m_odds.openForReading();
    serve(SmallestFeed);

    update();

    EXPECT_EQ(readFile(m_oddsPath), SmallestFeed);
    EXPECT_FALSE(m_odds.isOpen());
}

TEST_F(UpdateTest, WindowClosedWhilePaintingEndsTheUpdateBeforeTheDownload) {
    serve(SmallestFeed);
    m_window.m_closedByEvent = true;

    update();

    EXPECT_EQ(m_window.m_calls, (std::vector<std::string>{"show panel", "events"}));
    EXPECT_TRUE(m_server.requests().empty());
    EXPECT_EQ(readFile(m_oddsPath), OldOdds);
}

class UnreachableTest : public UpdateTest, public testing::WithParamInterface<bool> {};

TEST_P(UnreachableTest, EndsWithFileNotFoundEvenWithALeftoverDownload) {
    const bool leftover = GetParam();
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

const BrokenCase brokenCases[] = {
    // An error page never replaces the odds, however large.
    // The lowest error status counts as one too.
    {"large_error_page_400", test_support::answer(400, SmallestFeed)},
    {"large_error_page_500", test_support::answer(500, SmallestFeed)},
    {"large_error_page_503", test_support::answer(503, SmallestFeed + SmallestFeed)},
    {"body_cut_short",
     [](const HttpRequest&, HttpConnection& c) {
         c.send("HTTP/1.1 200 OK\r\nContent-Length: 70000\r\n\r\n" + SmallestFeed);
     }},
    {"server_stalls",
     [](const HttpRequest&, HttpConnection& c) {
         c.send("HTTP/1.1 200 OK\r\nContent-Length: 70000\r\n\r\n" + SmallestFeed);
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
    const sys_io::ScopedFault protectedOdds{{sys_io::Operation::Open, m_oddsPath, 0, EACCES, true}};

    EXPECT_EQ(fileErrorOf([&] { update(); }), "File access denied");
    expectUntouchedAfterError();
}

// Permission bits stop no write for root, so the Update runs in a child that is nobody.
TEST_F(UpdateTest, ReadOnlyOddsRefusesTheFeedForAnOrdinaryUser) {
    serve(SmallestFeed);
    ASSERT_EQ(::chmod(m_oddsPath.c_str(), 0444), 0);
    ASSERT_EQ(::chmod(m_dir.path().c_str(), 0777), 0);

    EXPECT_EQ(inChild([&] { return fileErrorOf([&] { update(); }); }, AsNobody),
              "File access denied");
    EXPECT_EQ(readFile(m_oddsPath), OldOdds);
    EXPECT_FALSE(fileExists(m_oddsPath + ".new"));
}

// Two processes updating one folder: each either installs its whole feed or ends at once with
// the sharing error; odds.xml is never a mixture.
TEST_F(UpdateTest, TwoUpdatesRacingNeverTearOddsXml) {
    const std::string feeds[] = {lines(3000, 126), lines(4000, 90)};
    test_support::LoopbackHttpServer second;
    test_support::LoopbackHttpServer* servers[] = {&m_server, &second};
    for (int i = 0; i < 2; ++i)
        servers[i]->handle(FeedPath, [&, i](const HttpRequest&, HttpConnection& connection) {
            const std::string answer = test_support::httpResponse(200, feeds[i]);
            for (std::size_t at = 0; at < answer.size(); at += 16 * 1024) {
                connection.send(answer.substr(at, 16 * 1024));
                connection.pause(1ms);
            }
        });
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        writeFile(m_oddsPath, OldOdds);
        std::future<std::string> results[2];
        for (int i = 0; i < 2; ++i)
            results[i] = std::async(std::launch::async, [&, i] {
                return inChild(
                    [&] { return fileErrorOf([&] { update(servers[i]->url(FeedPath)); }); });
            });
        const std::string outcomes[] = {results[0].get(), results[1].get()};
        for (const std::string& outcome : outcomes)
            EXPECT_TRUE(outcome == "(no file error)" || outcome == "I/O error 32") << outcome;
        EXPECT_TRUE(outcomes[0] == "(no file error)" || outcomes[1] == "(no file error)");
        const std::string odds = readFile(m_oddsPath);
        EXPECT_TRUE(odds == feeds[0] || odds == feeds[1]) << "torn odds.xml of " << odds.size();
        EXPECT_FALSE(fileExists(m_tempPath));
        EXPECT_FALSE(fileExists(m_oddsPath + ".new"));
    }
}

// An Update started while another one waits for its message box ends at once.
TEST_F(UpdateTest, SecondUpdateInTheSameProcessEndsWithTheSharingError) {
    class NestingWindow : public FakeWindow {
    public:
        void showWaitMessage(const std::string& text) override {
            FakeWindow::showWaitMessage(text);
            if (const auto nested = std::exchange(m_nestedUpdate, nullptr))
                m_nestedError = fileErrorOf(nested);
        }
        std::function<void()> m_nestedUpdate;
        std::string m_nestedError;
    };
    serve("too small");
    NestingWindow window;
    window.m_nestedUpdate = [&] {
        runUpdate({m_server.url(FeedPath), m_dir.path(), m_odds}, window);
    };

    EXPECT_TRUE(runUpdate({m_server.url(FeedPath), m_dir.path(), m_odds}, window));

    EXPECT_EQ(window.m_nestedError, "I/O error 32");
    EXPECT_EQ(m_server.requests().size(), 1u);
    EXPECT_EQ(readFile(m_oddsPath), OldOdds);
    EXPECT_FALSE(fileExists(m_tempPath));
}

struct PlantedLink {
    const char* name;
    bool whileDownloading; // planted once the request is on its way, else left over before
    const char* file;
};

const PlantedLink plantedLinks[] = {
    {"temp_after_the_clean_up", true, "temp"},
    {"leftover_staging_file", false, "odds.xml.new"},
    {"staging_file_during_the_download", true, "odds.xml.new"},
};

class PlantedLinkTest : public UpdateTest, public testing::WithParamInterface<PlantedLink> {};

TEST_P(PlantedLinkTest, NothingOutsideTheFolderIsWritten) {
    const std::string outside = m_elsewhere.file("precious");
    writeFile(outside, "precious");
    const std::string link = m_dir.file(GetParam().file);
    if (!GetParam().whileDownloading)
        std::filesystem::create_symlink(outside, link);
    m_server.handle(FeedPath, [&](const HttpRequest&, HttpConnection& connection) {
        if (GetParam().whileDownloading)
            std::filesystem::create_symlink(outside, link);
        connection.send(test_support::httpResponse(200, SmallestFeed));
    });

    update();

    EXPECT_EQ(readFile(outside), "precious");
    EXPECT_EQ(m_window.m_calls, Installed);
    EXPECT_FALSE(std::filesystem::is_symlink(m_oddsPath));
    EXPECT_EQ(readFile(m_oddsPath), SmallestFeed);
    EXPECT_FALSE(std::filesystem::is_symlink(link));
}

INSTANTIATE_TEST_SUITE_P(Links, PlantedLinkTest, testing::ValuesIn(plantedLinks),
                         [](const auto& info) { return std::string(info.param.name); });

// A group other than the owner's own, so that a group taken from the wrong field shows.
constexpr gid_t OtherGroup = 100;

struct KeptMode {
    const char* name;
    mode_t mode;
};

const KeptMode keptModes[] = {
    {"owner_read_write_group_read", 0640},
    {"set_group_id_bit_kept", 02640},
};

class KeptModeTest : public UpdateTest, public testing::WithParamInterface<KeptMode> {};

TEST_P(KeptModeTest, OddsXmlKeepsItsModeAndOwner) {
    serve(SmallestFeed);
    // Only root may give the file away; anyone else checks the mode alone.
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(m_oddsPath.c_str(), Nobody, OtherGroup), 0);
    }
    // After the chown, which clears the set-group-ID bit.
    ASSERT_EQ(::chmod(m_oddsPath.c_str(), GetParam().mode), 0);

    update();

    struct stat status {};
    ASSERT_EQ(::stat(m_oddsPath.c_str(), &status), 0);
    EXPECT_EQ(readFile(m_oddsPath), SmallestFeed);
    EXPECT_EQ(status.st_mode & 07777, GetParam().mode);
    EXPECT_EQ(status.st_uid, root ? Nobody : ::geteuid());
    EXPECT_EQ(status.st_gid, root ? OtherGroup : ::getegid());
}

INSTANTIATE_TEST_SUITE_P(Modes, KeptModeTest, testing::ValuesIn(keptModes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateTest, SymlinkedOddsXmlStaysALinkAndItsTargetTakesTheFeed) {
    const std::string target = m_elsewhere.file("odds-target.xml");
    writeFile(target, OldOdds);
    std::filesystem::remove(m_oddsPath);
    std::filesystem::create_symlink(target, m_oddsPath);
    serve(SmallestFeed);

    update();

    EXPECT_EQ(m_window.m_calls, Installed);
    EXPECT_TRUE(std::filesystem::is_symlink(m_oddsPath));
    EXPECT_EQ(readFile(target), SmallestFeed);
    EXPECT_FALSE(fileExists(target + ".new"));
}

struct CopyFault {
    const char* name;
    sys_io::Operation operation;
    const char* file; // the name the failing operation works on
    long skip;
    int error;
    const char* message;
};

const CopyFault copyFaults[] = {
    {"disk_full_writing", sys_io::Operation::Write, "odds.xml.new", 1, ENOSPC, "Disk full"},
    {"short_write", sys_io::Operation::Write, "odds.xml.new", 1, sys_io::ShortWrite, "Disk full"},
    {"read_error", sys_io::Operation::Read, "temp", 1, EIO, "I/O error 5"},
    {"flush_to_disk_fails", sys_io::Operation::Sync, "odds.xml.new", 0, EIO, "I/O error 5"},
    {"replace_fails", sys_io::Operation::Rename, "odds.xml", 0, EIO, "I/O error 5"},
};

class CopyFaultTest : public UpdateTest, public testing::WithParamInterface<CopyFault> {};

TEST_P(CopyFaultTest, KeepsTheOldOddsAndReleasesEveryFile) {
    const CopyFault& fault = GetParam();
    // Large enough to need several reads and writes, so the failure strikes part-way.
    const std::string feed = lines(3000, 126);
    serve(feed);
    {
        const sys_io::ScopedFault injected{
            {fault.operation, m_dir.file(fault.file), fault.skip, fault.error, false}};
        EXPECT_EQ(fileErrorOf([&] { update(); }), fault.message);
        EXPECT_EQ(injected.injected(), 1);
    }
    expectUntouchedAfterError();

    m_window.m_calls.clear();
    update();
    EXPECT_EQ(m_window.m_calls, Installed);
    EXPECT_EQ(readFile(m_oddsPath), feed);
}

INSTANTIATE_TEST_SUITE_P(Faults, CopyFaultTest, testing::ValuesIn(copyFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// The board runs the Update and rebuilds from what it leaves, unless the window went away.
class BoardUpdateTest : public UpdateTest {
protected:
    void updateBoard(const std::string& url) { m_board.update(url, m_window, {2s, 300ms}); }
    void updateBoard() { updateBoard(m_server.url(FeedPath)); }

    // Before its first rebuild the board shows no caption; every rebuild gives it a line break.
    bool rebuilt() const { return !m_board.stampCaption().empty(); }

    OddsBoard m_board{m_dir.path()};
};

// A Soccer feed just large enough to be installed.
const std::string SoccerFeed = "<?xml version=\"1.0\"?>\r\n<!--13-12-2026 08:00:00 GMT-->\r\n"
                               "<Competition id=\"SOC\" sprtyp=\"FB\" compno=\"1\">\r\n<Match>\r\n"
                               "      <Name>Alpha v Beta</Name>\r\n</Match>\r\n</Competition>\r\n" +
                               lines(520, 126);

TEST_F(BoardUpdateTest, InstalledFeedShowsInTheTable) {
    serve(SoccerFeed);

    updateBoard();

    EXPECT_EQ(m_window.m_calls, (std::vector<std::string>{"show panel", "events", "hide panel"}));
    EXPECT_EQ(m_board.stampCaption(), "13-12-2026\r\n08:00:00 GMT");
    ASSERT_EQ(m_board.grid().rowCount(), 2);
    EXPECT_EQ(m_board.grid().cell(1, 1), "Alpha");
    EXPECT_EQ(m_board.grid().cell(5, 1), "Beta");
}

TEST_F(BoardUpdateTest, RefusedAnswerStillRebuildsFromTheOldOdds) {
    serve("too small");

    updateBoard();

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
    EXPECT_EQ(fileErrorOf([&] { updateBoard(test_support::refusedUrl(FeedPath)); }),
              "File not found");
    EXPECT_EQ(m_window.m_calls, Failed);
    EXPECT_FALSE(rebuilt());
    EXPECT_EQ(feed_test::openDescriptors(m_dir.path()), 0);
}

} // namespace
