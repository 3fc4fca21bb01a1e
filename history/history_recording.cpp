#include "history/history_recording.h"

#include "history/feed_matches.h"
#include "history/odds_history.h"
#include "history/sqlite_database.h"

#include <ctime>
#include <system_error>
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

} // namespace

HistoryRecording::HistoryRecording(std::filesystem::path folder, int keepDays)
    : m_folder{std::move(folder)}, m_keepDays{keepDays} {}

template <typename Work> void HistoryRecording::attempt(std::int64_t now, Work&& work) {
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
    } catch (const std::exception& error) {
        m_failed = true;
        m_warning = std::string{"Odds history unavailable: "} + error.what();
    }
}

void HistoryRecording::beforeInstall(const std::string& oddsPath, std::int64_t now) {
    std::error_code ignored;
    if (!std::filesystem::exists(oddsPath, ignored))
        return;
    attempt(now, [&](OddsHistory& history) {
        if (history.isEmpty())
            history.record(readFeedRecord(oddsPath, now), m_keepDays);
    });
}

void HistoryRecording::afterInstall(const std::string& oddsPath, std::int64_t now) {
    attempt(now, [&](OddsHistory& history) {
        history.record(readFeedRecord(oddsPath, now), m_keepDays);
    });
}
