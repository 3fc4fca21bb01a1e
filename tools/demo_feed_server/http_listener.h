#pragma once

#include <cstdint>
#include <functional>
#include <string>

// A minimal HTTP/1.1 server on 127.0.0.1: one request per connection, one connection at a time.
class HttpListener {
public:
    struct Reply {
        int status;
        std::string body;
    };
    using Handler = std::function<Reply(const std::string& path)>;

    // Port 0 lets the system choose a free port.
    explicit HttpListener(std::uint16_t port);
    ~HttpListener();
    HttpListener(const HttpListener&) = delete;
    HttpListener& operator=(const HttpListener&) = delete;

    std::uint16_t port() const { return m_port; }
    // Answers requests until the process ends.
    [[noreturn]] void run(const Handler& handler);

private:
    void answer(int connection, const Handler& handler);

    int m_socket{-1};
    std::uint16_t m_port{};
};
