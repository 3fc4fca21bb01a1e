/*
 * Checks, creates, moves and removes the odds history's store and the files SQLite keeps beside
 * it, resolving every name relative to a folder descriptor. checkNames and readHeader let a caller
 * inspect the store before SQLite touches it. checkNames refuses anything but regular files under
 * the store's names, and readHeader reads the 100-byte header for log mode, schema version and
 * identity. createStore and narrowModes tie the store's owner and permission bits to the odds
 * file's status. moveAside, setDamagedStoreAside and removeStore clear the names away. System
 * failures become HistoryErrors that carry the file's name and the errno's message.
 */
#include "history/store_files.h"

#include "history/sqlite_database.h"
#include "platform/errors.h"
#include "platform/regular_file.h"
#include "platform/sys_io.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace store_files {
namespace {

// The store's own name and the names of the three SQLite files beside it are each formed by adding
// a suffix to StoreName; the first entry adds nothing.
constexpr std::array<const char*, 4> Suffixes{"", LogSuffix, IndexSuffix, JournalSuffix};
constexpr std::size_t HeaderSize = 100;

[[noreturn]] void throwSystemError(const std::string& name, int error) {
    throw HistoryError{name + ": " + FileError::fromErrno(error).what(), false};
}

std::uint32_t bigEndian(const unsigned char* bytes) {
    // Reads the most significant byte first, as the SQLite header stores its integers.
    return static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
           static_cast<std::uint32_t>(bytes[2]) << 8 | static_cast<std::uint32_t>(bytes[3]);
}

// "-20261213-140200", in local time.
std::string timeTag(std::int64_t now) {
    const std::time_t time = static_cast<std::time_t>(now);
    std::tm local{};
    localtime_r(&time, &local);
    char stamp[32];
    // Yields a dash, eight date digits, a dash and six time digits, which fit the 32-byte buffer.
    std::strftime(stamp, sizeof stamp, "-%Y%m%d-%H%M%S", &local);
    return stamp;
}

// The status of `name` itself, never of what a link there points to; none when it is missing.
std::optional<struct stat> statusOf(int folder, const std::string& name) {
    struct stat status {};
    // lstatAt does not follow a final link, so a link is seen as a link and checkNames can refuse
    // it.
    if (sys_io::lstatAt(folder, name.c_str(), &status) == 0)
        return status;
    // Only a missing name gives an answer; any other failure, such as a folder that cannot be
    // searched, throws.
    if (errno != ENOENT)
        throwSystemError(name, errno);
    return std::nullopt;
}

} // namespace

void checkNames(int folder) {
    for (const char* suffix : Suffixes) {
        const std::string name = std::string{StoreName} + suffix;
        const std::optional<struct stat> status = statusOf(folder, name);
        if (status && !S_ISREG(status->st_mode))
            throw HistoryError{name + " is not a regular file", false};
    }
}

void checkNames(const std::filesystem::path& folder) {
    // An empty path means the current folder. O_PATH opens the folder only as a place to resolve
    // names in, without reading it.
    const int fd = sys_io::open(folder.empty() ? "." : folder.c_str(), O_PATH | O_DIRECTORY);
    if (fd < 0)
        throwSystemError(folder.string(), errno);
    // The descriptor is closed before a failed check's exception goes on. After a passed check, a
    // failure to close throws instead.
    try {
        checkNames(fd);
    } catch (...) {
        sys_io::close(fd);
        throw;
    }
    if (sys_io::close(fd) != 0)
        throwSystemError(folder.string(), errno);
}

std::optional<StoreHeader> readHeader(int folder) {
    struct stat status {};
    // O_NOFOLLOW refuses a link at the store's name.
    const int fd = openRegularFile(folder, StoreName, O_RDONLY | O_NOFOLLOW, 0, status);
    if (fd < 0) {
        if (errno == ENOENT)
            return std::nullopt;
        throwSystemError(StoreName, errno);
    }
    std::array<unsigned char, HeaderSize> header{};
    std::size_t filled = 0;
    int error = 0;
    // A read can return fewer bytes than asked, so reads repeat until the header is full or the
    // file ends.
    while (filled < header.size()) {
        const ssize_t n = sys_io::read(fd, header.data() + filled, header.size() - filled);
        if (n < 0) {
            error = errno;
            break;
        }
        if (n == 0)
            break;
        filled += static_cast<std::size_t>(n);
    }
    // A read error takes precedence over a close error, so the first failure is the one reported.
    if (sys_io::close(fd) != 0 && error == 0)
        error = errno;
    if (error)
        throwSystemError(StoreName, error);
    // SQLite takes an empty file for a new database.
    if (filled == 0)
        return std::nullopt;
    static constexpr char Magic[] = "SQLite format 3";
    // sizeof Magic counts the terminating zero, so 16 bytes are compared. A file shorter than the
    // header, or with other first bytes, is damaged rather than missing.
    if (filled < header.size() || std::memcmp(header.data(), Magic, sizeof Magic) != 0)
        throw HistoryError{"file is not a database", true};
    // Bytes 18 and 19 are the versions that write and read it: 2 for write-ahead logging.
    return StoreHeader{header[18] == 2 && header[19] == 2, bigEndian(&header[60]),
                       bigEndian(&header[68])};
}

