#pragma once

#include "history/odds_history.h"

#include <ostream>

// A watched move as a failed expectation shows it, "soccer Reds v Blues #0: +100 +220 -110 →
// none", rather than as the bytes GoogleTest would print.
inline void PrintTo(const WatchedMove& move, std::ostream* out) {
    const auto print = [out](const std::optional<MatchOdds>& odds) {
        if (odds)
            *out << (*odds)[0] << ' ' << (*odds)[1] << ' ' << (*odds)[2];
        else
            *out << "none";
    };
    *out << move.match.sport << ' ' << move.match.team1 << " v " << move.match.team2 << " #"
         << move.match.occurrence << ": ";
    print(move.before);
    *out << " \u2192 ";
    print(move.after);
}
