#include "feed/download_module.h"
#include "tests/feed/feed_test_helpers.h"
#include "tests/robustness/odds_desk.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>

// Answers that a real network or a hostile server may give. An Update ends within the
// shortened time-outs either with the whole feed installed or with "File not found" and
// nothing changed.
namespace robustness {
namespace {

using namespace std::chrono_literals;
using feed_test::fileErrorOf;
using test_support::fileExists;
using test_support::HttpConnection;
using test_support::HttpRequest;
using test_support::readFile;

const std::string Head = "HTTP/1.1 200 OK\r\nConnection: close\r\n";

std::string contentLength(std::size_t size) {
    return "Content-Length: " + std::to_string(size) + "\r\n\r\n";
}

std::string chunk(std::string_view bytes) {
    char size[16];
    std::snprintf(size, sizeof size, "%zx\r\n", bytes.size());
    return size + std::string(bytes) + "\r\n";
}

struct NetworkCase {
    const char* name;
    test_support::HttpHandler handler;
    bool installs;
};

const NetworkCase networkCases[] = {
    {"headers_then_nothing",
     [](const HttpRequest&, HttpConnection& c) {
         c.send(Head + contentLength(NewFeed.size()));
         c.holdUntilClientCloses();
     },
     false},
    // Each byte comes well within the stall limit, the whole tail takes longer than it.
    {"drip_of_single_bytes_completes",
     [](const HttpRequest&, HttpConnection& c) {
         const std::size_t tail = NewFeed.size() - 8;
         c.send(Head + contentLength(NewFeed.size()) + NewFeed.substr(0, tail));
         for (std::size_t at = tail; at < NewFeed.size(); ++at) {
             c.pause(100ms);
             c.send(NewFeed.substr(at, 1));
         }
     },
     true},
    {"chunked_body_broken_in_the_middle",
     [](const HttpRequest&, HttpConnection& c) {
         c.send(Head + "Transfer-Encoding: chunked\r\n\r\n" + chunk(NewFeed.substr(0, 40'000)) +
                "zz\r\n" + chunk(NewFeed.substr(40'000)) + "0\r\n\r\n");
     },
     false},
    {"redirect_loop", test_support::redirectTo(FeedPath), false},
    // The first label is longer than DNS allows, so the resolver gives up on this machine
    // without asking any name server.
    {"redirect_to_a_host_that_does_not_resolve",
     test_support::redirectTo("http://" + std::string(64, 'a') + ".invalid" + FeedPath), false},
    // The status comes from libcurl, which reads a status line with extra blanks too.
    {"error_page_behind_a_spaced_status_line",
     [](const HttpRequest&, HttpConnection& c) {
         c.send("HTTP/1.1  503 Service Unavailable\r\nConnection: close\r\n" +
                contentLength(NewFeed.size()) + NewFeed);
     },
     false},
    // Packed bytes are no feed, whatever they unpack to.
    {"feed_in_a_content_coding",
     [](const HttpRequest&, HttpConnection& c) {
         c.send(Head + "Content-Encoding: gzip\r\n" + contentLength(NewFeed.size()) + NewFeed);
     },
     false},
    {"huge_header_line",
     [](const HttpRequest&, HttpConnection& c) {
         c.send(Head + "X-Filler: " + std::string(200 * 1024, 'h') + "\r\n" +
                contentLength(NewFeed.size()) + NewFeed);
     },
     false},
};

class NetworkFaultTest : public testing::TestWithParam<NetworkCase> {};

TEST_P(NetworkFaultTest, InstallsTheWholeFeedOrChangesNothing) {
    OddsDesk desk;
    desk.m_server.handle(FeedPath, GetParam().handler);

    const std::string error = fileErrorOf([&] { desk.update(); });

    const std::string& expected = GetParam().installs ? NewFeed : OldFeed;
    EXPECT_EQ(error, GetParam().installs ? NoFileError : "File not found");
    EXPECT_EQ(readFile(desk.m_oddsPath), expected);
    EXPECT_EQ(desk.table(), tableOf(expected));
    EXPECT_FALSE(fileExists(desk.m_tempPath));
    EXPECT_EQ(desk.openFilesBesidesHistory(), 0);
}

INSTANTIATE_TEST_SUITE_P(Answers, NetworkFaultTest, testing::ValuesIn(networkCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LargeDownload, StoresA100MegabyteBodyInConstantMemory) {
    constexpr std::size_t BodySize = 100 * 1024 * 1024;
    const std::string block(64 * 1024, 'b');
    OddsDesk desk{OldFeed, Storage::Disk};
    desk.m_server.handle("/big", [&](const HttpRequest&, HttpConnection& c) {
        c.send(Head + contentLength(BodySize));
        for (std::size_t sent = 0; sent < BodySize; sent += block.size())
            c.send(block);
    });
    const PeakMemory memory;

    const std::atomic<bool> noStop{false};

    const Download stored =
        runDownload(desk.m_server.url("/big"), AT_FDCWD, desk.m_tempPath, desk.m_timeouts, noStop);

    EXPECT_EQ(stored.end, DownloadEnd::Answered);
    EXPECT_EQ(stored.bytes, BodySize);
    EXPECT_EQ(std::filesystem::file_size(desk.m_tempPath), BodySize);
    EXPECT_LT(memory.growth(), 16L * 1024 * 1024);
}

} // namespace
} // namespace robustness
