#include "update_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// What the Update makes of an answer that is not a plain 200 with a plain body, and how a stop
// request ends it.
namespace {

using namespace update_test;

// The status line and headers of an answer, and its body: a page large enough to pass for a feed.
struct OddAnswer {
    const char* name;
    std::string head;
};

const OddAnswer oddAnswers[] = {
    {"error_status_after_two_spaces", "HTTP/1.1  503 Service Unavailable\r\n"},
    {"error_status_after_a_tab", "HTTP/1.1 \t500 Oops\r\n"},
    {"not_found_after_three_spaces", "HTTP/1.0   404 Not Found\r\n"},
    {"multiple_choices", "HTTP/1.1 300 Multiple Choices\r\n"},
    {"moved_without_a_location", "HTTP/1.1 301 Moved Permanently\r\n"},
    {"found_with_an_empty_location", "HTTP/1.1 302 Found\r\nLocation: \r\n"},
    {"gzip_coding_never_asked_for", "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n"},
    {"brotli_coding_never_asked_for", "HTTP/1.1 200 OK\r\nContent-Encoding: br\r\n"},
};

class OddAnswerTest : public UpdateTest, public testing::WithParamInterface<OddAnswer> {};

TEST_P(OddAnswerTest, IsAFailedDownloadThatChangesNothing) {
    m_server.handle(
        FeedPath, [head = GetParam().head](const HttpRequest&, HttpConnection& connection) {
            connection.send(head + "Content-Length: " + std::to_string(SmallestFeed.size()) +
                            "\r\nConnection: close\r\n\r\n" + SmallestFeed);
        });

    EXPECT_EQ(fileErrorOf([&] { update(); }), "File not found");
    expectUntouchedAfterError();
}

INSTANTIATE_TEST_SUITE_P(Answers, OddAnswerTest, testing::ValuesIn(oddAnswers),
                         [](const auto& info) { return std::string(info.param.name); });

// A feed of 1,000 lines, and the first 100,000 bytes of it: more than enough to pass for a feed.
const std::string WholeFeed = lines(1000, 126);
const std::string CutFeed = WholeFeed.substr(0, 100'000);

std::string chunked(std::string_view body) {
    char size[16];
    std::snprintf(size, sizeof size, "%zx\r\n", body.size());
    return size + std::string(body) + "\r\n0\r\n\r\n";
}

// The start of a gzip stream of `body` in stored deflate blocks, cut before its last block and
// its trailer: a reader that unpacks it gets `body` and no sign that more was due.
std::string cutGzipStream(std::string_view body) {
    std::string stream{"\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10};
    for (std::size_t at = 0; at < body.size(); at += 0xffff) {
        const std::string_view block = body.substr(at, 0xffff);
        const auto size = static_cast<std::uint16_t>(block.size());
        const auto complement = static_cast<std::uint16_t>(~size);
        stream += '\0';
        for (const std::uint16_t value : {size, complement}) {
            stream += static_cast<char>(value & 0xff);
            stream += static_cast<char>(value >> 8);
        }
        stream += block;
    }
    return stream;
}

const std::string Ok = "HTTP/1.1 200 OK\r\nConnection: close\r\n";

// Whole answers, framing and all, that are either the feed whole or no answer to install.
struct FramedAnswer {
    const char* name;
    std::string bytes;
    bool installs;
};

const FramedAnswer framedAnswers[] = {
    {"length_list", Ok + "Content-Length: 100000, 128000\r\n\r\n" + WholeFeed, false},
    {"length_list_of_equal_values", Ok + "Content-Length: 128000, 128000\r\n\r\n" + WholeFeed,
     false},
    {"two_lengths_of_equal_value",
     Ok + "Content-Length: 128000\r\nContent-Length: 128000\r\n\r\n" + WholeFeed, false},
    {"lengths_parted_by_a_space", Ok + "Content-Length: 100000 128000\r\n\r\n" + WholeFeed, false},
    {"junk_after_the_length", Ok + "Content-Length: 100000abc\r\n\r\n" + WholeFeed, false},
    {"length_with_a_sign", Ok + "Content-Length: +128000\r\n\r\n" + WholeFeed, false},
    {"cut_gzip_transfer_coding_in_whole_chunks",
     Ok + "Transfer-Encoding: gzip, chunked\r\n\r\n" + chunked(cutGzipStream(CutFeed)), false},
    {"cut_gzip_transfer_coding_with_its_length",
     Ok + "Transfer-Encoding: gzip\r\nContent-Length: " +
         std::to_string(cutGzipStream(CutFeed).size()) + "\r\n\r\n" + cutGzipStream(CutFeed),
     false},
    {"partial_content",
     "HTTP/1.1 206 Partial Content\r\nConnection: close\r\nContent-Range: bytes 0-99999/128000"
     "\r\nContent-Length: 100000\r\n\r\n" +
         CutFeed,
     false},
    {"no_content", "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n", false},
    {"ok", Ok + "Content-Length: 128000\r\n\r\n" + WholeFeed, true},
    {"ok_in_chunks", Ok + "Transfer-Encoding: chunked\r\n\r\n" + chunked(WholeFeed), true},
    {"ok_with_leading_zeros", Ok + "Content-Length: 000128000\r\n\r\n" + WholeFeed, true},
    {"non_authoritative_information",
     "HTTP/1.1 203 Non-Authoritative Information\r\nConnection: close\r\nContent-Length: 128000"
     "\r\n\r\n" +
         WholeFeed,
     true},
};

class FramedAnswerTest : public UpdateTest, public testing::WithParamInterface<FramedAnswer> {};

TEST_P(FramedAnswerTest, InstallsTheWholeFeedOrIsAFailedDownload) {
    m_server.handle(FeedPath, [&](const HttpRequest&, HttpConnection& connection) {
        connection.send(GetParam().bytes);
    });

    if (GetParam().installs) {
        update();
        EXPECT_EQ(m_window.m_calls, Installed);
        EXPECT_EQ(readFile(m_oddsPath), WholeFeed);
    } else {
        EXPECT_EQ(fileErrorOf([&] { update(); }), "File not found");
        expectUntouchedAfterError();
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, FramedAnswerTest, testing::ValuesIn(framedAnswers),
                         [](const auto& info) { return std::string(info.param.name); });

// However odd its status, a page too small for a feed is what the operator sends between
// updates.
TEST_F(UpdateTest, SmallPageWithASpacedErrorStatusBringsTheWaitMessage) {
    m_server.handle(FeedPath, [](const HttpRequest&, HttpConnection& connection) {
        connection.send("HTTP/1.1  503 Service Unavailable\r\nContent-Length: 4\r\n"
                        "Connection: close\r\n\r\nbusy");
    });

    update();

    EXPECT_EQ(m_window.m_calls, Refused);
    EXPECT_EQ(readFile(m_oddsPath), OldOdds);
    EXPECT_EQ(feed_test::filesIn(m_dir.path()), std::vector<std::string>{"odds.xml"});
}

TEST_F(UpdateTest, IdentityCodingIsAPlainBody) {
    m_server.handle(FeedPath, [](const HttpRequest&, HttpConnection& connection) {
        connection.send(
            test_support::httpResponse(200, SmallestFeed, "Content-Encoding: identity\r\n"));
    });

    update();

    EXPECT_EQ(m_window.m_calls, Installed);
    EXPECT_EQ(readFile(m_oddsPath), SmallestFeed);
}

// A window whose long work meets a stop request: the close of the window or a signal arriving
// just as the download or the copy starts.
class StoppingWindow : public FakeWindow {
public:
    explicit StoppingWindow(int stopAtWork) : m_stopAtWork{stopAtWork} {}
    void runLongWork(const std::function<void()>& work) override {
        m_calls.push_back("work");
        if (++m_works == m_stopAtWork)
            m_stop = true;
        work();
    }

private:
    int m_stopAtWork;
    int m_works{};
};

struct StopCase {
    const char* name;
    int stopAtWork;
    std::vector<std::string> calls;
};

const StopCase stopCases[] = {
    {"during_the_download", 1, {"show panel", "events", "work", "hide panel"}},
    {"during_the_copy", 2, {"show panel", "events", "work", "hide panel", "work"}},
};

class UpdateStopTest : public UpdateTest, public testing::WithParamInterface<StopCase> {};

TEST_P(UpdateStopTest, EndsWithoutRebuildErrorOrLeftovers) {
    serve(lines(3000, 126));
    StoppingWindow window{GetParam().stopAtWork};

    EXPECT_FALSE(
        runUpdate({{m_dir.path(), m_server.url(FeedPath)}, m_odds, window.m_stop}, window));

    EXPECT_EQ(window.m_calls, GetParam().calls);
    EXPECT_EQ(readFile(m_oddsPath), OldOdds);
    EXPECT_EQ(feed_test::filesIn(m_dir.path()), std::vector<std::string>{"odds.xml"});
    EXPECT_EQ(feed_test::openDescriptors(m_dir.path()), 0);
}

INSTANTIATE_TEST_SUITE_P(Stops, UpdateStopTest, testing::ValuesIn(stopCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A stop while one long line is copied ends the copy within that line: the stop comes once the
// copy has written its first piece.
TEST_F(UpdateTest, StopDuringALongLineEndsTheCopyWithinIt) {
    constexpr std::size_t LineSize = std::size_t{32} << 20;
    serveOneLongLine(LineSize);
    std::atomic<bool> ended{false};
    std::thread closer{[&] {
        while (!ended && !m_window.m_stop) {
            std::error_code error;
            for (const auto& entry : std::filesystem::directory_iterator(m_dir.path(), error)) {
                if (entry.path().filename().string().starts_with("odds.xml.new-") &&
                    entry.file_size(error) > 0)
                    m_window.m_stop = true;
            }
            std::this_thread::sleep_for(1ms);
        }
    }};

    const bool installed =
        runUpdate({{m_dir.path(), m_server.url(FeedPath)}, m_odds, m_window.m_stop}, m_window);
    ended = true;
    closer.join();

    EXPECT_FALSE(installed);
    EXPECT_EQ(readFile(m_oddsPath), OldOdds);
    EXPECT_EQ(feed_test::filesIn(m_dir.path()), std::vector<std::string>{"odds.xml"});
}

// The window closed while the wait message shows: the message goes and so does the Update, with
// no rebuild of the old odds.
class ClosedAtTheWaitMessage : public FakeWindow {
public:
    void showWaitMessage(const std::string& text) override {
        FakeWindow::showWaitMessage(text);
        m_stop = true;
    }
};

TEST_F(UpdateTest, StopAtTheWaitMessageEndsWithoutRebuildOrLeftovers) {
    serve("too soon");
    ClosedAtTheWaitMessage window;

    EXPECT_FALSE(
        runUpdate({{m_dir.path(), m_server.url(FeedPath)}, m_odds, window.m_stop}, window));

    EXPECT_EQ(window.m_calls,
              (std::vector<std::string>{"show panel", "events", "hide panel", "wait: " + Wait}));
    EXPECT_EQ(readFile(m_oddsPath), OldOdds);
    EXPECT_EQ(feed_test::filesIn(m_dir.path()), std::vector<std::string>{"odds.xml"});
    EXPECT_EQ(feed_test::openDescriptors(m_dir.path()), 0);
}

} // namespace
