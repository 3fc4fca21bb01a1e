/*
 * Wraps the POSIX file calls so that a planned fault can make them fail. Most wrappers first ask
 * planned() for an error. With no plan installed, that check is one atomic load and the call runs.
 * With a plan, the operation's path is fitted, counted, and either run or failed with errno set by
 * unlessPlanned. Faults fit by path, so openAt and duplicate record each new descriptor's path and
 * close forgets it. ScopedFault installs and removes the single plan.
 */
#include "platform/sys_io.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <sys/file.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <unordered_map>

namespace sys_io {
namespace {

// The installed fault with its counters; descriptorPaths maps each descriptor opened or duplicated
// while the plan is active to the path it fits by.
struct FaultState {
    Fault fault;
    long matched = 0;
    long injected = 0;
    std::unordered_map<int, std::string> descriptorPaths;
};

// The planned fault. A test plans it on its own thread while the Update's worker makes file calls
// on another, so whether one is planned is read atomically and the plan itself is read and
// changed only under the lock. Only tests plan a fault; the program pays one atomic load per call.
class FaultPlan {
public:
    bool active() const { return m_active.load(std::memory_order_acquire); }

    // Runs `use` on the plan, which is empty when none is installed, under the lock.
    template <typename Use> auto use(Use&& use) {
        // `use` must not call back into the plan, since std::mutex is not recursive.
        const std::lock_guard lock{m_mutex};
        return use(m_state);
    }

    void install(Fault fault) {
        const std::lock_guard lock{m_mutex};
        // Installing replaces any earlier plan and starts counters and descriptor paths afresh, so
        // descriptors opened before it have no recorded path.
        m_state = FaultState{std::move(fault), 0, 0, {}};
        m_active.store(true, std::memory_order_release);
    }

    void remove() {
        const std::lock_guard lock{m_mutex};
        m_state.reset();
        m_active.store(false, std::memory_order_release);
    }

private:
    std::atomic<bool> m_active{};
    std::mutex m_mutex;
    std::optional<FaultState> m_state;
};

FaultPlan& faultPlan() {
    // A function-local static, so the plan exists before any file call, whatever the order of
    // static initialisation.
    static FaultPlan plan;
    return plan;
}

bool fits(const FaultState& s, Operation operation, const std::string& path) {
    if (s.fault.operation != Operation::Any && s.fault.operation != operation)
        return false;
    return s.fault.pathContains.empty() || path.find(s.fault.pathContains) != std::string::npos;
}

// Decides whether this operation fails; returns the error to report, or 0.
int planned(Operation operation, const std::string& path) {
    if (!faultPlan().active())
        return 0;
    return faultPlan().use([&](std::optional<FaultState>& s) {
        // The plan may have been removed since active() was read, so an empty state fails nothing.
        if (!s || !fits(*s, operation, path))
            return 0;
        long index = s->matched++;
        // With skip 2, fitting operations 0 and 1 run, operation 2 fails, and 3 onward run again
        // unless the fault is persistent.
        if (index < s->fault.skip || (index > s->fault.skip && !s->fault.persistent))
            return 0;
        ++s->injected;
        return s->fault.error;
    });
}

// Only descriptors opened while a plan was active have a path; any other gives empty, which fits
// only a fault with an empty pathContains.
std::string pathOf(int fd) {
    if (!faultPlan().active())
        return {};
    return faultPlan().use([fd](const std::optional<FaultState>& s) {
        if (!s)
            return std::string{};
        auto it = s->descriptorPaths.find(fd);
        return it == s->descriptorPaths.end() ? std::string{} : it->second;
    });
}

int planned(Operation operation, int fd) {
    return faultPlan().active() ? planned(operation, pathOf(fd)) : 0;
}

// The path of `name` in `folder`, for fitting a fault; a folder opened before the fault was
// installed is looked up in /proc.
std::string pathIn(int folder, const char* name) {
    // An absolute name, or one relative to the working directory, is fitted as given.
    if (folder == AT_FDCWD || name[0] == '/')
        return name;
    std::string path = pathOf(folder);
    if (path.empty()) {
        // readlink adds no NUL, so only the n bytes it reports are taken; a failure leaves the
        // path empty and the bare name is fitted.
        char target[4096];
        const std::string link = "/proc/self/fd/" + std::to_string(folder);
        const ssize_t n = ::readlink(link.c_str(), target, sizeof target);
        path.assign(target, n > 0 ? static_cast<size_t>(n) : 0);
    }
    // Folder /data and name odds.db give /data/odds.db; a folder path already ending in / gets no
    // second one.
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path + name;
}

int planned(Operation operation, int folder, const char* name) {
    return faultPlan().active() ? planned(operation, pathIn(folder, name)) : 0;
}

// Returns `failure` with errno set to `error` when the fault plan gave one; runs the call
// otherwise.
template <typename Call>
auto unlessPlanned(int error, Call&& call, decltype(call()) failure) -> decltype(call()) {
    if (error) {
        errno = error;
        return failure;
    }
    return call();
}

// The same for the calls that fail with -1.
template <typename Call> auto unlessPlanned(int error, Call&& call) -> decltype(call()) {
    return unlessPlanned(error, call, -1);
}

// Repeats a call that a signal interrupted.
template <typename Call> auto retryInterrupted(Call&& call) -> decltype(call()) {
    // A result below zero with EINTR means a signal interrupted the call, so it is simply made
    // again.
    decltype(call()) result;
    do {
        result = call();
    } while (result < 0 && errno == EINTR);
    return result;
}

// The names in the open folder, without "." and ".."; false with errno set.
bool listOpenFolder(int folder, std::vector<std::string>& names) {
    // The listing reads through a descriptor of its own, so the folder's stays as it was.
    const int own = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // fdopendir takes over the descriptor on success, so closedir releases it; on failure it is
    // closed here.
    DIR* listing = own >= 0 ? ::fdopendir(own) : nullptr;
    if (listing == nullptr) {
        if (own >= 0)
            ::close(own);
        return false;
    }
    names.clear();
    // readdir returns null both at the end and on error and tells them apart only by errno, hence
    // the reset before the loop.
    errno = 0;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    const int error = errno;
    ::closedir(listing);
    errno = error;
    return error == 0;
}

// What the symbolic link holds, read into a buffer that doubles until the whole target fits.
std::string readLinkIn(int folder, const char* name) {
    std::string target(256, '\0');
    for (;;) {
        const ssize_t n = ::readlinkat(folder, name, target.data(), target.size());
        if (n < 0)
            return {};
        // A result that fills the buffer may be truncated, so only a shorter one is known to be
        // whole; the buffer goes 256, 512 and so on.
        if (static_cast<size_t>(n) < target.size()) {
            target.resize(static_cast<size_t>(n));
            return target;
        }
        target.resize(target.size() * 2);
    }
}

} // namespace

int open(const char* path, int flags, mode_t mode) {
    return openAt(AT_FDCWD, path, flags, mode);
}

int openAt(int folder, const char* name, int flags, mode_t mode) {
    return unlessPlanned(planned(Operation::Open, folder, name), [&] {
        const int fd = ::openat(folder, name, flags | O_CLOEXEC, mode);
        // The path is recorded only for a successful open while a plan is active, so later calls
        // on fd can fit the fault by it.
        if (fd >= 0 && faultPlan().active()) {
            // pathIn may lock the plan itself through pathOf, so it runs before use takes the
            // lock.
            std::string path = pathIn(folder, name);
            faultPlan().use([&](std::optional<FaultState>& s) {
                if (s)
                    s->descriptorPaths[fd] = std::move(path);
            });
        }
        return fd;
    });
}

int duplicate(int fd) {
    // F_DUPFD_CLOEXEC with 0 takes the lowest free descriptor and marks it close-on-exec in one
    // step.
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy >= 0 && faultPlan().active()) {
        // pathOf takes the lock on its own, so it runs before use does.
        std::string path = pathOf(fd);
        faultPlan().use([&](std::optional<FaultState>& s) {
            if (s)
                s->descriptorPaths[copy] = std::move(path);
        });
    }
    return copy;
}

