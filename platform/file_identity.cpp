/*
 * Reads a file's device, inode, size and nanosecond modification time, by path with stat or by
 * open descriptor with fstat; a failed call yields no value.
 */
#include "platform/file_identity.h"

#include <sys/stat.h>

namespace {

FileIdentity identityOf(const struct stat& status) {
    return FileIdentity{status.st_dev, status.st_ino, status.st_size, status.st_mtim.tv_sec,
                        status.st_mtim.tv_nsec};
}

} // namespace

std::optional<FileIdentity> fileIdentity(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return std::nullopt;
    return identityOf(status);
}

std::optional<FileIdentity> fileIdentity(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return std::nullopt;
    return identityOf(status);
}