bool holdsData(int folder, const char* suffix) {
    const std::optional<struct stat> status = statusOf(folder, std::string{StoreName} + suffix);
    // A missing file and an empty one both count as holding nothing.
    return status && status->st_size > 0;
}

bool createStore(int folder, const struct stat& odds) {
    // With O_CREAT, O_EXCL fails on any existing name, even a dangling link, so a store is created
    // only where none was.
    const int fd = sys_io::openAt(folder, StoreName, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    if (fd < 0) {
        if (errno == EEXIST)
            return false;
        throwSystemError(StoreName, errno);
    }
    // The owner of the odds, so that their owner's own Updates can record too, also when root
    // made the store. Only root may give a file away, and a group the program is not in stays.
    int error = 0;
    if (sys_io::fchown(fd, odds.st_uid, odds.st_gid) != 0) {
        error = errno;
        // When giving the file away is refused, only the group is set. If that is refused too, the
        // file keeps its creator's owner and group, but any other failure is kept.
        if (error == EPERM)
            error = sys_io::fchown(fd, static_cast<uid_t>(-1), odds.st_gid) == 0 || errno == EPERM
                        ? 0
                        : errno;
    }
    // Masking with 0666 drops execute and the setuid, setgid and sticky bits: odds at 0755 give a
    // store of 0644.
    if (error == 0 && sys_io::fchmod(fd, odds.st_mode & 0666) != 0)
        error = errno;
    if (sys_io::close(fd) != 0 && error == 0)
        error = errno;
    if (error) {
        // A store that could not take its owner or mode is removed, so a later call creates it
        // afresh instead of finding it existing.
        sys_io::unlinkAt(folder, StoreName);
        throwSystemError(StoreName, error);
    }
    return true;
}

void narrowModes(int folder, const struct stat& odds) {
    for (const char* suffix : Suffixes) {
        const std::string name = std::string{StoreName} + suffix;
        struct stat status {};
        const int fd = openRegularFile(folder, name.c_str(), O_RDONLY | O_NOFOLLOW, 0, status);
        if (fd < 0) {
            if (errno == ENOENT)
                continue;
            throwSystemError(name, errno);
        }
        // The store's bits above 0777 survive, and its permission bits survive only where the odds
        // also grant them. For example, a store at 0644 beside odds at 0640 becomes 0640, and one
        // at 0600 stays 0600.
        const mode_t narrowed = status.st_mode & 07777 & (odds.st_mode | ~mode_t{0777});
        // fchmod is called only when some bit would change.
        int error =
            narrowed == (status.st_mode & 07777) || sys_io::fchmod(fd, narrowed) == 0 ? 0 : errno;
        if (sys_io::close(fd) != 0 && error == 0)
            error = errno;
        if (error)
            throwSystemError(name, error);
    }
}

std::string moveAside(int folder, const std::string& name,
                      std::initializer_list<const char*> suffixes, const std::string& tag,
                      std::int64_t now) {
    const std::string stem = name + tag + timeTag(now);
    for (int number = 1;; ++number) {
        const std::string aside = number == 1 ? stem : stem + "-" + std::to_string(number);
        bool free = true;
        // A number is used only when no file with any of the suffixes has it, so all moved files
        // share one name.
        for (const char* suffix : suffixes)
            free = free && !statusOf(folder, aside + suffix);
        if (!free)
            continue;
        bool taken = false;
        for (const char* suffix : suffixes) {
            const std::string from = name + suffix;
            const std::string to = aside + suffix;
            if (sys_io::renameAtNoReplace(folder, from.c_str(), folder, to.c_str()) == 0)
                continue;
            // A suffix whose file does not exist is simply not moved.
            if (errno == ENOENT)
                continue;
            // Taken between the look and the move: the rest goes to the next free name.
            if (errno == EEXIST && suffix == *suffixes.begin()) {
                taken = true;
                break;
            }
            throwSystemError(from, errno);
        }
        if (!taken)
            return aside;
    }
}

std::string setDamagedStoreAside(int folder, std::int64_t now) {
    const std::string aside =
        moveAside(folder, StoreName, {"", LogSuffix, JournalSuffix}, ".damaged", now);
    // The index is removed whether or not it exists, and a failure to remove it is not reported.
    sys_io::unlinkAt(folder, (std::string{StoreName} + IndexSuffix).c_str());
    return aside;
}

void removeStore(int folder) {
    for (const char* suffix : Suffixes) {
        const std::string name = std::string{StoreName} + suffix;
        // Failures, including those for names that do not exist, are ignored, so removal goes
        // through every name.
        sys_io::unlinkAt(folder, name.c_str());
    }
}

} // namespace store_files
