#pragma once

#include "history/odds_history.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Records an Update's feed in the odds history of the folder the Update holds. Recording never
// costs the Update anything: nothing is written before the new feed is installed, whatever a
// failed recording made is given back, and a history that cannot be written ends as one warning
// for the user. A damaged store, and a log or journal beside it that is not its own, is moved
// aside under a free name with the time, never deleted or replaced.
class HistoryRecording {
public:
    // `folder` is the open folder the Update holds, `folderPath` its name for the user.
    HistoryRecording(int folder, std::filesystem::path folderPath, int keepDays);
    ~HistoryRecording();
    HistoryRecording(const HistoryRecording&) = delete;
    HistoryRecording& operator=(const HistoryRecording&) = delete;

    // Before a new feed replaces odds.xml: keeps the feed there at hand, unread, so that after the
    // install it is recorded first when the store has not recorded it (a first Update, or one
    // that ended between its install and its recording).
    void beforeInstall(std::int64_t now);
    // After the new feed is installed as odds.xml.
    void afterInstall(std::int64_t now);

    // The one warning of this recording, if anything went wrong.
    const std::optional<std::string>& warning() const { return m_warning; }
    // The watched matches whose odds this recording found changed.
    const std::vector<WatchedMove>& watchedMoves() const { return m_watchedMoves; }

private:
    // Moves aside whatever beside the store is not its own, before SQLite can replay it.
    void setAsideForeignFiles(std::int64_t now);
    void recordFeeds(int odds, std::int64_t now);
    std::string pathOf(const std::string& name) const;

    int m_folder;
    std::filesystem::path m_folderPath;
    int m_keepDays;
    int m_earlierFeed{-1};
    int m_earlierFeedError{};
    std::int64_t m_earlierFeedTime{};
    std::optional<std::string> m_warning;
    std::vector<WatchedMove> m_watchedMoves;
};
