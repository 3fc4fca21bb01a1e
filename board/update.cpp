#include "board/update.h"

#include "feed/download_module.h"
#include "feed/install_feed.h"
#include "feed/locked_folder.h"
#include "history/history_recording.h"
#include "platform/errors.h"
#include "platform/regular_file.h"
#include "platform/sys_io.h"

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>

namespace {

// An answer is a feed only when it holds more than this many whole blocks of 128 bytes.
constexpr std::uint64_t BlockSize = 128;
constexpr std::uint64_t MinimumBlocks = 500;
constexpr const char* TempName = "temp";

bool isSuccess(long status) {
    return status >= 200 && status < 300;
}

// The panel shows for as long as this lives, so that every way out of the download hides it.
class ShownPanel {
public:
    explicit ShownPanel(UpdateHost& host) : m_host{host} { m_host.showPanel(); }
    ~ShownPanel() { m_host.hidePanel(); }
    ShownPanel(const ShownPanel&) = delete;
    ShownPanel& operator=(const ShownPanel&) = delete;

private:
    UpdateHost& m_host;
};

// The download in the locked folder. It goes however the Update ends, so that a failure never
// keeps the disk full; only the ordinary end reports a failure to erase it.
class TempFile {
public:
    explicit TempFile(const LockedFolder& folder) : m_folder{folder} {
        // A leftover from an Update that stopped with an error must never pass for a fresh
        // answer when the server cannot be reached.
        if (sys_io::unlinkAt(m_folder.fd(), TempName) != 0 && errno != ENOENT)
            file_error::throwFromErrno(errno);
    }
    ~TempFile() {
        if (!m_erased)
            sys_io::unlinkAt(m_folder.fd(), TempName);
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    TextFile& file() { return m_file; }

    // Opens the file the download wrote, never one put in its place since: in a folder others
    // may write to, the name may by now stand for a link to, or a copy of, a file they could not
    // read otherwise. What the download wrote is then gone, as if it had never arrived.
    void open(const Download& download) {
        struct stat status {};
        const int fd = openRegularFile(m_folder.fd(), TempName, O_RDONLY | O_NOFOLLOW, 0, status);
        if (fd < 0 && errno != ELOOP)
            file_error::throwFromErrno(errno);
        if (fd < 0 || status.st_dev != download.device || status.st_ino != download.inode) {
            if (fd >= 0)
                sys_io::close(fd);
            throw FileError(file_error::FileNotFound);
        }
        m_file.openForReading(fd);
    }

    void erase() {
        m_file.close();
        m_erased = true;
        if (sys_io::unlinkAt(m_folder.fd(), TempName) != 0)
            file_error::throwFromErrno(errno);
    }

private:
    const LockedFolder& m_folder;
    TextFile m_file;
    bool m_erased{};
};

} // namespace

bool runUpdate(const UpdateRequest& request, UpdateHost& host) {
    Download download;
    std::optional<LockedFolder> folder;
    std::optional<InstallTarget> target;
    std::optional<TempFile> temp;
    {
        const ShownPanel panel{host};
        host.processPendingEvents();
        if (request.stop)
            return false;
        folder.emplace(request.feed.folder.string());
        target.emplace(*folder, OddsFileName);
        temp.emplace(*folder);
        host.runLongWork([&] {
            download = runDownload(request.feed.url, folder->fd(), TempName, request.timeouts,
                                   request.stop);
        });
    }
    if (download.end == DownloadEnd::Stopped)
        return false;

    temp->open(download);
    const bool feedSized = temp->file().size() / BlockSize > MinimumBlocks;
    if (!feedSized) {
        host.showWaitMessage(WaitMessage);
        if (request.stop)
            return false;
    } else if (!isSuccess(download.status)) {
        // An error page large enough to pass for a feed is a failed download, like no answer.
        throw FileError(file_error::FileNotFound);
    } else {
        // A rebuild that stopped with an error may have left it open for reading.
        request.oddsFile.close();
        bool installed = false;
        host.runLongWork([&] {
            const std::int64_t now = std::time(nullptr);
            std::optional<HistoryRecording> history;
            if (request.history) {
                history.emplace(folder->fd(), request.feed.folder, request.history->keepDays);
                history->beforeInstall(now);
            }
            installed = installFeed(temp->file(), *target, request.stop);
            if (installed && history) {
                history->afterInstall(now);
                request.history->warning = history->warning();
                request.history->watchedMoves = history->watchedMoves();
            }
        });
        if (!installed)
            return false;
    }
    temp->erase();
    folder->release();
    return true;
}
