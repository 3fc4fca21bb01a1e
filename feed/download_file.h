#pragma once

#include <chrono>
#include <cstdint>
#include <string>

// The window is blocked while a download runs and offers no cancel, so a silent server must not
// hold it for ever.
inline constexpr std::chrono::milliseconds DefaultConnectTimeout{std::chrono::seconds{30}};
inline constexpr std::chrono::milliseconds DefaultStallTimeout{std::chrono::seconds{30}};

struct DownloadTimeouts {
    // Giving up on reaching the server.
    std::chrono::milliseconds connect = DefaultConnectTimeout;
    // Time without a single received byte after which the transfer counts as broken.
    std::chrono::milliseconds stall = DefaultStallTimeout;
};

// Fetches `url` with one HTTP GET and stores the body, byte for byte, in `destination`; returns
// the number of bytes stored. An error status is no failure: its page is the body.
//
// The destination is created or truncated only once the server answers, so a server that cannot
// be reached leaves an existing file as it was and yields 0. A transfer that breaks in the middle
// of the body leaves no destination at all and yields 0, so a truncated answer is never mistaken
// for a whole one. A file error creating, writing or closing the destination throws FileError.
std::int32_t downloadFile(const std::string& url, const std::string& destination,
                          const DownloadTimeouts& timeouts = {});
