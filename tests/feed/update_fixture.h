#pragma once

#include "board/update.h"

#include "feed_test_helpers.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

// What the Update's tests share: a folder with an old odds.xml, a loopback feed server and a
// window that records what the Update asks of it.
namespace update_test {

using namespace std::chrono_literals;
using feed_test::fileErrorOf;
using feed_test::lines;
using test_support::fileExists;
using test_support::HttpConnection;
using test_support::HttpRequest;
using test_support::readFile;
using test_support::writeFile;

inline constexpr const char* FeedPath = "/xmloddsfeed/tessarineodds.aspx";
inline const std::string OldOdds = "<?xml version=\"1.0\"?>\r\n<stamp>old</stamp>\r\n";
inline const std::string Wait = "Please wait at least 2 min between updates";

// A feed of exactly 501 blocks of 128 bytes, the smallest one installed.
inline const std::string SmallestFeed = lines(501, 126);

inline constexpr uid_t Nobody = 65534;
inline constexpr bool AsNobody = true;

// Runs `action` in a forked child, as nobody when asked and when this process is root, and
// returns the text it gave back.
std::string inChild(const std::function<std::string()>& action, bool asNobody = false);

// Answers with `body` in pieces of 16 KiB a millisecond apart, so that two Updates overlap.
test_support::HttpHandler answerInChunks(std::string body);

// Runs both actions at once in two forked children and returns what each gave back. Both are
// forked from this thread while the loopback servers are idle and then started together: a fork
// while another thread holds a lock (the allocator's, say) could leave a child stuck for ever.
std::array<std::string, 2> inTwoChildren(const std::function<std::string()> (&actions)[2]);

// Records what the Update asks of the window, and stops it as a close of the window would.
class FakeWindow : public UpdateHost {
public:
    void showPanel() override { m_calls.push_back("show panel"); }
    void processPendingEvents() override {
        m_calls.push_back("events");
        if (m_closedByEvent)
            m_stop = true;
    }
    void hidePanel() override { m_calls.push_back("hide panel"); }
    void showWaitMessage(const std::string& text) override { m_calls.push_back("wait: " + text); }

    std::vector<std::string> m_calls;
    bool m_closedByEvent{};
    std::atomic<bool> m_stop{};
};

// "rebuild" stands for the Update telling its caller to rebuild the table.
inline const std::vector<std::string> Installed{"show panel", "events", "hide panel", "rebuild"};
inline const std::vector<std::string> Refused{"show panel", "events", "hide panel", "wait: " + Wait,
                                              "rebuild"};
inline const std::vector<std::string> Failed{"show panel", "events", "hide panel"};

class UpdateTest : public testing::Test {
protected:
    UpdateTest() {
        writeFile(m_oddsPath, OldOdds);
        m_odds.setPath(m_oddsPath);
    }

    // Records a rebuild in the window's calls, with the odds.xml it would read.
    void update(const std::string& url) {
        if (runUpdate({{m_dir.path(), url}, m_odds, m_window.m_stop, {2s, 300ms}}, m_window)) {
            m_window.m_calls.push_back("rebuild");
            m_oddsAtRebuild = readFile(m_oddsPath);
        }
    }
    void update() { update(m_server.url(FeedPath)); }

    void serve(const std::string& body) {
        m_server.handle(FeedPath, test_support::answer(200, body));
    }

    // A feed that is one line of `size` bytes and no line break, sent a piece at a time.
    void serveOneLongLine(std::size_t size) {
        m_server.handle(FeedPath, [size](const test_support::HttpRequest&,
                                         test_support::HttpConnection& connection) {
            const std::string block(64 * 1024, 'x');
            connection.send("HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: " +
                            std::to_string(size) + "\r\n\r\n");
            for (std::size_t sent = 0; sent < size; sent += block.size())
                connection.send(block);
        });
    }

    // After an Update that stopped with an error: odds.xml as it was, no rebuild asked for,
    // nothing half-written left behind, not even the download, and the files released.
    void expectUntouchedAfterError() {
        EXPECT_EQ(m_window.m_calls, Failed);
        EXPECT_EQ(readFile(m_oddsPath), OldOdds);
        EXPECT_EQ(feed_test::filesIn(m_dir.path()), std::vector<std::string>{"odds.xml"});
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

} // namespace update_test
