/*
 * Sets or clears a watch in a folder's store. It opens the folder and requires odds.xml to exist,
 * makes the store when there is none, and writes the watch and the identity stamp inside a scope
 * that closes the store before narrowModes runs with odds.xml's status. On any failure, the store
 * is removed only if this call created it. The folder descriptor is closed on every path.
 */
#include "history/match_watch.h"

#include "history/odds_history.h"
#include "history/store_files.h"
#include "history/store_vfs.h"
#include "platform/errors.h"
#include "platform/sys_io.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

void setMatchWatched(const std::filesystem::path& folder, const MatchKey& match, bool watched) {
    const std::string folderName = folder.empty() ? "." : folder.string();
    const int folderFd = sys_io::open(folderName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        file_error::throwFromErrno(errno);
    bool created = false;
    try {
        struct stat odds {};
        if (::fstatat(folderFd, "odds.xml", &odds, 0) != 0)
            file_error::throwFromErrno(errno);
        store_files::checkNames(folderFd);
        created = store_files::createStore(folderFd, odds);
        {
            OddsHistory history{nameInFolder(folderFd, store_files::StoreName)};
            history.setWatched(match, watched);
            history.stampIdentity();
        }
        store_files::narrowModes(folderFd, odds);
    } catch (...) {
        if (created)
            store_files::removeStore(folderFd);
        sys_io::close(folderFd);
        throw;
    }
    sys_io::close(folderFd);
}
