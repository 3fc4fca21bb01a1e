#pragma once

#include <string>
#include <sys/stat.h>

// A folder held open and locked for one Update at a time, in this process or another: the lock
// sits on the folder itself, so no extra file appears, and it dies with its process, so a crash
// blocks nothing. Every file of the Update is then reached through the descriptor, so a folder
// renamed or replaced by a link meanwhile cannot send a step anywhere else. A folder locked
// elsewhere gives the sharing error at once; every failure throws FileError.
class LockedFolder {
public:
    // Opens and locks the folder at `path`; an empty path is the current folder.
    explicit LockedFolder(const std::string& path);
    // Takes over the open folder `fd` and locks it; it is closed again when that fails.
    explicit LockedFolder(int fd);
    ~LockedFolder();
    LockedFolder(LockedFolder&& other) noexcept;
    LockedFolder(const LockedFolder&) = delete;
    LockedFolder& operator=(const LockedFolder&) = delete;
    LockedFolder& operator=(LockedFolder&&) = delete;

    int fd() const { return m_fd; }
    // Releases the lock and the folder; a failure throws FileError.
    void release();

private:
    void lock();

    int m_fd{-1};
};

// True when both open descriptors stand for one folder. Throws FileError.
bool isSameFolder(int first, int second);
