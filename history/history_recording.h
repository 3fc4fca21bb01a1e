#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

// Records an Update's feed in the folder's odds history. Recording never fails an Update: a
// history that cannot be written ends as one warning for the user, and a damaged one is moved
// aside under a name with the time and started afresh.
class HistoryRecording {
public:
    HistoryRecording(std::filesystem::path folder, int keepDays);

    // Before a new feed replaces odds.xml: a folder without history records the feed it has
    // now, so that the first Update already shows what moved.
    void beforeInstall(const std::string& oddsPath, std::int64_t now);
    // After the new feed is installed as odds.xml.
    void afterInstall(const std::string& oddsPath, std::int64_t now);

    // The one warning of this recording, if anything went wrong.
    const std::optional<std::string>& warning() const { return m_warning; }

private:
    template <typename Work>
    void attempt(const std::string& oddsPath, std::int64_t now, Work&& work);

    std::filesystem::path m_folder;
    int m_keepDays;
    bool m_failed{};
    std::optional<std::string> m_warning;
};
