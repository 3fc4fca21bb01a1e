#include "tests/support/loopback_http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace test_support {
namespace {

// The limit is checked before each read, so a head can pass it by up to one 4096-byte read before
// the connection is dropped.
constexpr std::size_t MaxRequestHead = 64 * 1024;

[[noreturn]] void failSystem(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

// The port comes back in network byte order; with port 0 at bind, this is how the chosen port is
// learned.
std::uint16_t boundPort(int socket) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        failSystem("getsockname");
    return ntohs(address.sin_port);
}

// A TCP socket bound to 127.0.0.1 and a port the system chooses.
int bindLoopback() {
    // With SOCK_CLOEXEC the descriptor is not inherited by a program that a forked child execs.
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        failSystem("socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The zero-initialised sin_port is 0, so bind takes any free port.
    if (::bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(s);
        failSystem("bind");
    }
    return s;
}

// Waits until `socket` is readable; false when the server is stopping or time ran out first.
bool waitReadable(int socket, int stopSignal, int timeoutMs) {
    pollfd fds[] = {{socket, POLLIN, 0}, {stopSignal, POLLIN, 0}};
    while (true) {
        const int ready = ::poll(fds, 2, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        // Returns true only when the socket is ready and the stop pipe is not, so a stop wins even
        // when both are ready; a timeout (0) or any error other than EINTR gives false.
        return ready > 0 && fds[1].revents == 0 && fds[0].revents != 0;
    }
}

std::string reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

bool sameName(std::string_view a, std::string_view b) {
    // Because the sizes are compared first, a prefix never matches, and strncasecmp reads exactly
    // a.size() bytes, so no terminating NUL is needed.
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// Trace for "GET /a HTTP/1.1\r\nHost: x\r\n\r\n": method "GET", target "/a", then the header
// ("Host", "x"). The empty line that follows has no colon and is skipped, and the loop stops once
// lineEnd + 2 reaches the end of the head.
bool parseRequest(const std::string& head, HttpRequest& request) {
    std::size_t lineEnd = head.find("\r\n");
    const std::string first = head.substr(0, lineEnd);
    const std::size_t space1 = first.find(' ');
    const std::size_t space2 = first.find(' ', space1 + 1);
    if (space1 == std::string::npos || space2 == std::string::npos)
        return false;
    request.method = first.substr(0, space1);
    request.target = first.substr(space1 + 1, space2 - space1 - 1);
    while (lineEnd != std::string::npos && lineEnd + 2 < head.size()) {
        const std::size_t begin = lineEnd + 2;
        lineEnd = head.find("\r\n", begin);
        const std::string line = head.substr(begin, lineEnd - begin);
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        // A header with nothing but spaces after its colon gets an empty value.
        const std::size_t value = line.find_first_not_of(' ', colon + 1);
        request.headers.emplace_back(line.substr(0, colon),
                                     value == std::string::npos ? "" : line.substr(value));
    }
    return true;
}

} // namespace

std::string HttpRequest::header(std::string_view name) const {
    for (const auto& [key, value] : headers)
        if (sameName(key, name))
            return value;
    return {};
}

bool HttpRequest::hasHeader(std::string_view name) const {
    for (const auto& header : headers)
        if (sameName(header.first, name))
            return true;
    return false;
}

void HttpConnection::send(std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL makes a send to a peer that has closed fail with an error instead of
        // raising SIGPIPE.
        const ssize_t n = ::send(m_socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        // The client may have given up already; what it did not take is of no interest.
        if (n <= 0)
            return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void HttpConnection::pause(std::chrono::milliseconds time) {
    // Only the stop pipe is polled, so this returns after `time` or as soon as the server stops.
    pollfd stop{m_stopSignal, POLLIN, 0};
    ::poll(&stop, 1, static_cast<int>(time.count()));
}

void HttpConnection::holdUntilClientCloses() {
    char discard[512];
    // Incoming bytes are read and thrown away until recv reports the peer's close (0) or an error.
    while (waitReadable(m_socket, m_stopSignal, -1))
        if (::recv(m_socket, discard, sizeof discard, 0) <= 0)
            return;
}

HttpConnection::~HttpConnection() {
    if (m_reset) {
        // A linger of zero seconds makes close drop any unsent data and send a reset; otherwise
        // SHUT_WR sends an orderly FIN before the close.
        const linger abort{1, 0};
        ::setsockopt(m_socket, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    } else {
        ::shutdown(m_socket, SHUT_WR);
    }
    ::close(m_socket);
}

void HttpConnection::reset() {
    m_reset = true;
}

// Example: httpResponse(404, "not found") gives "HTTP/1.1 404 Not Found\r\nContent-Length:
// 9\r\nConnection: close\r\n\r\nnot found".
std::string httpResponse(int status, std::string_view body, std::string_view extraHeaders) {
    std::string response = "HTTP/1.1 " + std::to_string(status) + " " + reasonPhrase(status) +
                           "\r\nContent-Length: " + std::to_string(body.size()) +
                           "\r\nConnection: close\r\n";
    response += extraHeaders;
    response += "\r\n";
    response += body;
    return response;
}

HttpHandler answer(int status, std::string body) {
    return [status, body = std::move(body)](const HttpRequest&, HttpConnection& connection) {
        connection.send(httpResponse(status, body));
    };
}

HttpHandler redirectTo(std::string location) {
    return [location = std::move(location)](const HttpRequest&, HttpConnection& connection) {
        connection.send(httpResponse(302, "Moved", "Location: " + location + "\r\n"));
    };
}

// The listener is bound, listening and its port known before the thread starts, so url() and
// host() work as soon as the constructor returns.
LoopbackHttpServer::LoopbackHttpServer() {
    m_listener = bindLoopback();
    if (::listen(m_listener, 16) != 0 || ::pipe2(m_stopPipe, O_CLOEXEC) != 0) {
        ::close(m_listener);
        failSystem("listen");
    }
    m_port = boundPort(m_listener);
    m_thread = std::thread([this] {
        m_waiting = true;
        m_waiting.notify_one();
        serve();
    });
    // Blocks on the atomic until the thread has set it, just before it enters serve.
    m_waiting.wait(false);
}

LoopbackHttpServer::~LoopbackHttpServer() {
    // Nothing ever reads this byte, so the pipe stays readable and every later wait in serve,
    // waitReadable and pause returns at once; join then waits for any connection in progress to
    // end.
    const char stop = 's';
    [[maybe_unused]] const ssize_t written = ::write(m_stopPipe[1], &stop, 1);
    m_thread.join();
    ::close(m_listener);
    ::close(m_stopPipe[0]);
    ::close(m_stopPipe[1]);
}

void LoopbackHttpServer::handle(std::string path, HttpHandler handler) {
    std::lock_guard lock{m_mutex};
    // A path that is registered again replaces its handler, and matching is exact against the
    // request target, query string included.
    m_handlers[std::move(path)] = std::move(handler);
}

std::string LoopbackHttpServer::host() const {
    return "127.0.0.1:" + std::to_string(m_port);
}

std::string LoopbackHttpServer::url(std::string_view path) const {
    return "http://" + host() + std::string(path);
}

std::vector<HttpRequest> LoopbackHttpServer::requests() const {
    std::lock_guard lock{m_mutex};
    return m_requests;
}

std::size_t LoopbackHttpServer::connections() const {
    std::lock_guard lock{m_mutex};
    return m_connections;
}

void LoopbackHttpServer::serve() {
    while (waitReadable(m_listener, m_stopPipe[0], -1)) {
        const int socket = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0)
            continue;
        {
            std::lock_guard lock{m_mutex};
            // Counted before any byte is read, so connections that never send a request are
            // included.
            ++m_connections;
        }
        answerConnection(socket);
    }
}

void LoopbackHttpServer::answerConnection(int socket) {
    // The connection's destructor closes the socket on every return path below.
    HttpConnection connection{socket, m_stopPipe[0]};
    std::string head;
    char buffer[4096];
    while (head.find("\r\n\r\n") == std::string::npos) {
        // Each read waits at most 5 s; on an oversized head, a timeout, a stop or EOF the
        // connection is closed with nothing sent.
        if (head.size() > MaxRequestHead || !waitReadable(socket, m_stopPipe[0], 5000))
            return;
        const ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
        if (n <= 0)
            return;
        head.append(buffer, static_cast<std::size_t>(n));
    }
    HttpRequest request;
    if (!parseRequest(head, request))
        return;
    // The handler is copied out under the lock and run after it is released, so a test thread may
    // call handle() or requests() while a handler blocks; the request is recorded even when no
    // handler matches.
    HttpHandler handler;
    {
        std::lock_guard lock{m_mutex};
        m_requests.push_back(request);
        const auto it = m_handlers.find(request.target);
        if (it != m_handlers.end())
            handler = it->second;
    }
    if (handler)
        handler(request, connection);
    else
        connection.send(httpResponse(404, "not found"));
}

std::string refusedUrl(std::string_view path) {
    // The port was just free and nothing listens on it: a connection is refused at once.
    const int s = bindLoopback();
    // The port is read and the socket closed, so the address was free a moment ago and nothing is
    // listening on it.
    const std::uint16_t port = boundPort(s);
    ::close(s);
    return "http://127.0.0.1:" + std::to_string(port) + std::string(path);
}

} // namespace test_support
