#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace test_support {

struct HttpRequest {
    std::string method;
    std::string target;
    std::vector<std::pair<std::string, std::string>> headers;

    // The value of the first header of that name, ignoring case; empty when it was not sent.
    std::string header(std::string_view name) const;
    bool hasHeader(std::string_view name) const;
};

// The server's end of one connection. A handler writes the answer byte by byte as it likes, so
// that tests can also answer in the broken ways a real network does.
class HttpConnection {
public:
    HttpConnection(int socket, int stopSignal) : m_socket{socket}, m_stopSignal{stopSignal} {}
    // Closes the connection: in order, or with a reset when asked for one.
    ~HttpConnection();
    HttpConnection(const HttpConnection&) = delete;
    HttpConnection& operator=(const HttpConnection&) = delete;

    void send(std::string_view bytes);
    // Waits; returns early when the server stops.
    void pause(std::chrono::milliseconds time);
    // Sends nothing more until the client gives up or the server stops.
    void holdUntilClientCloses();
    // The connection ends with a reset instead of an orderly close.
    void reset();

private:
    int m_socket;
    int m_stopSignal;
    bool m_reset{};
};

using HttpHandler = std::function<void(const HttpRequest&, HttpConnection&)>;

// A complete answer with its Content-Length; `extraHeaders` are whole lines ending in CR LF.
std::string httpResponse(int status, std::string_view body, std::string_view extraHeaders = {});
HttpHandler answer(int status, std::string body);
HttpHandler redirectTo(std::string location);

// An HTTP server on 127.0.0.1 and a free port, answering one connection at a time on its own
// thread until it is destroyed. Paths without a handler get a 404. The constructor returns once
// that thread waits for its first connection, so that a test may fork right away: a fork while
// the thread is still starting (and holds the allocator's lock) can leave the child stuck.
class LoopbackHttpServer {
public:
    LoopbackHttpServer();
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    void handle(std::string path, HttpHandler handler);
    std::uint16_t port() const { return m_port; }
    // "127.0.0.1:port", as a host for a URL.
    std::string host() const;
    std::string url(std::string_view path) const;
    std::vector<HttpRequest> requests() const;
    // How many connections were accepted, whether or not a request followed.
    std::size_t connections() const;

private:
    void serve();
    void answerConnection(int socket);

    int m_listener{-1};
    int m_stopPipe[2]{-1, -1};
    std::uint16_t m_port{};
    mutable std::mutex m_mutex;
    std::map<std::string, HttpHandler, std::less<>> m_handlers;
    std::vector<HttpRequest> m_requests;
    std::size_t m_connections{};
    std::atomic<bool> m_waiting{};
    std::thread m_thread;
};

// An address on 127.0.0.1 where nothing listens, so that connecting is refused.
std::string refusedUrl(std::string_view path);

} // namespace test_support
