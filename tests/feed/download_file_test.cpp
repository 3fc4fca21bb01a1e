#include "feed/download_module.h"

#include "feed_test_helpers.h"
#include "platform/errors.h"
#include "platform/sys_io.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using feed_test::fileErrorOf;
using test_support::HttpConnection;
using test_support::HttpRequest;
using test_support::readFile;
using test_support::writeFile;

// The crawl limit shortened too: under 100 bytes a second for a second is broken.
constexpr DownloadTimeouts ShortTimeouts{2s, 300ms, DefaultCrawlRate, 1s};

// Every byte value, CR, LF, NUL and Ctrl-Z included, in a repeating pattern.
std::string binaryBody(std::size_t size) {
    std::string body(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        body[i] = static_cast<char>(i * 7 % 256);
    return body;
}

// A folder held open by its descriptor, as the Update holds its own.
class OpenFolder {
public:
    explicit OpenFolder(const std::string& path)
        : m_fd{::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)} {}
    ~OpenFolder() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

const std::atomic<bool> NoStop{false};

class DownloadFileTest : public testing::Test {
protected:
    Download download(const std::string& path) { return downloadFrom(m_server.url(path)); }
    Download downloadFrom(const std::string& url, const DownloadTimeouts& timeouts = ShortTimeouts,
                          const std::atomic<bool>& stop = NoStop) {
        return runDownload(url, m_folder.fd(), "temp", timeouts, stop);
    }

    test_support::LoopbackHttpServer m_server;
    test_support::TempDir m_dir;
    test_support::TempDir m_elsewhere;
    const OpenFolder m_folder{m_dir.path()};
    const std::string m_destination = m_dir.file("temp");
};

// Expects a whole answer of `status` whose body `body` is stored.
void expectStored(const Download& result, long status, const std::string& body,
                  const std::string& destination) {
    EXPECT_EQ(result.end, DownloadEnd::Answered);
    EXPECT_EQ(result.status, status);
    EXPECT_EQ(result.bytes, body.size());
    EXPECT_EQ(readFile(destination), body);
}

class StoredBodyTest : public DownloadFileTest, public testing::WithParamInterface<std::size_t> {};

TEST_P(StoredBodyTest, StoresTheBodyByteForByteOverALongerOldFile) {
    const std::string body = binaryBody(GetParam());
    writeFile(m_destination, std::string(100'000, 'z'));
    m_server.handle("/feed", test_support::answer(200, body));

    expectStored(download("/feed"), 200, body, m_destination);
}

INSTANTIATE_TEST_SUITE_P(Sizes, StoredBodyTest, testing::Values(0, 1, 1023, 1024, 1025, 70'000));

TEST_F(DownloadFileTest, StoresAChunkedBodyThatArrivesInSmallPieces) {
    const std::string body = feed_test::lines(40, 70);
    m_server.handle("/feed", [&](const HttpRequest&, HttpConnection& connection) {
        connection.send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
        for (std::size_t at = 0; at < body.size(); at += 700) {
            const std::string piece = body.substr(at, 700);
            char size[16];
            std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
            connection.send(size + piece + "\r\n");
            connection.pause(20ms);
        }
        connection.send("0\r\n\r\n");
    });

    expectStored(download("/feed"), 200, body, m_destination);
}

TEST_F(DownloadFileTest, StoresTheErrorPageOfAnErrorStatus) {
    const std::string page = "<html><body>Not Found</body></html>";
    m_server.handle("/feed", test_support::answer(404, page));

    expectStored(download("/feed"), 404, page, m_destination);
}

TEST_F(DownloadFileTest, FollowsARedirect) {
    m_server.handle("/old", test_support::redirectTo(m_server.url("/feed")));
    m_server.handle("/feed", test_support::answer(200, "the feed"));

    expectStored(download("/old"), 200, "the feed", m_destination);
}

TEST_F(DownloadFileTest, SendsOnePlainGetWithItsUserAgent) {
    m_server.handle("/feed", test_support::answer(200, "x"));

    download("/feed");

    const auto requests = m_server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/feed");
    EXPECT_EQ(requests[0].header("User-Agent"), "Kelvane Download");
    // No conditional or cache headers, nor any other of our own: the answer is always fresh.
    for (const auto& [name, value] : requests[0].headers)
        EXPECT_TRUE(name == "Host" || name == "User-Agent" || name == "Accept") << name;
}

TEST_F(DownloadFileTest, LeavesTheOldFileAloneUntilTheServerAnswers) {
    writeFile(m_destination, "old");
    std::string seenByServer;
    m_server.handle("/feed", [&](const HttpRequest&, HttpConnection& connection) {
        seenByServer = readFile(m_destination);
        connection.send(test_support::httpResponse(200, "new"));
    });

    download("/feed");

    EXPECT_EQ(seenByServer, "old");
    EXPECT_EQ(readFile(m_destination), "new");
}

TEST_F(DownloadFileTest, RefusedConnectionIsNoAnswerAndTouchesNoFile) {
    const std::string url = test_support::refusedUrl("/feed");
    EXPECT_EQ(downloadFrom(url).end, DownloadEnd::NoAnswer);
    EXPECT_FALSE(test_support::fileExists(m_destination));

    writeFile(m_destination, "earlier download");
    EXPECT_EQ(downloadFrom(url).end, DownloadEnd::NoAnswer);
    EXPECT_EQ(readFile(m_destination), "earlier download");
}

TEST_F(DownloadFileTest, RedirectToAnUnreachableServerTouchesNoFile) {
    writeFile(m_destination, "earlier download");
    m_server.handle("/old", test_support::redirectTo(test_support::refusedUrl("/feed")));

    EXPECT_EQ(download("/old").end, DownloadEnd::NoAnswer);
    EXPECT_EQ(readFile(m_destination), "earlier download");
}

// A listener on 127.0.0.1 whose backlog is full, so that a further handshake is never answered.
class FullBacklog {
public:
    FullBacklog() {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        const auto* generic = reinterpret_cast<sockaddr*>(&address);
        if (::bind(m_listener, generic, length) != 0 || ::listen(m_listener, 0) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        // Connections that are never accepted, until one is left waiting for its answer.
        for (int i = 0; i < 16 && !m_full; ++i) {
            const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            m_fillers.push_back(filler);
            if (::connect(filler, generic, length) == 0)
                continue;
            pollfd connecting{filler, POLLOUT, 0};
            m_full = errno == EINPROGRESS && ::poll(&connecting, 1, 200) == 0;
        }
    }
    ~FullBacklog() {
        for (const int filler : m_fillers)
            ::close(filler);
        ::close(m_listener);
    }
    FullBacklog(const FullBacklog&) = delete;
    FullBacklog& operator=(const FullBacklog&) = delete;

    bool full() const { return m_full; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/feed"; }

private:
    int m_listener{-1};
    std::uint16_t m_port{};
    std::vector<int> m_fillers;
    bool m_full{};
};

TEST_F(DownloadFileTest, ConnectThatHangsGivesUpAtTheTimeOutAndTouchesNoFile) {
    const FullBacklog server;
    ASSERT_TRUE(server.full());
    const auto start = std::chrono::steady_clock::now();

    // The stall time-out also ends a silent connect, so it is set long enough that only the
    // connect time-out can end this one within the bound below.
    EXPECT_EQ(downloadFrom(server.url(), {200ms, 30s}).end, DownloadEnd::NoAnswer);

    EXPECT_FALSE(test_support::fileExists(m_destination));
    // Without the time-out, the system's own retries would take minutes; no speed is measured.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}

// A link planted in the destination's place while the request is on its way is removed, and
// nothing is written where it points.
TEST_F(DownloadFileTest, LinkPlantedBeforeTheAnswerIsReplacedNotWrittenThrough) {
    const std::string outside = m_elsewhere.file("precious");
    writeFile(outside, "precious");
    m_server.handle("/feed", [&](const HttpRequest&, HttpConnection& connection) {
        std::filesystem::create_symlink(outside, m_destination);
        connection.send(test_support::httpResponse(200, "the feed"));
    });

    expectStored(download("/feed"), 200, "the feed", m_destination);

    EXPECT_EQ(readFile(outside), "precious");
    EXPECT_FALSE(std::filesystem::is_symlink(m_destination));
}

// A file that appears in the destination's place between its removal and its creation, as in a
// race with another process, is refused rather than written into.
TEST_F(DownloadFileTest, FileAppearingAfterTheCleanUpIsRefusedNotWrittenInto) {
    writeFile(m_destination, "planted");
    m_server.handle("/feed", test_support::answer(200, "the feed"));
    // The removal seems to find no file, so the planted one is still there at the creation.
    const sys_io::ScopedFault raced{{sys_io::Operation::Unlink, m_destination, 0, ENOENT, true}};

    EXPECT_EQ(fileErrorOf([&] { download("/feed"); }), "I/O error 17");

    EXPECT_EQ(readFile(m_destination), "planted");
}

struct BrokenTransfer {
    const char* name;
    test_support::HttpHandler handler;
};

const std::string Head = "HTTP/1.1 200 OK\r\nConnection: close\r\n";
const std::string Part = std::string(3000, 'p');

const BrokenTransfer brokenTransfers[] = {
    {"body_shorter_than_its_length",
     [](const HttpRequest&, HttpConnection& c) {
         c.send(Head + "Content-Length: 9000\r\n\r\n" + Part);
     }},
    {"connection_reset",
     [](const HttpRequest&, HttpConnection& c) {
         c.send(Head + "\r\n" + Part);
         c.pause(50ms);
         c.reset();
     }},
    {"malformed_chunk",
     [](const HttpRequest&, HttpConnection& c) {
         c.send(Head + "Transfer-Encoding: chunked\r\n\r\n10\r\n0123456789abcdef\r\nzz\r\n");
     }},
    {"chunked_body_without_its_last_chunk",
     [](const HttpRequest&, HttpConnection& c) {
         c.send(Head + "Transfer-Encoding: chunked\r\n\r\n10\r\n0123456789abcdef\r\n");
     }},
    {"silence_after_the_headers",
     [](const HttpRequest&, HttpConnection& c) {
         c.send(Head + "Content-Length: 9000\r\n\r\n");
         c.holdUntilClientCloses();
     }},
    {"stall_in_the_middle_of_the_body",
     [](const HttpRequest&, HttpConnection& c) {
         c.send(Head + "Content-Length: 9000\r\n\r\n" + Part);
         c.holdUntilClientCloses();
     }},
    // A whole answer, but never silent for long and far slower than the crawl limit.
    {"crawling_server",
     [](const HttpRequest&, HttpConnection& c) {
         c.send(Head + "Content-Length: 60\r\n\r\n");
         for (int i = 0; i < 60; ++i) {
             c.pause(100ms);
             c.send("c");
         }
     }},
    {"conflicting_content_lengths",
     [](const HttpRequest&, HttpConnection& c) {
         c.send(Head + "Content-Length: 9000\r\nContent-Length: 3000\r\n\r\n" + Part);
     }},
    // An error status is the final answer whatever Location it names, so it replaces the old
    // file at the end of its headers even when its body never comes.
    {"error_with_a_location_cut_before_its_body",
     [](const HttpRequest&, HttpConnection& c) {
         c.send("HTTP/1.1 400 Bad Request\r\nConnection: close\r\nLocation: /elsewhere\r\n"
                "Content-Length: 9000\r\n\r\n");
     }},
    // A redirect that names nowhere to go is not followed, so it is the final answer too.
    {"redirect_without_a_location_cut_before_its_body",
     [](const HttpRequest&, HttpConnection& c) {
         c.send("HTTP/1.1 301 Moved Permanently\r\nConnection: close\r\n"
                "Content-Length: 9000\r\n\r\n");
     }},
    {"redirect_to_an_empty_location_cut_before_its_body",
     [](const HttpRequest&, HttpConnection& c) {
         c.send("HTTP/1.1 302 Found\r\nConnection: close\r\nLocation: \r\n"
                "Content-Length: 9000\r\n\r\n");
     }},
};

class BrokenTransferTest : public DownloadFileTest,
                           public testing::WithParamInterface<BrokenTransfer> {};

TEST_P(BrokenTransferTest, LeavesNoDestination) {
    writeFile(m_destination, "earlier download");
    m_server.handle("/feed", GetParam().handler);

    const Download result = download("/feed");

    EXPECT_EQ(result.end, DownloadEnd::NoAnswer);
    EXPECT_EQ(result.bytes, 0u);
    EXPECT_FALSE(test_support::fileExists(m_destination));
}

INSTANTIATE_TEST_SUITE_P(Kinds, BrokenTransferTest, testing::ValuesIn(brokenTransfers),
                         [](const auto& info) { return std::string(info.param.name); });

struct FileFault {
    const char* name;
    sys_io::Operation operation;
    long skip;
    int error;
    const char* message;
};

const FileFault fileFaults[] = {
    {"create_denied", sys_io::Operation::Open, 0, EACCES, "File access denied"},
    {"disk_full_part_way", sys_io::Operation::Write, 1, ENOSPC, "Disk full"},
    {"short_write", sys_io::Operation::Write, 1, sys_io::ShortWrite, "Disk full"},
    {"write_fails", sys_io::Operation::Write, 0, EIO, "I/O error 5"},
    {"close_fails", sys_io::Operation::Close, 0, EIO, "I/O error 5"},
};

class FileFaultTest : public DownloadFileTest, public testing::WithParamInterface<FileFault> {};

// Whatever failed, no partial file is left to fill the disk until the next download.
TEST_P(FileFaultTest, ThrowsTheFileErrorLeavesNoFileAndCanDownloadAgain) {
    const FileFault& fault = GetParam();
    const std::string body = binaryBody(200'000);
    m_server.handle("/feed", test_support::answer(200, body));
    {
        const sys_io::ScopedFault injected{
            {fault.operation, m_destination, fault.skip, fault.error, false}};
        EXPECT_EQ(fileErrorOf([&] { download("/feed"); }), fault.message);
        EXPECT_EQ(injected.injected(), 1);
    }
    EXPECT_FALSE(test_support::fileExists(m_destination));
    expectStored(download("/feed"), 200, body, m_destination);
}

INSTANTIATE_TEST_SUITE_P(Kinds, FileFaultTest, testing::ValuesIn(fileFaults),
                         [](const auto& info) { return std::string(info.param.name); });

struct StatusLine {
    const char* name;
    const char* head; // the status line and any header of its own, each ending in CR LF
    long status;
};

// The status is libcurl's reading of the line; a 3xx that names no new address is the answer.
const StatusLine statusLines[] = {
    {"two_spaces", "HTTP/1.1  503 Service Unavailable\r\n", 503},
    {"space_and_tab", "HTTP/1.1 \t500 Oops\r\n", 500},
    {"three_spaces_http_1_0", "HTTP/1.0   404 Not Found\r\n", 404},
    {"final_300", "HTTP/1.1 300 Multiple Choices\r\n", 300},
    {"301_without_location", "HTTP/1.1 301 Moved Permanently\r\n", 301},
    {"302_with_an_empty_location", "HTTP/1.1 302 Found\r\nLocation: \r\n", 302},
};

class StatusLineTest : public DownloadFileTest, public testing::WithParamInterface<StatusLine> {};

TEST_P(StatusLineTest, GivesTheStatusAndStoresThePage) {
    const std::string page = "<html>the page</html>";
    const std::string head = GetParam().head;
    m_server.handle("/feed", [&](const HttpRequest&, HttpConnection& connection) {
        connection.send(head + "Content-Length: " + std::to_string(page.size()) +
                        "\r\nConnection: close\r\n\r\n" + page);
    });

    expectStored(download("/feed"), GetParam().status, page, m_destination);
}

INSTANTIATE_TEST_SUITE_P(Lines, StatusLineTest, testing::ValuesIn(statusLines),
                         [](const auto& info) { return std::string(info.param.name); });

struct Scheme {
    const char* name;
    const char* prefix; // followed by the listener's host and the path
};

// Each points at a listener that would take the connection; none may be made.
const Scheme otherSchemes[] = {
    {"gopher", "gopher://"}, {"dict", "dict://"},    {"ftp", "ftp://"},
    {"telnet", "telnet://"}, {"without_scheme", ""},
};

class OtherSchemeTest : public DownloadFileTest, public testing::WithParamInterface<Scheme> {};

TEST_P(OtherSchemeTest, IsNoAnswerWithoutAConnection) {
    writeFile(m_destination, "earlier download");

    const Download result = downloadFrom(GetParam().prefix + m_server.host() + "/feed");

    EXPECT_EQ(result.end, DownloadEnd::NoAnswer);
    EXPECT_EQ(m_server.connections(), 0u);
    EXPECT_EQ(readFile(m_destination), "earlier download");
}

INSTANTIATE_TEST_SUITE_P(Schemes, OtherSchemeTest, testing::ValuesIn(otherSchemes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DownloadFileTest, FileAddressInstallsNoLocalFile) {
    const std::string local = m_elsewhere.write("local", "a file of this machine");

    EXPECT_EQ(downloadFrom("file://" + local).end, DownloadEnd::NoAnswer);

    EXPECT_FALSE(test_support::fileExists(m_destination));
}

TEST_F(DownloadFileTest, SchemeIsReadWithoutRegardToCase) {
    m_server.handle("/feed", test_support::answer(200, "the feed"));

    expectStored(downloadFrom("HTTP://" + m_server.host() + "/feed"), 200, "the feed",
                 m_destination);
}

TEST_F(DownloadFileTest, RedirectToAnotherSchemeIsNoAnswerWithoutAConnection) {
    test_support::LoopbackHttpServer ftpServer;
    m_server.handle("/old", test_support::redirectTo("ftp://" + ftpServer.host() + "/feed"));

    EXPECT_EQ(download("/old").end, DownloadEnd::NoAnswer);

    EXPECT_EQ(ftpServer.connections(), 0u);
    EXPECT_FALSE(test_support::fileExists(m_destination));
}

struct Coding {
    const char* name;
    const char* headers; // whole lines ending in CR LF
    std::string body;
    bool stored;
};

// What we never asked for is never stored as it came; "identity" is no coding at all.
const Coding codings[] = {
    {"gzip", "Content-Encoding: gzip\r\n", "\x1f\x8b\x08 packed", false},
    {"br", "Content-Encoding: br\r\n", "packed", false},
    {"gzip_with_an_empty_body", "Content-Encoding: gzip\r\n", "", false},
    {"gzip_after_identity", "Content-Encoding: identity\r\nContent-Encoding: gzip\r\n", "packed",
     false},
    {"identity_then_gzip_in_one_line", "Content-Encoding: identity, gzip\r\n", "packed", false},
    {"identity", "Content-Encoding: identity\r\n", "the feed", true},
    // Codings are named without regard to case.
    {"identity_in_capitals", "Content-Encoding: IDENTITY\r\n", "the feed", true},
};

class CodingTest : public DownloadFileTest, public testing::WithParamInterface<Coding> {};

TEST_P(CodingTest, StoresOnlyAnUncodedBody) {
    const Coding& coding = GetParam();
    writeFile(m_destination, "earlier download");
    m_server.handle("/feed", [&](const HttpRequest&, HttpConnection& connection) {
        connection.send(test_support::httpResponse(200, coding.body, coding.headers));
    });

    const Download result = download("/feed");

    if (coding.stored) {
        expectStored(result, 200, coding.body, m_destination);
    } else {
        EXPECT_EQ(result.end, DownloadEnd::NoAnswer);
        EXPECT_FALSE(test_support::fileExists(m_destination));
    }
}

INSTANTIATE_TEST_SUITE_P(Codings, CodingTest, testing::ValuesIn(codings),
                         [](const auto& info) { return std::string(info.param.name); });

using Clock = std::chrono::steady_clock;

// Time-outs that never end these transfers by themselves: only the stop can.
constexpr DownloadTimeouts PatientTimeouts{2s, 30s, 1, 60s};
// Half a second, with some slack for a loaded machine.
constexpr auto StopBound = 600ms;

// Long enough for the client to be waiting for the network again when the stop comes.
constexpr auto IdleClient = 100ms;

struct HeldDownload {
    const char* name;
    // Answers in its own way and calls `stopNow` part-way: a crawl sends a byte only every 0.7 s.
    std::function<void(HttpConnection&, const std::function<void()>& stopNow)> serve;
};

const HeldDownload heldDownloads[] = {
    {"silence_after_the_headers",
     [](HttpConnection& c, const std::function<void()>& stopNow) {
         c.send(Head + "Content-Length: 9000\r\n\r\n" + Part);
         c.pause(IdleClient);
         stopNow();
         c.holdUntilClientCloses();
     }},
    {"crawling_server",
     [](HttpConnection& c, const std::function<void()>& stopNow) {
         c.send(Head + "Content-Length: 9000\r\n\r\n");
         for (int i = 0; i < 100; ++i) {
             c.send("c");
             c.pause(IdleClient);
             if (i == 2)
                 stopNow();
             c.pause(700ms - IdleClient);
         }
     }},
    {"fast_server",
     [](HttpConnection& c, const std::function<void()>& stopNow) {
         const std::string block(64 * 1024, 'f');
         c.send(Head + "Content-Length: " + std::to_string(4000 * block.size()) + "\r\n\r\n");
         for (int i = 0; i < 4000; ++i) {
             if (i == 16)
                 stopNow();
             c.send(block);
         }
     }},
};

class StopTest : public DownloadFileTest, public testing::WithParamInterface<HeldDownload> {};

TEST_P(StopTest, EndsWithinHalfASecondAndLeavesNoFile) {
    std::atomic<bool> stop{false};
    Clock::time_point stoppedAt;
    m_server.handle("/feed", [&](const HttpRequest&, HttpConnection& connection) {
        GetParam().serve(connection, [&] {
            stoppedAt = Clock::now();
            stop = true;
        });
    });

    const Download result = downloadFrom(m_server.url("/feed"), PatientTimeouts, stop);
    const auto took = Clock::now() - stoppedAt;

    ASSERT_TRUE(stop);
    EXPECT_EQ(result.end, DownloadEnd::Stopped);
    EXPECT_LT(took, StopBound);
    EXPECT_FALSE(test_support::fileExists(m_destination));
}

INSTANTIATE_TEST_SUITE_P(Servers, StopTest, testing::ValuesIn(heldDownloads),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DownloadFileTest, StopBeforeTheCallEndsAtOnceWithoutAConnection) {
    const std::atomic<bool> stop{true};
    m_server.handle("/feed", test_support::answer(200, "the feed"));

    EXPECT_EQ(downloadFrom(m_server.url("/feed"), ShortTimeouts, stop).end, DownloadEnd::Stopped);

    EXPECT_EQ(m_server.connections(), 0u);
    EXPECT_FALSE(test_support::fileExists(m_destination));
}

// The folder is held by its descriptor, so a rename of its path cannot move the download.
TEST_F(DownloadFileTest, FileLandsInTheHeldFolderAfterItWasRenamed) {
    const std::string folder = m_dir.file("feed");
    const std::string renamed = m_dir.file("renamed");
    std::filesystem::create_directory(folder);
    const OpenFolder held{folder};
    std::filesystem::rename(folder, renamed);
    m_server.handle("/feed", test_support::answer(200, "the feed"));

    const Download result =
        runDownload(m_server.url("/feed"), held.fd(), "temp", ShortTimeouts, NoStop);

    expectStored(result, 200, "the feed", renamed + "/temp");
    EXPECT_FALSE(std::filesystem::exists(folder));
}

// 0 when a download, with the download module missing, failed with the error that says so: no
// request sent, the earlier file left as it was.
int downloadWithoutTheModule() {
    setDownloadModuleName("libbrenlow-absent-download.so");
    test_support::LoopbackHttpServer server;
    server.handle("/feed", test_support::answer(200, "the feed"));
    const test_support::TempDir dir;
    writeFile(dir.file("temp"), "earlier download");
    const OpenFolder folder{dir.path()};
    std::string error;
    try {
        runDownload(server.url("/feed"), folder.fd(), "temp", ShortTimeouts, NoStop);
    } catch (const LibraryError& failure) {
        error = failure.what();
    }
    const bool failed = error.starts_with("The download library could not be loaded: "
                                          "libbrenlow-absent-download.so: ") &&
                        server.connections() == 0 &&
                        readFile(dir.file("temp")) == "earlier download";
    return failed ? 0 : 1;
}

// The module is loaded by the first download of a process, so the missing one is tried in a
// fresh process of its own, whatever this one downloaded before.
TEST(DownloadWithoutTheModuleTest, SaysTheLibraryCouldNotBeLoadedAndTouchesNoFile) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(downloadWithoutTheModule()), testing::ExitedWithCode(0), "");
}

} // namespace
