#pragma once

#include "history/odds_history.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// A match of the feed as the table shows it in American odds (the feed's own form); the views
// last only while it is handed over.
struct FeedMatchView {
    std::string_view sport;
    std::string_view date;
    std::string_view team1;
    std::string_view team2;
    std::array<std::string_view, 3> odds;
};

// Reads the odds file open as `oddsFd` from its start, once for all sports, on a thread of its
// own: hands over, on the calling thread, its stamp first, then every match, each sport's in feed
// order, holding no more than a few hundred matches at a time. `oddsFd` stays open. Throws the
// file error a rebuild would show; what the handlers throw stops the reading.
void readFeedMatches(int oddsFd, const std::function<void(std::string_view stamp)>& takeStamp,
                     const std::function<void(const FeedMatchView&)>& takeMatch);

// Every match of every sport in the odds file at `oddsPath`, each keyed as the history keys it,
// with the feed's stamp; recorded at `recordedAt`.
FeedRecord readFeedRecord(const std::string& oddsPath, std::int64_t recordedAt);
