#include "feed/install_feed.h"

#include "platform/errors.h"
#include "platform/regular_file.h"
#include "platform/sys_io.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <utility>

namespace {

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
    struct stat status {};
    int fd = openRegularFile(oddsPath.c_str(), O_WRONLY | O_NOFOLLOW, 0, status);
    if (fd < 0 && errno == ELOOP) {
        target.path = sys_io::realPath(oddsPath.c_str());
        if (target.path.empty())
            file_error::throwFromErrno(errno);
        fd = openRegularFile(target.path.c_str(), O_WRONLY, 0, status);
    }
    if (fd < 0) {
        if (errno == ENOENT)
            return {oddsPath, {}};
        file_error::throwFromErrno(errno);
    }
    if (sys_io::close(fd) != 0)
        file_error::throwFromErrno(errno);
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
        if (sys_io::unlink(m_file.path().c_str()) != 0 && errno != ENOENT)
            file_error::throwFromErrno(errno);
        m_file.createNew(0666);
        m_file.startWriteBackEarly();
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