ssize_t read(int fd, void* buffer, size_t count) {
    return unlessPlanned(planned(Operation::Read, fd), [&] {
        return retryInterrupted([&] { return ::read(fd, buffer, count); });
    });
}

off_t seek(int fd, off_t offset) {
    // A seek fits read faults, so a read fault on the file stops the seek too.
    return unlessPlanned(planned(Operation::Read, fd),
                         [&] { return ::lseek(fd, offset, SEEK_SET); });
}

ssize_t write(int fd, const void* buffer, size_t count) {
    const int error = planned(Operation::Write, fd);
    // ShortWrite is -1, not an errno, so it is handled here: asked for 10 bytes, the call writes 5
    // and returns 5.
    if (error == ShortWrite)
        return ::write(fd, buffer, count / 2);
    return unlessPlanned(
        error, [&] { return retryInterrupted([&] { return ::write(fd, buffer, count); }); });
}

int close(int fd) {
    // The fault is decided before the path is forgotten, since a close fits by its descriptor's
    // path.
    const int error = planned(Operation::Close, fd);
    if (faultPlan().active())
        faultPlan().use([fd](std::optional<FaultState>& s) {
            if (s)
                s->descriptorPaths.erase(fd);
        });
    // The descriptor is released even when the failure is injected, so tests see no leak.
    const int result = ::close(fd);
    // With an injected error, -1 is returned whatever the real close gave.
    return unlessPlanned(error, [result] { return result; });
}

int fstat(int fd, struct stat* status) {
    return unlessPlanned(planned(Operation::Stat, fd), [&] { return ::fstat(fd, status); });
}

int lstatAt(int folder, const char* name, struct stat* status) {
    return unlessPlanned(planned(Operation::Stat, folder, name),
                         [&] { return ::fstatat(folder, name, status, AT_SYMLINK_NOFOLLOW); });
}

int fdatasync(int fd) {
    return unlessPlanned(planned(Operation::Sync, fd), [fd] { return ::fdatasync(fd); });
}

