#include "http_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace {

// Checked before each recv, so the head can pass this limit by up to one 2048-byte read; reading
// then stops and whatever arrived is parsed as it is.
constexpr std::size_t MaxRequestHead = 16 * 1024;

[[noreturn]] void failSystem(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

void sendAll(int connection, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n =
            ::send(connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        sent += static_cast<std::size_t>(n);
    }
}

const char* reason(int status) {
    // Every status other than 200 and 404 is given the phrase "Bad Request".
    return status == 200 ? "OK" : status == 404 ? "Not Found" : "Bad Request";
}

} // namespace

HttpListener::HttpListener(std::uint16_t port) {
    m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_socket < 0)
        failSystem("socket");
    const int reuse = 1;
    ::setsockopt(m_socket, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    socklen_t length = sizeof address;
    // getsockname reads back the port the system chose when 0 was given.
    if (::bind(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_socket, 8) != 0 ||
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // errno is saved first, because close may change it before the exception is built.
        const int error = errno;
        ::close(m_socket);
        throw std::system_error(error, std::generic_category(), "listen on 127.0.0.1");
    }
    m_port = ntohs(address.sin_port);
}

HttpListener::~HttpListener() {
    ::close(m_socket);
}

void HttpListener::run(const Handler& handler) {
    while (true) {
        const int connection = ::accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        // A client that connects and sends nothing must not block the others for long.
        const timeval limit{5, 0};
        ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        answer(connection, handler);
        ::shutdown(connection, SHUT_WR);
        ::close(connection);
    }
}

void HttpListener::answer(int connection, const Handler& handler) {
    std::string head;
    char buffer[2048];
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < MaxRequestHead) {
        const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
        if (n <= 0)
            return;
        head.append(buffer, static_cast<std::size_t>(n));
    }
    // "GET /path HTTP/1.1": the path lies between the first two spaces.
    const std::size_t start = head.find(' ');
    const std::size_t end = head.find(' ', start + 1);
    // The reply stays 400 unless the head starts with "GET " and has two spaces; "GET /feed
    // HTTP/1.1" hands "/feed" to the handler.
    Reply reply{400, "bad request"};
    if (start != std::string::npos && end != std::string::npos && head.starts_with("GET "))
        reply = handler(head.substr(start + 1, end - start - 1));
    sendAll(connection, "HTTP/1.1 " + std::to_string(reply.status) + " " + reason(reply.status) +
                            "\r\nContent-Type: text/xml\r\nContent-Length: " +
                            std::to_string(reply.body.size()) + "\r\nConnection: close\r\n\r\n" +
                            reply.body);
}
