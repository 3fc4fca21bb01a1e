#include "feed/install_feed.h"

#include "platform/errors.h"
#include "platform/regular_file.h"
#include "platform/sys_io.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <random>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

// As many links as the system itself follows before it gives up.
constexpr int MaxLinks = 40;

// An open descriptor that closes with its owner.
class OpenFile {
public:
    OpenFile() = default;
    explicit OpenFile(int fd) : m_fd{fd} {}
    ~OpenFile() {
        if (m_fd >= 0)
            sys_io::close(m_fd);
    }
    OpenFile(OpenFile&& other) noexcept : m_fd{std::exchange(other.m_fd, -1)} {}
    OpenFile& operator=(OpenFile&& other) noexcept {
        std::swap(m_fd, other.m_fd);
        return *this;
    }

    int fd() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }
    void close() {
        if (sys_io::close(release()) != 0)
            file_error::throwFromErrno(errno);
    }

private:
    int m_fd{-1};
};

// What the name stands for: the file that takes the new feed, reached through every symbolic
// link, with its folder locked when that is not the caller's; and the old file, when there is
// one, whose permissions the new one keeps.
struct InstallTarget {
    int folder;
    std::string name;
    std::optional<LockedFolder> otherFolder;
    OpenFile old;
    struct stat oldStatus {};
};

std::pair<std::string, std::string> splitLink(const std::string& target) {
    const std::size_t slash = target.rfind('/');
    if (slash == std::string::npos)
        return {".", target};
    return {slash == 0 ? "/" : target.substr(0, slash), target.substr(slash + 1)};
}

// Opened for writing without blocking, since the file is replaced by a rename that its own
// permissions would not stop: a write-protected file must still refuse the new feed, and
// anything but a regular file is refused too. A link that names no file yet (a dangling one) is
// filled by the rename.
InstallTarget installTarget(const LockedFolder& locked, const std::string& name) {
    InstallTarget target{locked.fd(), name, {}, {}, {}};
    OpenFile linkFolder;
    for (int links = 0;; ++links) {
        const int fd = openRegularFile(target.folder, target.name.c_str(), O_WRONLY | O_NOFOLLOW, 0,
                                       target.oldStatus);
        if (fd >= 0) {
            target.old = OpenFile{fd};
            break;
        }
        if (errno == ENOENT)
            break;
        if (errno != ELOOP || links == MaxLinks)
            file_error::throwFromErrno(errno);
        const std::string link = sys_io::readLinkAt(target.folder, target.name.c_str());
        if (link.empty())
            file_error::throwFromErrno(errno);
        auto [folder, file] = splitLink(link);
        // A link to a folder names no file to replace.
        if (file.empty() || file == "." || file == "..")
            throw FileError(file_error::AccessDenied);
        OpenFile next{sys_io::openAt(target.folder, folder.c_str(), O_RDONLY | O_DIRECTORY)};
        if (next.fd() < 0)
            file_error::throwFromErrno(errno);
        linkFolder = std::move(next);
        target.folder = linkFolder.fd();
        target.name = std::move(file);
    }
    if (linkFolder.fd() >= 0 && !isSameFolder(linkFolder.fd(), locked.fd())) {
        target.otherFolder.emplace(linkFolder.release());
        target.folder = target.otherFolder->fd();
    } else {
        target.folder = locked.fd();
    }
    return target;
}

std::string randomSuffix() {
    static std::random_device source;
    static constexpr char Digits[] = "0123456789abcdef";
    std::string suffix(12, '0');
    std::uint64_t bits = (std::uint64_t{source()} << 32) | source();
    for (char& digit : suffix) {
        digit = Digits[bits & 15];
        bits >>= 4;
    }
    return suffix;
}

std::string stagingPrefix(const std::string& name) {
    return name + ".new-";
}

// Staging files of Updates that were killed before they could remove them. Every Update that
// stages here holds the folder's lock, as this one does, so none of them is still in use.
void removeLeftoverStagingFiles(int folder, const std::string& name) {
    std::vector<std::string> names;
    if (!sys_io::listFolder(folder, names))
        file_error::throwFromErrno(errno);
    for (const std::string& entry : names) {
        if (entry.starts_with(stagingPrefix(name)) &&
            sys_io::unlinkAt(folder, entry.c_str()) != 0 && errno != ENOENT)
            file_error::throwFromErrno(errno);
    }
}

// The new file, written under a name of its own beside the one it replaces; unless it is put
// in place, it is removed again.
class StagingFile {
public:
    explicit StagingFile(int folder) : m_folder{folder} {}
    // The file itself is closed by its own destructor, without writing out what it still holds.
    ~StagingFile() {
        if (m_created && !m_installed)
            sys_io::unlinkAt(m_folder, m_file.path().c_str());
    }
    StagingFile(const StagingFile&) = delete;
    StagingFile& operator=(const StagingFile&) = delete;

    // The name is drawn at random, so that no other Update can come upon it; one that is taken
    // all the same, by a file or a link, is refused rather than written through. Replacing a
    // file, it is for the owner alone until it has that file's permissions.
    TextFile& create(const std::string& name, bool replacing) {
        m_file.setPath(stagingPrefix(name) + randomSuffix(), m_folder);
        try {
            m_file.createNew(replacing ? 0600 : 0666);
        } catch (const FileError& error) {
            // Created, but then found wanting: it is ours to remove.
            if (error.code() != EEXIST)
                sys_io::unlinkAt(m_folder, m_file.path().c_str());
            throw;
        }
        m_created = true;
        m_file.startWriteBackEarly();
        return m_file;
    }

    void replace(const std::string& name) {
        m_file.sync();
        m_file.close();
        if (sys_io::renameAt(m_folder, m_file.path().c_str(), m_folder, name.c_str()) != 0)
            file_error::throwFromErrno(errno);
        m_installed = true;
    }

private:
    int m_folder;
    TextFile m_file;
    bool m_created{};
    bool m_installed{};
};

} // namespace

bool installFeed(TextFile& temp, const LockedFolder& folder, const std::string& name,
                 const std::atomic<bool>& stop) {
    InstallTarget target = installTarget(folder, name);
    removeLeftoverStagingFiles(target.folder, target.name);
    StagingFile staging{target.folder};
    TextFile& out = staging.create(target.name, target.old.fd() >= 0);
    if (target.old.fd() >= 0) {
        out.copyPermissionsOf(target.old.fd(), target.oldStatus);
        target.old.close();
    }
    while (!temp.eof()) {
        if (stop)
            return false;
        // Lines that the copy would give back byte for byte go over in runs.
        if (const std::string_view lines = temp.readVerbatimLines(); !lines.empty())
            out.writeVerbatimLines(lines);
        else
            out.writeLine(temp.readLine());
    }
    staging.replace(target.name);
    return true;
}
