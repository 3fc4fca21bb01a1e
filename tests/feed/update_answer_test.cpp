#include "update_fixture.h"

#include <gtest/gtest.h>

#include <string>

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
