#pragma once

#include <cstdint>
#include <ostream>
#include <string>

// A realistic odds feed in the line forms the odds table recognises: the stamp in line 2, one
// competition per sport, matches with name, date, bet blocks and signed odds lines; CR LF.
struct FeedOptions {
    // The feed ends with the first whole competition past this size; the first round of
    // competitions, one per sport of the catalogue, is always written whole.
    std::uint64_t targetBytes = 1 << 20;
    std::uint32_t seed = 1;                        // the same seed gives the same feed
    std::string stamp = "12-12-2026 21:30:05 GMT"; // shown as the last-updated caption
};

// What a written feed holds.
struct FeedSummary {
    std::uint64_t bytes = 0;
    std::uint64_t matches = 0;
    std::uint64_t soccerMatches = 0;
};

FeedSummary writeFeed(std::ostream& out, const FeedOptions& options);
std::string generateFeed(const FeedOptions& options);
