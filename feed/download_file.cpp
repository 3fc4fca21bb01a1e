#include "feed/download_file.h"

#include "platform/errors.h"
#include "platform/sys_io.h"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <memory>
#include <string_view>
#include <strings.h>
#include <utility>

namespace {

constexpr const char* UserAgent = "Kelvane Download";
// A server that redirects in a circle must not keep the window blocked.
constexpr long MaxRedirects = 20;

using Clock = std::chrono::steady_clock;

// libcurl wants its global set-up done once per process, before the first handle.
class CurlGlobal {
public:
    CurlGlobal() : m_ready{curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK} {}
    ~CurlGlobal() {
        if (m_ready)
            curl_global_cleanup();
    }
    CurlGlobal(const CurlGlobal&) = delete;
    CurlGlobal& operator=(const CurlGlobal&) = delete;
    bool ready() const { return m_ready; }

private:
    bool m_ready;
};

bool curlReady() {
    static const CurlGlobal global;
    return global.ready();
}

using CurlHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;

// The destination and the progress of one transfer. libcurl's callbacks must not throw, so a
// file failure is kept as its errno and raised once libcurl has returned.
class Transfer {
public:
    Transfer(const std::string& destination, std::chrono::milliseconds stallTimeout)
        : m_destination{destination}, m_stallTimeout{stallTimeout}, m_lastByte{Clock::now()} {}
    ~Transfer() {
        if (m_fd >= 0)
            sys_io::close(m_fd);
    }
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    // Writes what libcurl delivered at once; false when a file error stopped it. A write that
    // stores less than asked means a full disk.
    bool store(const char* data, size_t count) noexcept {
        if (m_fd < 0 && !create())
            return false;
        const ssize_t written = sys_io::write(m_fd, data, count);
        if (written < 0 || static_cast<size_t>(written) != count) {
            m_error = written < 0 ? errno : ENOSPC;
            return false;
        }
        m_total += static_cast<std::uint32_t>(count);
        return true;
    }

    // Sees every header line of every response, interim answers and followed redirects too.
    // The destination is created or truncated when the headers of the answer itself are
    // complete, so that an empty body still leaves an empty file.
    bool header(std::string_view line) noexcept {
        if (line.starts_with("HTTP/")) {
            m_status = statusCode(line);
            m_redirects = false;
            m_contentLength.clear();
        } else if (startsWithName(line, LocationHeader)) {
            m_redirects = m_status >= 300 && m_status < 400;
        } else if (startsWithName(line, ContentLengthHeader)) {
            // Two different lengths leave the body's end in doubt: the answer is malformed.
            const std::string_view length = trimmed(line.substr(ContentLengthHeader.size()));
            if (!m_contentLength.empty() && m_contentLength != length) {
                m_malformed = true;
                return false;
            }
            m_contentLength = length;
        } else if (line == "\r\n" || line == "\n") {
            const bool finalAnswer = m_status >= 200 && !m_redirects;
            if (finalAnswer && m_fd < 0)
                return create();
        }
        return true;
    }

    // True when no byte has arrived for longer than the stall time-out.
    bool stalled(curl_off_t received) noexcept {
        const auto now = Clock::now();
        if (received != m_received) {
            m_received = received;
            m_lastByte = now;
            return false;
        }
        return now - m_lastByte > m_stallTimeout;
    }

    // A file error leaves no partial file behind, so a full disk is freed by the failure itself.
    void throwIfFileFailed() {
        if (m_error == 0)
            return;
        if (m_fd >= 0)
            sys_io::close(std::exchange(m_fd, -1));
        if (m_created)
            sys_io::unlink(m_destination.c_str());
        file_error::throwFromErrno(m_error);
    }

    // The answer is complete. One without headers, as from a file: address, has not created
    // the destination yet.
    void finish() {
        if (m_fd < 0 && !create())
            throwIfFileFailed();
        if (sys_io::close(std::exchange(m_fd, -1)) != 0) {
            m_error = errno;
            throwIfFileFailed();
        }
    }

    // The body broke off, or the answer was malformed: what arrived is no answer, so nothing
    // of it is kept.
    void discard() {
        if (m_fd < 0 && !m_malformed)
            return;
        if (m_fd >= 0)
            sys_io::close(std::exchange(m_fd, -1));
        if (sys_io::unlink(m_destination.c_str()) != 0 && errno != ENOENT)
            file_error::throwFromErrno(errno);
    }

