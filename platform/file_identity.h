#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <sys/types.h>

// What tells one version of a file from the next without reading it: a file renamed into its
// place has another inode, one rewritten in place another size or modification time.
struct FileIdentity {
    dev_t device{};
    ino_t inode{};
    off_t size{};
    std::time_t modifiedSeconds{};
    long modifiedNanoseconds{};

    bool operator==(const FileIdentity&) const = default;
};

// The identity of the file that `path` names, links followed; none when no file can be found
// there. Only a look that decides whether to read the file again, and that read reports whatever
// goes wrong, so a failure here is no error.
std::optional<FileIdentity> fileIdentity(const std::string& path);
// The same of the open file `fd`.
std::optional<FileIdentity> fileIdentity(int fd);
