#include "platform/feed_dir.h"

#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string withTrailingSlash(std::string dir) {
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    return dir;
}

} // namespace

std::string userFeedDir(const char* xdgDataHome, const char* home) {
    if (xdgDataHome != nullptr && xdgDataHome[0] == '/')
        return withTrailingSlash(xdgDataHome) + "brenlow/";
    return withTrailingSlash(home != nullptr ? home : "") + ".local/share/brenlow/";
}

std::string userFeedDir() {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') {
        const passwd* entry = getpwuid(getuid());
        home = entry != nullptr ? entry->pw_dir : nullptr;
    }
    return userFeedDir(std::getenv("XDG_DATA_HOME"), home);
}

void createPrivateDir(const std::string& dir) {
    for (size_t end = dir.find('/', 1); end != std::string::npos; end = dir.find('/', end + 1))
        ::mkdir(dir.substr(0, end).c_str(), 0700);
    ::mkdir(dir.c_str(), 0700);
}
