#include "history/history_recording.h"

#include "history/feed_matches.h"
#include "history/odds_history.h"
#include "history/sqlite_database.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace {

// history.sqlite.damaged-20261213-140200, in local time.
std::filesystem::path damagedName(const std::filesystem::path& file, std::int64_t now) {
    const std::time_t time = static_cast<std::time_t>(now);
    std::tm local{};
    localtime_r(&time, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    return file.string() + ".damaged-" + stamp;
}

// The history is as private as the feed it records and belongs to whoever owns that feed, also
// when root recorded it, so that the user's own next Update can write to it.
void shareOddsFileAccess(const std::filesystem::path& file, const std::string& oddsPath) {
    struct stat odds {};
    if (::stat(oddsPath.c_str(), &odds) != 0)
        return;
    for (const std::string& name :
         {file.string(), file.string() + "-wal", file.string() + "-shm"}) {
        struct stat own {};
        if (::lstat(name.c_str(), &own) != 0 || !S_ISREG(own.st_mode))
            continue;
        if ((own.st_uid != odds.st_uid || own.st_gid != odds.st_gid) &&
            ::lchown(name.c_str(), odds.st_uid, odds.st_gid) != 0)
            throw std::system_error{errno, std::generic_category(), name};
        if ((own.st_mode & 07777) != (odds.st_mode & 07777) &&
            ::chmod(name.c_str(), odds.st_mode & 07777) != 0)
            throw std::system_error{errno, std::generic_category(), name};
    }
}

} // namespace

HistoryRecording::HistoryRecording(std::filesystem::path folder, int keepDays)
    : m_folder{std::move(folder)}, m_keepDays{keepDays} {}

template <typename Work>
void HistoryRecording::attempt(const std::string& oddsPath, std::int64_t now, Work&& work) {
    if (m_failed)
        return;
    const std::filesystem::path file = m_folder / OddsHistory::FileName;
    try {
        try {
            OddsHistory history{file};
            work(history);
        } catch (const HistoryError& error) {
            if (!error.damaged())
                throw;
            // Never deleted: the user may want what it still holds.
            const std::filesystem::path aside = damagedName(file, now);
            std::filesystem::rename(file, aside);
            // Its log goes with it, or the new store would take the old one's pages; the
            // shared-memory index is rebuilt from the log.
            std::error_code noLog;
            std::filesystem::rename(file.string() + "-wal", aside.string() + "-wal", noLog);
            std::filesystem::remove(file.string() + "-shm", noLog);
            m_warning = "The odds history was damaged; it was moved to " + aside.string() +
                        " and a new one was started";
            OddsHistory history{file};
            work(history);
        }
        shareOddsFileAccess(file, oddsPath);
    } catch (const std::exception& error) {
        m_failed = true;
        m_warning = std::string{"Odds history unavailable: "} + error.what();
    }
}

void HistoryRecording::beforeInstall(const std::string& oddsPath, std::int64_t now) {
    struct stat status {};
    if (::stat(oddsPath.c_str(), &status) != 0)
        return;
    // The feed there now arrived when it was written, not at this Update.
    const std::int64_t installedAt = std::min<std::int64_t>(status.st_mtime, now);
    attempt(oddsPath, now, [&](OddsHistory& history) {
        if (history.isEmpty())
            history.record(readFeedRecord(oddsPath, installedAt), m_keepDays);
    });
}

void HistoryRecording::afterInstall(const std::string& oddsPath, std::int64_t now) {
    attempt(oddsPath, now, [&](OddsHistory& history) {
        history.record(readFeedRecord(oddsPath, now), m_keepDays);
    });
}
