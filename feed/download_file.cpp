#include "feed/download_file.h"

#include "feed/feed_address.h"

#include "platform/errors.h"
#include "platform/sys_io.h"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <string_view>
#include <strings.h>
#include <sys/stat.h>
#include <utility>

namespace {

// The client name the operator's feed server expects; the feed's provider fixes it.
constexpr const char* UserAgent = "Kelvane Download";
// A server that redirects in a circle must not keep the window blocked.
constexpr long MaxRedirects = 20;
constexpr const char* FeedProtocols = "http,https";
// The longest wait for the network before the stop request is looked at again.
constexpr int StopCheckInterval = 100; // milliseconds

using Clock = std::chrono::steady_clock;

using CurlHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;

// The value of `name` in the headers of the latest answer, or nullptr when it has none.
const curl_header* latestHeader(CURL* curl, const char* name, std::size_t index = 0) noexcept {
    curl_header* header = nullptr;
    return curl_easy_header(curl, name, index, CURLH_HEADER, -1, &header) == CURLHE_OK ? header
                                                                                       : nullptr;
}

// A header's value without the blanks around it. libcurl trims them, but hands an empty value
// over as the line's CR.
std::string_view valueOf(const curl_header& header) noexcept {
    std::string_view value{header.value};
    const std::size_t start = value.find_first_not_of(" \t\r");
    if (start == std::string_view::npos)
        return {};
    return value.substr(start, value.find_last_not_of(" \t\r") + 1 - start);
}

// Whether each instance of the header `name` in the latest answer passes `check`.
template <typename Check> bool eachHeader(CURL* curl, const char* name, Check check) noexcept {
    const curl_header* first = latestHeader(curl, name);
    for (std::size_t index = 0; first && index < first->amount; ++index) {
        const curl_header* header = latestHeader(curl, name, index);
        if (!header || !check(valueOf(*header)))
            return false;
    }
    return true;
}

// One whole decimal number, with no sign, list or anything else around it.
std::optional<curl_off_t> decimalLength(std::string_view value) noexcept {
    curl_off_t length = 0;
    const char* end = value.data() + value.size();
    if (value.empty() || value.front() < '0' || value.front() > '9')
        return std::nullopt;
    const auto [stop, error] = std::from_chars(value.data(), end, length);
    if (error != std::errc{} || stop != end)
        return std::nullopt;
    return length;
}

// The answer's body is the file byte for byte only without a content coding, which we never
// ask for, and without a transfer coding but chunked. Its end is certain only with one length
// that is one number, which libcurl read as we do; a folded list, even of equal values, may hide
// another answer's length.
bool plainAnswer(CURL* curl) noexcept {
    const auto named = [](const char* coding) {
        return [coding](std::string_view value) {
            return value.size() == std::strlen(coding) &&
                   ::strncasecmp(value.data(), coding, value.size()) == 0;
        };
    };
    if (!eachHeader(curl, "Content-Encoding", named("identity")) ||
        !eachHeader(curl, "Transfer-Encoding", named("chunked")))
        return false;
    curl_off_t curlLength = -1;
    if (curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &curlLength) != CURLE_OK)
        return false;
    const curl_header* length = latestHeader(curl, "Content-Length");
    if (!length)
        return curlLength < 0;
    return length->amount == 1 && decimalLength(valueOf(*length)) == curlLength;
}

// Only these successes carry the whole of what the address names: no part of it (206), no
// empty answer (204) and no other kind of success is a file of ours. An error is stored as its
// page.
bool storableStatus(CURL* curl) noexcept {
    long status = 0;
    if (curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK)
        return false;
    return status == 200 || status == 203 || status < 200 || status >= 300;
}

// libcurl follows an answer of the 3xx kind that names a new address; any other answer from
// 200 up is the final one.
bool finalAnswer(CURL* curl) noexcept {
    long status = 0;
    if (curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status < 200)
        return false;
    if (status >= 400 || status < 300)
        return true;
    const curl_header* location = latestHeader(curl, "Location");
    return !location || valueOf(*location).empty();
}

// The destination and the progress of one transfer. libcurl's callbacks must not throw, so a
// file failure is kept as its errno and raised once libcurl has returned.
class Transfer {
public:
    Transfer(CURL* curl, int folder, const std::string& name,
             std::chrono::milliseconds stallTimeout)
        : m_curl{curl}, m_folder{folder}, m_name{name}, m_stallTimeout{stallTimeout},
          m_lastByte{Clock::now()} {}
    ~Transfer() {
        if (m_fd >= 0)
            sys_io::close(m_fd);
    }
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    // Writes what libcurl delivered at once; false when a file error or a refused answer stopped
    // it. A write that stores less than asked means a full disk.
    bool store(const char* data, size_t count) noexcept {
        if (!m_begun && !begin())
            return false;
        const ssize_t written = sys_io::write(m_fd, data, count);
        if (written < 0 || static_cast<size_t>(written) != count) {
            m_error = written < 0 ? errno : ENOSPC;
            return false;
        }
        m_total += count;
        return true;
    }

    // Sees every header line of every answer, interim ones and followed redirects too. The final
    // answer begins with the end of its headers, so that one which breaks before its first byte
    // of body leaves no file either.
    bool header(std::string_view line) noexcept {
        const bool headersEnd = line == "\r\n" || line == "\n";
        if (headersEnd && !m_begun && finalAnswer(m_curl))
            return begin();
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
            sys_io::unlinkAt(m_folder, m_name.c_str());
        file_error::throwFromErrno(m_error);
    }

    // The transfer ended well; false when the answer is no file of ours after all.
    bool finish() {
        if (!m_begun && !begin()) {
            throwIfFileFailed();
            return false;
        }
        if (sys_io::close(std::exchange(m_fd, -1)) != 0) {
            m_error = errno;
            throwIfFileFailed();
        }
        return true;
    }