void startWriteBack(int fd, off_t offset, off_t count) {
    ::sync_file_range(fd, offset, count, SYNC_FILE_RANGE_WRITE);
}

int unlink(const char* path) {
    return unlinkAt(AT_FDCWD, path);
}

int unlinkAt(int folder, const char* name) {
    return unlessPlanned(planned(Operation::Unlink, folder, name),
                         [&] { return ::unlinkat(folder, name, 0); });
}

int rename(const char* from, const char* to) {
    return renameAt(AT_FDCWD, from, AT_FDCWD, to);
}

int renameAt(int fromFolder, const char* from, int toFolder, const char* to) {
    return unlessPlanned(planned(Operation::Rename, toFolder, to),
                         [&] { return ::renameat(fromFolder, from, toFolder, to); });
}

int renameAtNoReplace(int fromFolder, const char* from, int toFolder, const char* to) {
    return unlessPlanned(planned(Operation::Rename, toFolder, to), [&] {
        return ::renameat2(fromFolder, from, toFolder, to, RENAME_NOREPLACE);
    });
}

// Lets code that makes its own file calls consult the same plan; asking counts as one operation
// toward skip and matched.
int plannedError(Operation operation, const std::string& path) {
    return planned(operation, path);
}

int flock(int fd, int operation) {
    return unlessPlanned(planned(Operation::Lock, fd),
                         [&] { return retryInterrupted([&] { return ::flock(fd, operation); }); });
}

int fchmod(int fd, mode_t mode) {
    return unlessPlanned(planned(Operation::SetOwnerAndMode, fd),
                         [&] { return ::fchmod(fd, mode); });
}

int fchown(int fd, uid_t owner, gid_t group) {
    return unlessPlanned(planned(Operation::SetOwnerAndMode, fd),
                         [&] { return ::fchown(fd, owner, group); });
}

std::string realPath(const char* path) {
    const int error = planned(Operation::ResolveLinks, std::string(path));
    return unlessPlanned(
        error,
        [path] {
            // realpath with a null buffer allocates the result, which free releases through the
            // unique_ptr; on failure it returns null with errno set, and the result is empty.
            const std::unique_ptr<char, decltype(&std::free)> resolved{::realpath(path, nullptr),
                                                                       &std::free};
            return resolved ? std::string{resolved.get()} : std::string{};
        },
        std::string{});
}

bool listFolder(int folder, std::vector<std::string>& names) {
    // The folder is fitted by its recorded path only, not its /proc link, so a folder opened
    // before the plan fits no fault with a pathContains.
    return unlessPlanned(
        planned(Operation::Read, folder), [&] { return listOpenFolder(folder, names); }, false);
}

std::string readLinkAt(int folder, const char* name) {
    return unlessPlanned(
        planned(Operation::ResolveLinks, folder, name), [&] { return readLinkIn(folder, name); },
        std::string{});
}

namespace {

// Reads a list or a value whose size may change between asking and reading.
template <typename Read> bool readSized(std::string& out, Read&& read) {
    for (;;) {
        const ssize_t size = read(nullptr, 0);
        if (size < 0)
            return false;
        out.resize(static_cast<size_t>(size));
        const ssize_t n = read(out.data(), out.size());
        if (n >= 0) {
            out.resize(static_cast<size_t>(n));
            return true;
        }
        // ERANGE means the list or value grew between the two calls, so the size is asked again; a
        // size of 0 succeeds with empty output.
        if (errno != ERANGE)
            return false;
    }
}

} // namespace

bool listAttributes(int fd, std::string& names) {
    return unlessPlanned(
        planned(Operation::Attributes, fd),
        [&] {
            return readSized(
                names, [fd](char* data, size_t size) { return ::flistxattr(fd, data, size); });
        },
        false);
}

bool getAttribute(int fd, const char* name, std::string& value) {
    return unlessPlanned(
        planned(Operation::Attributes, fd),
        [&] {
            return readSized(value, [fd, name](char* data, size_t size) {
                return ::fgetxattr(fd, name, data, size);
            });
        },
        false);
}

int setAttribute(int fd, const char* name, const std::string& value) {
    return unlessPlanned(planned(Operation::Attributes, fd),
                         [&] { return ::fsetxattr(fd, name, value.data(), value.size(), 0); });
}

int removeAttribute(int fd, const char* name) {
    return unlessPlanned(planned(Operation::Attributes, fd),
                         [&] { return ::fremovexattr(fd, name); });
}

ScopedFault::ScopedFault(Fault fault) {
    // Only one plan exists at a time, so a second ScopedFault replaces the first, and either
    // destructor removes whatever is installed.
    faultPlan().install(std::move(fault));
}

ScopedFault::~ScopedFault() {
    faultPlan().remove();
}

long ScopedFault::matched() const {
    // The counter is read under the lock, since another thread may be updating it.
    return faultPlan().use([](const std::optional<FaultState>& s) { return s->matched; });
}

long ScopedFault::injected() const {
    return faultPlan().use([](const std::optional<FaultState>& s) { return s->injected; });
}

} // namespace sys_io
