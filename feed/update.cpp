#include "feed/update.h"

#include "feed/install_feed.h"
#include "platform/errors.h"
#include "platform/sys_io.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/file.h>
#include <utility>

namespace {

// An answer is a feed only when it holds more than this many whole blocks of 128 bytes.
constexpr std::uint64_t BlockSize = 128;
constexpr std::uint64_t MinimumBlocks = 500;
// A final answer with this status or above is an error page, however large.
constexpr int FirstErrorStatus = 400;

void erase(const std::string& path) {
    if (sys_io::unlink(path.c_str()) != 0)
        file_error::throwFromErrno(errno);
}

// Removes the name itself, never what a link there points to.
void eraseIfPresent(const std::string& path) {
    if (sys_io::unlink(path.c_str()) != 0 && errno != ENOENT)
        file_error::throwFromErrno(errno);
}

// One Update at a time per folder, in this process or another: the lock sits on the folder
// itself, so no extra file appears, and it dies with its process, so a crash blocks nothing.
class FolderLock {
public:
    FolderLock() = default;
    ~FolderLock() {
        if (m_fd >= 0)
            sys_io::close(m_fd);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    void lock(const std::string& dir) {
        m_fd = sys_io::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY);
        if (m_fd < 0)
            file_error::throwFromErrno(errno);
        if (sys_io::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK)
                throw FileError(file_error::SharingViolation);
            file_error::throwFromErrno(errno);
        }
    }

    void release() {
        if (sys_io::close(std::exchange(m_fd, -1)) != 0)
            file_error::throwFromErrno(errno);
    }

private:
    int m_fd{-1};
};

// Returns the final answer's status.
int download(const UpdateRequest& request, const std::string& tempPath, FolderLock& lock,
             UpdateWindow& window) {
    int status = 0;
    try {
        lock.lock(request.feedDir);
        // A leftover from an Update that stopped with an error must never pass for a fresh
        // answer when the server cannot be reached.
        eraseIfPresent(tempPath);
        const std::atomic<bool> noStop{false};
        window.runDownload([&] {
            status = static_cast<int>(
                downloadFile(request.feedUrl, AT_FDCWD, tempPath, request.timeouts, noStop).status);
        });
    } catch (...) {
        window.hidePanel();
        throw;
    }
    window.hidePanel();
    return status;
}

} // namespace

bool runUpdate(const UpdateRequest& request, UpdateWindow& window) {
    window.showPanel();
    // A close of the window among the pending events ends the Update here.
    if (!window.processPendingEvents())
        return false;
    const std::string tempPath = request.feedDir + "temp";
    FolderLock lock;
    const int status = download(request, tempPath, lock, window);

    // An error leaves it to the destructor to release the download.
    TextFile temp;
    temp.setPath(tempPath);
    temp.openForReading();
    const bool feedSized = temp.size() / BlockSize > MinimumBlocks;
    // An error page large enough to pass for a feed is a failed download, like no answer.
    const bool errorPage = feedSized && status >= FirstErrorStatus;
    if (!feedSized)
        window.showWaitMessage(WaitMessage);
    else if (!errorPage)
        installFeed(temp, request.oddsFile);
    temp.close();
    erase(tempPath);
    if (errorPage)
        throw FileError(file_error::FileNotFound);
    lock.release();
    return true;
}
