/*
 * Opens a folder and takes an exclusive, non-blocking flock on its descriptor. A failed lock
 * closes the descriptor before throwing, so an object whose construction failed holds no
 * descriptor.
 */
#include "feed/locked_folder.h"

#include "platform/errors.h"
#include "platform/sys_io.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <utility>

LockedFolder::LockedFolder(const std::string& path)
    : m_fd{sys_io::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_DIRECTORY)} {
    if (m_fd < 0)
        file_error::throwFromErrno(errno);
    lock();
}

LockedFolder::LockedFolder(int fd) : m_fd{fd} {
    lock();
}

LockedFolder::~LockedFolder() {
    if (m_fd >= 0)
        sys_io::close(m_fd);
}

LockedFolder::LockedFolder(LockedFolder&& other) noexcept : m_fd{std::exchange(other.m_fd, -1)} {}

void LockedFolder::lock() {
    if (sys_io::flock(m_fd, LOCK_EX | LOCK_NB) == 0)
        return;
    // errno is saved first, because the close below may overwrite it.
    const int error = errno;
    sys_io::close(std::exchange(m_fd, -1));
    // EWOULDBLOCK means another descriptor already holds the lock.
    if (error == EWOULDBLOCK)
        throw FileError(file_error::SharingViolation);
    file_error::throwFromErrno(error);
}

void LockedFolder::release() {
    if (sys_io::close(std::exchange(m_fd, -1)) != 0)
        file_error::throwFromErrno(errno);
}

bool isSameFolder(int first, int second) {
    struct stat a {};
    struct stat b {};
    if (sys_io::fstat(first, &a) != 0 || sys_io::fstat(second, &b) != 0)
        file_error::throwFromErrno(errno);
    // The same device and inode mean one folder, whichever path or link reached it.
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}
