#include "platform/sys_io.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/file.h>
#include <unistd.h>
#include <unordered_map>

namespace sys_io {
namespace {

struct FaultState {
    Fault fault;
    long matched = 0;
    long injected = 0;
    std::unordered_map<int, std::string> descriptorPaths;
};

// Only tests install a fault; the program pays one branch per call for the seam.
std::optional<FaultState>& state() {
    static std::optional<FaultState> current;
    return current;
}

bool fits(const FaultState& s, Operation operation, const std::string& path) {
    if (s.fault.operation != Operation::Any && s.fault.operation != operation)
        return false;
    return s.fault.pathContains.empty() || path.find(s.fault.pathContains) != std::string::npos;
}

// Decides whether this operation fails; returns the error to report, or 0.
int planned(Operation operation, const std::string& path) {
    auto& s = state();
    if (!s || !fits(*s, operation, path))
        return 0;
    long index = s->matched++;
    if (index < s->fault.skip || (index > s->fault.skip && !s->fault.persistent))
        return 0;
    ++s->injected;
    return s->fault.error;
}

std::string pathOf(int fd) {
    auto& s = state();
    if (!s)
        return {};
    auto it = s->descriptorPaths.find(fd);
    return it == s->descriptorPaths.end() ? std::string{} : it->second;
}

int planned(Operation operation, int fd) {
    return state() ? planned(operation, pathOf(fd)) : 0;
}

} // namespace

int open(const char* path, int flags, mode_t mode) {
    if (int error = state() ? planned(Operation::Open, std::string(path)) : 0) {
        errno = error;
        return -1;
    }
    int fd = ::open(path, flags | O_CLOEXEC, mode);
    if (fd >= 0 && state())
        state()->descriptorPaths[fd] = path;
    return fd;
}

ssize_t read(int fd, void* buffer, size_t count) {
    if (int error = planned(Operation::Read, fd)) {
        errno = error;
        return -1;
    }
    ssize_t n;
    do {
        n = ::read(fd, buffer, count);
    } while (n < 0 && errno == EINTR);
    return n;
}

ssize_t write(int fd, const void* buffer, size_t count) {
    if (int error = planned(Operation::Write, fd)) {
        if (error == ShortWrite)
            return ::write(fd, buffer, count / 2);
        errno = error;
        return -1;
    }
    ssize_t n;
    do {
        n = ::write(fd, buffer, count);
    } while (n < 0 && errno == EINTR);
    return n;
}

int close(int fd) {
    int error = planned(Operation::Close, fd);
    if (state())
        state()->descriptorPaths.erase(fd);
    // The descriptor is released even when the failure is injected, so tests see no leak.
    int result = ::close(fd);
    if (error) {
        errno = error;
        return -1;
    }
    return result;
}

int fstat(int fd, struct stat* status) {
    if (int error = planned(Operation::Stat, fd)) {
        errno = error;
        return -1;
    }
    return ::fstat(fd, status);
}

int fdatasync(int fd) {
    if (int error = planned(Operation::Sync, fd)) {
        errno = error;
        return -1;
    }
    return ::fdatasync(fd);
}

void startWriteBack(int fd, off_t offset, off_t count) {
    ::sync_file_range(fd, offset, count, SYNC_FILE_RANGE_WRITE);
}

int unlink(const char* path) {
    if (int error = state() ? planned(Operation::Unlink, std::string(path)) : 0) {
        errno = error;
        return -1;
    }
    return ::unlink(path);
}

int rename(const char* from, const char* to) {
    if (int error = state() ? planned(Operation::Rename, std::string(to)) : 0) {
        errno = error;
        return -1;
    }
    return ::rename(from, to);
}

int flock(int fd, int operation) {
    if (int error = planned(Operation::Lock, fd)) {
        errno = error;
        return -1;
    }
    int result;
    do {
        result = ::flock(fd, operation);
    } while (result < 0 && errno == EINTR);
    return result;
}

int fchmod(int fd, mode_t mode) {
    if (int error = planned(Operation::SetOwnerAndMode, fd)) {
        errno = error;
        return -1;
    }
    return ::fchmod(fd, mode);
}

int fchown(int fd, uid_t owner, gid_t group) {
    if (int error = planned(Operation::SetOwnerAndMode, fd)) {
        errno = error;
        return -1;
    }
    return ::fchown(fd, owner, group);
}

std::string realPath(const char* path) {
    if (int error = state() ? planned(Operation::ResolveLinks, std::string(path)) : 0) {
        errno = error;
        return {};
    }
    const std::unique_ptr<char, decltype(&std::free)> resolved{::realpath(path, nullptr),
                                                               &std::free};
    return resolved ? std::string{resolved.get()} : std::string{};
}

ScopedFault::ScopedFault(Fault fault) {
    state() = FaultState{std::move(fault), 0, 0, {}};
}

ScopedFault::~ScopedFault() {
    state().reset();
}

long ScopedFault::matched() const {
    return state()->matched;
}

long ScopedFault::injected() const {
    return state()->injected;
}

} // namespace sys_io
