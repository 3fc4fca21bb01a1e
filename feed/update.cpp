#include "feed/update.h"

#include "platform/errors.h"
#include "platform/sys_io.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <utility>

namespace {

// An answer is a feed only when it holds more than this many whole blocks of 128 bytes.
constexpr std::uint64_t BlockSize = 128;
constexpr std::uint64_t MinimumBlocks = 500;

void erase(const std::string& path) {
    if (sys_io::unlink(path.c_str()) != 0)
        file_error::throwFromErrno(errno);
}

void eraseIfPresent(const std::string& path) {
    if (sys_io::unlink(path.c_str()) != 0 && errno != ENOENT)
        file_error::throwFromErrno(errno);
}

// odds.xml is replaced by a rename, which its own permissions would not stop; a write-protected
// odds.xml must still refuse the new feed.
void requireWritable(const std::string& path) {
    const int fd = sys_io::open(path.c_str(), O_WRONLY);
    if (fd < 0) {
        if (errno == ENOENT)
            return;
        file_error::throwFromErrno(errno);
    }
    if (sys_io::close(fd) != 0)
        file_error::throwFromErrno(errno);
}

// The new odds.xml, written beside the old one; unless it is put in place, it is removed again.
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

    TextFile& file() { return m_file; }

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

void download(const UpdateRequest& request, const std::string& tempPath, UpdateWindow& window) {
    try {
        // A leftover from an Update that stopped with an error must never pass for a fresh
        // answer when the server cannot be reached.
        eraseIfPresent(tempPath);
        window.runDownload([&] { downloadFile(request.feedUrl, tempPath, request.timeouts); });
    } catch (...) {
        window.hidePanel();
        throw;
    }
    window.hidePanel();
}

} // namespace

void installFeed(TextFile& temp, TextFile& odds) {
    const std::string& target = odds.path();
    // A rebuild that stopped with an error may have left it open for reading.
    odds.close();
    requireWritable(target);
    StagingFile staging{target + ".new"};
    TextFile& out = staging.file();
    out.openForWriting();
    while (!temp.eof()) {
        // Lines that the copy would give back byte for byte go over in runs.
        if (const std::string_view lines = temp.readVerbatimLines(); !lines.empty())
            out.writeVerbatimLines(lines);
        else
            out.writeLine(temp.readLine());
    }
    staging.replace(target);
}

bool runUpdate(const UpdateRequest& request, UpdateWindow& window) {
    window.showPanel();
    // A close of the window among the pending events ends the Update here.
    if (!window.processPendingEvents())
        return false;
    const std::string tempPath = request.feedDir + "temp";
    download(request, tempPath, window);

    // An error leaves it to the destructor to release the download.
    TextFile temp;
    temp.setPath(tempPath);
    temp.openForReading();
    if (temp.size() / BlockSize > MinimumBlocks)
        installFeed(temp, request.oddsFile);
    else
        window.showWaitMessage(WaitMessage);
    temp.close();
    erase(tempPath);
    return true;
}
