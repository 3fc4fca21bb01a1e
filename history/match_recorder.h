#pragma once

#include "history/feed_matches.h"
#include "history/sqlite_database.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Compares one Update's matches, one at a time, with what the store last recorded of each and
// stores what changed, within the caller's transaction. Only a bit for each of the store's
// matches is held, to tell which ones this feed still holds.
class MatchRecorder {
public:
    MatchRecorder(Database& database, std::int64_t recordedAt, std::string_view stamp);
    MatchRecorder(const MatchRecorder&) = delete;
    MatchRecorder& operator=(const MatchRecorder&) = delete;

    void compare(const FeedMatchView& match);
    // Records every match that the store held as present and the feed no longer does.
    void recordDepartures();
    // Whether the stamp, or any match's odds or presence, differ from the last recording.
    bool changedSinceLast() const { return m_changed; }
    // The Update this recording added.
    std::int64_t updateId() const { return m_updateId; }

private:
    struct Known {
        std::int64_t id{};
        std::int64_t occurrence{};
        bool present{};
        std::array<std::optional<std::string>, 3> odds{};
        std::array<std::optional<std::string>, 3> was{};
        std::array<std::int64_t, 3> changedAt{};
    };

    bool seen(std::int64_t id) const;
    void markSeen(std::int64_t id);
    void addChange(std::int64_t matchId, const std::array<std::string_view, 3>* odds);

    Database& m_database;
    std::int64_t m_recordedAt;
    std::int64_t m_updateId{};
    bool m_changed{};
    std::vector<bool> m_seen; // by match id
    std::vector<Known> m_sameKey;
    Statement m_find;
    Statement m_addMatch;
    Statement m_setMatch;
    Statement m_addChange;
};
