/*
 * Finds the per-user feed folder from XDG_DATA_HOME and HOME, falling back to the password
 * database's home folder. It also creates that folder and its missing parents with mode 0700.
 */
#include "platform/feed_dir.h"

#include <cstdlib>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

std::filesystem::path userFeedDir(const char* xdgDataHome, const char* home) {
    if (xdgDataHome != nullptr && xdgDataHome[0] == '/')
        return std::filesystem::path{xdgDataHome} / "brenlow";
    // Without a home folder the path starts at the root, never at the current folder.
    const char* base = home != nullptr && home[0] != '\0' ? home : "/";
    return std::filesystem::path{base} / ".local/share/brenlow";
}

std::filesystem::path userFeedDir() {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') {
        const passwd* entry = getpwuid(getuid());
        home = entry != nullptr ? entry->pw_dir : nullptr;
    }
    return userFeedDir(std::getenv("XDG_DATA_HOME"), home);
}

void createPrivateDir(const std::filesystem::path& dir) {
    const std::string text = dir.string();
    // Each prefix ending before a '/' is made in turn, top down. For "/home/u/x" that is "/home",
    // then "/home/u", then the whole path below. A failing mkdir, such as on an existing folder,
    // is ignored.
    for (size_t end = text.find('/', 1); end != std::string::npos; end = text.find('/', end + 1))
        ::mkdir(text.substr(0, end).c_str(), 0700);
    ::mkdir(text.c_str(), 0700);
}
