#pragma once

#include <sys/stat.h>
#include <sys/types.h>

// Opens `path`, relative to the open folder `folder` unless it is AT_FDCWD, without blocking, so
// that a FIFO in its place cannot hang the program, and only when it names a regular file: a
// device, a FIFO, a socket or a folder gives -1 with errno EACCES. The file's status goes to
// `status`. Returns the descriptor, or -1 with errno set.
int openRegularFile(int folder, const char* path, int flags, mode_t permissions,
                    struct stat& status);
