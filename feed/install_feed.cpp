#include "feed/install_feed.h"

#include "platform/errors.h"
#include "platform/regular_file.h"
#include "platform/sys_io.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <random>
#include <string_view>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

// As many links as the system itself follows before it gives up.
constexpr int MaxLinks = 40;
// The hex digits of a staging file's random name.
constexpr std::size_t SuffixDigits = 12;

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

std::pair<std::string, std::string> splitLink(const std::string& target) {
    const std::size_t slash = target.rfind('/');
    if (slash == std::string::npos)
        return {".", target};
    return {slash == 0 ? "/" : target.substr(0, slash), target.substr(slash + 1)};
}

std::string randomSuffix() {
    static std::random_device source;
    static constexpr char Digits[] = "0123456789abcdef";
    std::string suffix(SuffixDigits, '0');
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

// Whether `entry` is a name the Update gives a staging file of `name`: its prefix and twelve hex
// digits, nothing more. A user's own file that merely looks alike is no business of ours.
bool isStagingName(std::string_view entry, const std::string& name) {
    const std::string prefix = stagingPrefix(name);
    if (!entry.starts_with(prefix))
        return false;
    const std::string_view suffix = entry.substr(prefix.size());
    return suffix.size() == SuffixDigits &&
           suffix.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// Staging files of Updates that were killed before they could remove them. Every Update that
// stages here holds the folder's lock, as this one does, so none of them is still in use.
void removeLeftoverStagingFiles(int folder, const std::string& name) {
    std::vector<std::string> names;
    if (!sys_io::listFolder(folder, names))
        file_error::throwFromErrno(errno);
    for (const std::string& entry : names) {
        if (isStagingName(entry, name) && sys_io::unlinkAt(folder, entry.c_str()) != 0 &&
            errno != ENOENT)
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
        if (sys_io::renameAt(m_folder, m_file.path().c_str(), m_folder, name.c_str()) != 0) {
            // A file mounted over the name is busy only to a rename: no other program holds it,
            // and waiting would not help.
            if (errno == EBUSY)
                throw FileError(file_error::CannotReplace);
            file_error::throwFromErrno(errno);
        }
        m_installed = true;
    }

private:
    int m_folder;
    TextFile m_file;
    bool m_created{};
    bool m_installed{};
};

} // namespace

InstallTarget::InstallTarget(const LockedFolder& folder, const std::string& name)
    : m_folder{folder.fd()}, m_name{name} {
    OpenFile linkFolder;
    for (int links = 0;; ++links) {
        const std::string link = sys_io::readLinkAt(m_folder, m_name.c_str());
        if (link.empty()) {
            // Not a link: the file itself, or no file yet.
            if (errno == EINVAL || errno == ENOENT)
                break;
            file_error::throwFromErrno(errno);
        }
        if (links == MaxLinks)
            file_error::throwFromErrno(ELOOP);
        auto [linkedFolder, file] = splitLink(link);
        // A link to a folder names no file to replace.
        if (file.empty() || file == "." || file == "..")
            throw FileError(file_error::AccessDenied);
        OpenFile next{sys_io::openAt(m_folder, linkedFolder.c_str(), O_RDONLY | O_DIRECTORY)};
        if (next.fd() < 0)
            file_error::throwFromErrno(errno);
        linkFolder = std::move(next);
        m_folder = linkFolder.fd();
        m_name = std::move(file);
    }
    removeLeftoverStagingFiles(folder.fd(), name);
    if (linkFolder.fd() >= 0 && !isSameFolder(linkFolder.fd(), folder.fd())) {
        m_otherFolder.emplace(linkFolder.release());
        m_folder = m_otherFolder->fd();
    } else {
        m_folder = folder.fd();
    }
    if (m_folder != folder.fd() || m_name != name)
        removeLeftoverStagingFiles(m_folder, m_name);
}

bool installFeed(TextFile& temp, const InstallTarget& target, const std::atomic<bool>& stop) {
    // Opened for writing without blocking, since the file is replaced by a rename that its own
    // permissions would not stop: a write-protected file must still refuse the new feed, and
    // anything but a regular file is refused too. A link that names no file yet (a dangling
    // one) is filled by the rename.
    struct stat oldStatus {};
    OpenFile old{openRegularFile(target.folder(), target.name().c_str(), O_WRONLY | O_NOFOLLOW, 0,
                                 oldStatus)};
    if (old.fd() < 0 && errno != ENOENT)
        file_error::throwFromErrno(errno);
    StagingFile staging{target.folder()};
    TextFile& out = staging.create(target.name(), old.fd() >= 0);
    if (old.fd() >= 0) {
        out.copyPermissionsOf(old.fd(), oldStatus);
        old.close();
    }
    while (!temp.eof()) {
        if (stop)
            return false;
        // Lines that the copy would give back byte for byte go over in runs; any other line
        // in pieces, so that a line of any length takes no more memory than the buffers.
        if (const std::string_view lines = temp.readVerbatimLines(); !lines.empty()) {
            out.writeVerbatimLines(lines);
            continue;
        }
        for (bool lineEnds = false; !lineEnds;) {
            if (stop)
                return false;
            const std::string_view piece = temp.readLinePiece(lineEnds);
            if (lineEnds)
                out.writeLine(piece);
            else
                out.writeLinePart(piece);
        }
    }
    staging.replace(target.name());
    return true;
}

bool installFeed(TextFile& temp, const LockedFolder& folder, const std::string& name,
                 const std::atomic<bool>& stop) {
    return installFeed(temp, InstallTarget{folder, name}, stop);
}
