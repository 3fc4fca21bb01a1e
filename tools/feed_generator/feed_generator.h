#pragma once

#include <cstdint>
#include <ostream>
#include <string>

// A realistic odds feed in the line forms the odds table recognises: the stamp in line 2, one
// competition per sport, matches with name, date, bet blocks and signed odds lines; CR LF.
struct FeedOptions {
    std::uint64_t targetBytes = 1 << 20; // the feed ends with the first whole competition past it
    std::uint32_t seed = 1;              // the same seed gives the same feed
    std::string stamp = "12-12-2026 21:30:05 GMT"; // shown as the last-updated caption
};

void writeFeed(std::ostream& out, const FeedOptions& options);
std::string generateFeed(const FeedOptions& options);