    // The answer broke off, was refused or stopped: what arrived is no answer, so nothing of it
    // is kept. Before the final answer began, an existing file stays as it was.
    void discard() {
        if (!m_begun)
            return;
        if (m_fd >= 0)
            sys_io::close(std::exchange(m_fd, -1));
        if (sys_io::unlinkAt(m_folder, m_name.c_str()) != 0 && errno != ENOENT)
            file_error::throwFromErrno(errno);
    }

    std::uint64_t total() const { return m_total; }
    const struct stat& fileStatus() const { return m_status; }

private:
    // The final answer replaces the old file. It removes the name itself, never what a link there
    // points to, and creates the file anew; a name planted again in between is refused rather
    // than written through.
    bool begin() noexcept {
        m_begun = true;
        if (sys_io::unlinkAt(m_folder, m_name.c_str()) != 0 && errno != ENOENT) {
            m_error = errno;
            return false;
        }
        if (!plainAnswer(m_curl) || !storableStatus(m_curl))
            return false;
        // For the owner alone: the feed it will replace may be readable to no one else.
        m_fd =
            sys_io::openAt(m_folder, m_name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
        m_created = m_fd >= 0;
        if (!m_created || sys_io::fstat(m_fd, &m_status) != 0) {
            m_error = errno;
            return false;
        }
        return true;
    }

    CURL* m_curl;
    int m_folder;
    const std::string& m_name;
    std::chrono::milliseconds m_stallTimeout;
    Clock::time_point m_lastByte;
    curl_off_t m_received{};
    bool m_begun{};
    int m_fd{-1};
    bool m_created{};
    int m_error{};
    struct stat m_status {};
    std::uint64_t m_total{};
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
// headers (no Accept-Encoding either), the proxy from the usual environment variables.
bool configure(CURL* curl, const std::string& url, Transfer& transfer,
               const DownloadTimeouts& timeouts) {
    const CURLcode results[] = {
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str()),
        // A feed address or a redirect must never read a local file or speak another protocol.
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, FeedProtocols),
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, FeedProtocols),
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

// One easy handle driven by a multi handle of its own, which waits for the network in short
// rounds; curl_easy_perform would notice a stop only about once a second.
class MultiTransfer {
public:
    explicit MultiTransfer(CURL* curl)
        : m_multi{curl_multi_init()}, m_curl{curl}, m_added{m_multi &&
                                                            curl_multi_add_handle(m_multi, curl) ==
                                                                CURLM_OK} {}
    ~MultiTransfer() {
        if (m_added)
            curl_multi_remove_handle(m_multi, m_curl);
        if (m_multi)
            curl_multi_cleanup(m_multi);
    }
    MultiTransfer(const MultiTransfer&) = delete;
    MultiTransfer& operator=(const MultiTransfer&) = delete;

    // libcurl's result of the transfer, or nothing when `stop` ended it first.
    std::optional<CURLcode> run(const std::atomic<bool>& stop) {
        if (!m_added)
            return CURLE_FAILED_INIT;
        int running = 1;
        while (running > 0) {
            if (stop)
                return std::nullopt;
            if (curl_multi_perform(m_multi, &running) != CURLM_OK)
                return CURLE_FAILED_INIT;
            if (running > 0 &&
                curl_multi_poll(m_multi, nullptr, 0, StopCheckInterval, nullptr) != CURLM_OK)
                return CURLE_FAILED_INIT;
        }
        int pending = 0;
        const CURLMsg* message = curl_multi_info_read(m_multi, &pending);
        return message && message->msg == CURLMSG_DONE ? message->data.result : CURLE_FAILED_INIT;
    }

private:
    CURLM* m_multi;
    CURL* m_curl;
    bool m_added;
};

// libcurl wants its global set-up done once per process, before the first handle. The module
// that holds the download is never unloaded, so this lasts until the process ends.
class CurlSetUp {
public:
    CurlSetUp() : m_ready{curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK} {}
    ~CurlSetUp() {
        if (m_ready)
            curl_global_cleanup();
    }
    CurlSetUp(const CurlSetUp&) = delete;
    CurlSetUp& operator=(const CurlSetUp&) = delete;

    bool ready() const { return m_ready; }

private:
    bool m_ready;
};

Download download(const std::string& url, int folder, const std::string& name,
                  const DownloadTimeouts& timeouts, const std::atomic<bool>& stop) {
    // Without libcurl's set-up or a handle the server cannot be reached, which is not reported as
    // such.
    static const CurlSetUp setUp;
    if (!isFeedAddress(url) || !setUp.ready())
        return {};
    CurlHandle curl{curl_easy_init(), curl_easy_cleanup};
    if (!curl)
        return {};
    Transfer transfer{curl.get(), folder, name, timeouts.stall};
    if (!configure(curl.get(), url, transfer, timeouts))
        return {};
    const std::optional<CURLcode> result = MultiTransfer{curl.get()}.run(stop);
    transfer.throwIfFileFailed();
    if (!result) {
        transfer.discard();
        return {DownloadEnd::Stopped};
    }
    if (*result != CURLE_OK || !transfer.finish()) {
        transfer.discard();
        return {};
    }
    long status = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    return {DownloadEnd::Answered, status, transfer.total(), transfer.fileStatus().st_dev,
            transfer.fileStatus().st_ino};
}

} // namespace

void downloadFile(const std::string& url, int folder, const std::string& name,
                  const DownloadTimeouts& timeouts, const std::atomic<bool>& stop,
                  Download& result) {
    result = download(url, folder, name, timeouts, stop);
}
