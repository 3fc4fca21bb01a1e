/*
 * Opens a file without blocking, then keeps the descriptor only if fstat shows a regular file.
 */
#include "platform/regular_file.h"

#include "platform/sys_io.h"

#include <cerrno>
#include <fcntl.h>

int openRegularFile(int folder, const char* path, int flags, mode_t permissions,
                    struct stat& status) {
    const int fd = sys_io::openAt(folder, path, flags | O_NONBLOCK, permissions);
    if (fd < 0)
        return -1;
    const int error = sys_io::fstat(fd, &status) != 0 ? errno
                      : S_ISREG(status.st_mode)       ? 0
                                                      : EACCES;
    if (error == 0)
        return fd;
    // Closing may change errno, so the chosen error is restored after it.
    sys_io::close(fd);
    errno = error;
    return -1;
}
