#include "feed/update.h"

#include "platform/errors.h"
#include "platform/sys_io.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <optional>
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

// What odds.xml stands for: the file that takes the new feed (a symbolic link stays and its
// target is replaced) and, when there is one, the old file whose owner and mode it keeps.
struct InstallTarget {
    std::string path;
    std::optional<struct stat> old;
};

// Opened for writing without blocking, since odds.xml is replaced by a rename that its own
// permissions would not stop: a write-protected odds.xml must still refuse the new feed, and
// anything but a regular file is refused too.
InstallTarget installTarget(const std::string& oddsPath) {
    InstallTarget target{oddsPath, {}};
    int fd = sys_io::open(oddsPath.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0 && errno == ELOOP) {
        target.path = sys_io::realPath(oddsPath.c_str());
        if (target.path.empty())
            file_error::throwFromErrno(errno);
        fd = sys_io::open(target.path.c_str(), O_WRONLY | O_NONBLOCK);
    }
    if (fd < 0) {
        if (errno == ENOENT)
            return {oddsPath, {}};
        file_error::throwFromErrno(errno);
    }
    struct stat status {};
    const int error = sys_io::fstat(fd, &status) != 0 ? errno
                      : S_ISREG(status.st_mode)       ? 0
                                                      : EACCES;
    const bool closed = sys_io::close(fd) == 0;
    if (error != 0 || !closed)
        file_error::throwFromErrno(error != 0 ? error : errno);
    target.old = status;
    return target;
}

// The new odds.xml, written beside the file it replaces; unless it is put in place, it is
// removed again.
class StagingFile {
public:
    explicit StagingFile(std::string path) { m_file.setPath(std::move(path)); }
    // The file itself is closed by its own destructor, without writing out what it still holds.
    ~StagingFile() {
        if (!m_installed)
            sys_io::unlink(m_file.path().c_str());
    }
    StagingFile(const StagingFile&) = delete;
    StagingFile& operator=(const StagingFile&) = delete;

    // A leftover of the name goes first; a file or link planted again meanwhile is refused.
    TextFile& create(const std::optional<struct stat>& old) {
        eraseIfPresent(m_file.path());
        m_file.createNew(0666);
        if (old)
            m_file.copyOwnerAndMode(*old);
        return m_file;
    }

    void replace(const std::string& target) {
        m_file.sync();
        m_file.close();
        if (sys_io::rename(m_file.path().c_str(), target.c_str()) != 0)
            file_error::throwFromErrno(errno);
        m_installed = true;
    }

private:
    TextFile m_file;
    bool m_installed{};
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
        window.runDownload(
            [&] { downloadFile(request.feedUrl, tempPath, request.timeouts, &status); });
    } catch (...) {
        window.hidePanel();
        throw;
    }
    window.hidePanel();
    return status;
}

} // namespace

void installFeed(TextFile& temp, TextFile& odds) {
    // A rebuild that stopped with an error may have left it open for reading.
    odds.close();
    const InstallTarget target = installTarget(odds.path());
    StagingFile staging{target.path + ".new"};
    TextFile& out = staging.create(target.old);
    while (!temp.eof()) {
        // Lines that the copy would give back byte for byte go over in runs.
        if (const std::string_view lines = temp.readVerbatimLines(); !lines.empty())
            out.writeVerbatimLines(lines);
        else
            out.writeLine(temp.readLine());
    }
    staging.replace(target.path);
}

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
    if (feedSized && status >= FirstErrorStatus) {
        // An error page large enough to pass for a feed is a failed download, like no answer.
        temp.close();
        erase(tempPath);
        throw FileError(file_error::FileNotFound);
    }
    if (feedSized)
        installFeed(temp, request.oddsFile);
    else
        window.showWaitMessage(WaitMessage);
    temp.close();
    erase(tempPath);
    lock.release();
    return true;
}