    std::int32_t total() const { return static_cast<std::int32_t>(m_total); }
    int status() const { return m_status; }

private:
    static constexpr std::string_view LocationHeader = "location:";
    static constexpr std::string_view ContentLengthHeader = "content-length:";

    static bool startsWithName(std::string_view line, std::string_view name) noexcept {
        return line.size() >= name.size() &&
               ::strncasecmp(line.data(), name.data(), name.size()) == 0;
    }

    static std::string_view trimmed(std::string_view text) noexcept {
        const auto first = text.find_first_not_of(" \t");
        const auto last = text.find_last_not_of(" \t\r\n");
        return first == std::string_view::npos ? std::string_view{}
                                               : text.substr(first, last - first + 1);
    }

    static int statusCode(std::string_view statusLine) noexcept {
        const std::size_t space = statusLine.find(' ');
        int code = 0;
        if (space != std::string_view::npos)
            std::from_chars(statusLine.data() + space + 1, statusLine.data() + statusLine.size(),
                            code);
        return code;
    }

    // Removes the name itself, never what a link there points to, and creates the file anew;
    // a name planted again in between is refused rather than written through.
    bool create() noexcept {
        if (sys_io::unlink(m_destination.c_str()) != 0 && errno != ENOENT) {
            m_error = errno;
            return false;
        }
        m_fd = sys_io::open(m_destination.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW);
        if (m_fd < 0)
            m_error = errno;
        m_created = m_fd >= 0;
        return m_created;
    }

    const std::string& m_destination;
    std::chrono::milliseconds m_stallTimeout;
    Clock::time_point m_lastByte;
    curl_off_t m_received{};
    int m_status{};
    bool m_redirects{};
    std::string m_contentLength;
    bool m_malformed{};
    int m_fd{-1};
    bool m_created{};
    int m_error{};
    std::uint32_t m_total{};
};

size_t onBody(char* data, size_t, size_t count, void* transfer) noexcept {
    return static_cast<Transfer*>(transfer)->store(data, count) ? count : CURL_WRITEFUNC_ERROR;
}

size_t onHeader(char* data, size_t, size_t count, void* transfer) noexcept {
    return static_cast<Transfer*>(transfer)->header({data, count}) ? count : CURL_WRITEFUNC_ERROR;
}

int onProgress(void* transfer, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) noexcept {
    return static_cast<Transfer*>(transfer)->stalled(received) ? 1 : 0;
}

// Everything not set here keeps libcurl's default: no cache of its own, no extra request
// headers, the proxy from the usual environment variables.
bool configure(CURL* curl, const std::string& url, Transfer& transfer,
               const DownloadTimeouts& timeouts) {
    const CURLcode results[] = {
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str()),
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L),
        curl_easy_setopt(curl, CURLOPT_USERAGENT, UserAgent),
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L),
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, MaxRedirects),
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody),
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer),
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader),
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer),
        // A proxy's tunnel answer is no answer of the server.
        curl_easy_setopt(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L),
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L),
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress),
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer),
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS,
                         static_cast<long>(timeouts.connect.count())),
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, timeouts.crawlRate),
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME,
                         static_cast<long>(timeouts.crawlTime.count())),
        // Time-outs by signal would interrupt the window's event loop.
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L),
    };
    return std::all_of(std::begin(results), std::end(results),
                       [](CURLcode result) { return result == CURLE_OK; });
}

} // namespace

std::int32_t downloadFile(const std::string& url, const std::string& destination,
                          const DownloadTimeouts& timeouts, int* status) {
    // Without a handle the server cannot be reached, which is not reported as such.
    if (!curlReady())
        return 0;
    CurlHandle curl{curl_easy_init(), &curl_easy_cleanup};
    if (!curl)
        return 0;
    Transfer transfer{destination, timeouts.stall};
    if (!configure(curl.get(), url, transfer, timeouts))
        return 0;
    const CURLcode result = curl_easy_perform(curl.get());
    curl.reset();
    transfer.throwIfFileFailed();
    if (result != CURLE_OK) {
        transfer.discard();
        return 0;
    }
    transfer.finish();
    if (status)
        *status = transfer.status();
    return transfer.total();
}
