#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <vector>

// Every file operation of the program goes through these thin wrappers of the POSIX calls, so
// that tests can make a chosen operation fail. They return and set errno as the calls do.
namespace sys_io {

int open(const char* path, int flags, mode_t mode = 0666);
// `name` relative to the open folder `folder` (or AT_FDCWD), so that a folder renamed or
// replaced meanwhile cannot redirect the call.
int openAt(int folder, const char* name, int flags, mode_t mode = 0666);
// Another descriptor of the same open file, close-on-exec; it fits the faults of `fd`.
int duplicate(int fd);
ssize_t read(int fd, void* buffer, size_t count);
// Moves the file's read position to `offset` from its start; counts as a read.
off_t seek(int fd, off_t offset);
ssize_t write(int fd, const void* buffer, size_t count);
int close(int fd);
int fstat(int fd, struct stat* status);
// The status of `name` in `folder` itself, never of what a link there points to.
int lstatAt(int folder, const char* name, struct stat* status);
int fdatasync(int fd);
// Starts the disk writes of a range of the file without waiting for them. Only a head start
// for the sync that follows, which reports whatever goes wrong, so it has no fault of its own.
void startWriteBack(int fd, off_t offset, off_t count);
int unlink(const char* path);
int unlinkAt(int folder, const char* name);
int rename(const char* from, const char* to);
int renameAt(int fromFolder, const char* from, int toFolder, const char* to);
// The same, but fails with EEXIST rather than replace a file that has the name `to`.
int renameAtNoReplace(int fromFolder, const char* from, int toFolder, const char* to);
int flock(int fd, int operation);
int fchmod(int fd, mode_t mode);
int fchown(int fd, uid_t owner, gid_t group);
// The path with every symbolic link resolved, or empty with errno set.
std::string realPath(const char* path);
// The names in the open folder `folder`, without "." and ".."; false with errno set. Counts as
// a read of the folder.
bool listFolder(int folder, std::vector<std::string>& names);
// What the symbolic link `name` in `folder` holds, or empty with errno set.
std::string readLinkAt(int folder, const char* name);
// The names of the file's extended attributes, each ending with a NUL; false with errno set.
bool listAttributes(int fd, std::string& names);
// The value of one extended attribute; false with errno set.
bool getAttribute(int fd, const char* name, std::string& value);
int setAttribute(int fd, const char* name, const std::string& value);
int removeAttribute(int fd, const char* name);

enum class Operation {
    Any,
    Open,
    Read,
    Write,
    Close,
    Stat,
    Sync,
    Unlink,
    Rename,
    Lock,
    SetOwnerAndMode,
    ResolveLinks,
    Attributes
};

// The error that the planned fault gives `operation` on `path`, or 0. For the file calls that a
// library makes for the program (SQLite's, for the odds history), so that they fail as planned too.
int plannedError(Operation operation, const std::string& path);

// A write fault with this error stores half of what was asked and reports that count.
inline constexpr int ShortWrite = -1;

// A planned failure: the operations that fit `operation` and `pathContains` are counted, the
// first `skip` of them run normally, and the next one fails with `error` (every later one too
// when `persistent`). Operations on a descriptor fit by the path it was opened with, operations
// on a name in an open folder by the folder's path and the name.
struct Fault {
    Operation operation = Operation::Any;
    std::string pathContains;
    long skip = 0;
    int error = 0;
    bool persistent = false;
};

// Installs a fault for as long as the object lives; for tests only.
class ScopedFault {
public:
    explicit ScopedFault(Fault fault);
    ~ScopedFault();
    ScopedFault(const ScopedFault&) = delete;
    ScopedFault& operator=(const ScopedFault&) = delete;
    // How many operations fitted the fault so far.
    long matched() const;
    // How many operations failed because of it.
    long injected() const;
};

} // namespace sys_io
