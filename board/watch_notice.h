#pragma once

#include "history/odds_history.h"
#include "odds/odds_cell.h"

#include <optional>
#include <string>
#include <vector>

// What a notification tells of the watched matches an Update moved.
struct WatchNotice {
    std::string summary; // "Everton v Chelsea", or "3 watched matches moved"
    std::string body;    // one line a moved price or a match that left, at most five and a count
    bool operator==(const WatchNotice&) const = default;
};

// The notice of `moves`, each price under its column's title and as a table in `format` shows
// it: "Team 1 +612 → +627, longer"; none when nothing moved.
std::optional<WatchNotice> watchNotice(const std::vector<WatchedMove>& moves, OddsFormat format,
                                       char decimalSeparator);
