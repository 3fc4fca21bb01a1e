#pragma once

#include <chrono>
#include <cstdint>
#include <string>

// The window is blocked while a download runs and offers no cancel, so a silent server must not
// hold it for ever.
inline constexpr std::chrono::milliseconds DefaultConnectTimeout{std::chrono::seconds{30}};
inline constexpr std::chrono::milliseconds DefaultStallTimeout{std::chrono::seconds{30}};
// A server that sends a byte now and then never falls silent, so a crawl counts as broken too.
inline constexpr long DefaultCrawlRate = 100; // bytes a second
inline constexpr std::chrono::seconds DefaultCrawlTime{60};

struct DownloadTimeouts {
    // Giving up on reaching the server.
    std::chrono::milliseconds connect = DefaultConnectTimeout;
    // Time without a single received byte after which the transfer counts as broken.
    std::chrono::milliseconds stall = DefaultStallTimeout;
    // A transfer slower on average than `crawlRate` for `crawlTime` counts as broken.
    long crawlRate = DefaultCrawlRate;
    std::chrono::seconds crawlTime = DefaultCrawlTime;
};

// Fetches `url` with one HTTP GET and stores the body, byte for byte, in `destination`; returns
// the number of bytes stored. An error status is no failure: its page is the body, and the
// final answer's status goes to `status` when given.
//
// The destination is replaced only once the server answers, so a server that cannot be reached
// leaves an existing file as it was and yields 0. The name is removed and created afresh, never
// written through a link or into a file that appeared meanwhile. A transfer that breaks (a reset,
// silence, a crawl, a malformed answer) leaves no destination at all and yields 0, so a truncated
// answer is never mistaken for a whole one. A file error creating, writing or closing the
// destination throws FileError and leaves no destination either.
std::int32_t downloadFile(const std::string& url, const std::string& destination,
                          const DownloadTimeouts& timeouts = {}, int* status = nullptr);
