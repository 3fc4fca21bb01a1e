#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <fcntl.h>
#include <string>
#include <sys/types.h>

// Nobody may be there to close the window or send a signal, so a silent server must not hold an
// Update for ever.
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

enum class DownloadEnd {
    Answered, // the final answer arrived whole; its body is the file
    NoAnswer, // unreachable, broken, malformed or refused: no file is left
    Stopped,  // the stop request ended it: no file is left
};

struct Download {
    DownloadEnd end = DownloadEnd::NoAnswer;
    long status = 0;         // the final answer's HTTP status, from libcurl
    std::uint64_t bytes = 0; // bytes stored
    // The file stored.
    dev_t device = 0;
    ino_t inode = 0;
};

// Fetches `url` with one HTTP GET into the file `name` within the open folder `folder` (a
// descriptor opened with O_DIRECTORY; AT_FDCWD is allowed too). Only http and https are spoken,
// given directly or reached by a redirect. An error status is no failure: its page is the body.
//
// The file is replaced only once the server's final answer begins, so a server that cannot be
// reached leaves an existing file as it was. The name is removed and created afresh, for its
// owner alone, never written through a link or into a file that appeared meanwhile; `device` and
// `inode` of the result tell that file from any put in its place later. An answer that breaks (a
// reset, silence, a crawl), is malformed (a length that is not one decimal number, or that libcurl
// read otherwise), comes in a content coding we did not ask for or a transfer coding but chunked,
// or is a success other than 200 and 203 (a part, no content) leaves no file at all, so a truncated
// or packed answer is never mistaken for the feed; so does a stop, which ends the transfer within
// half a second. A file error creating, writing or closing the file throws FileError and leaves
// no file either.
//
// It is the one entry point of the download module, which holds it with libcurl and which the
// programs reach through runDownload() (feed/download_module.h). Its name is the C one, so that
// the module's look-up needs no mangled name, and the result comes back through `result`, which
// a function of that linkage cannot return.
extern "C" [[gnu::visibility("default")]] void
downloadFile(const std::string& url, int folder, const std::string& name,
             const DownloadTimeouts& timeouts, const std::atomic<bool>& stop, Download& result);
