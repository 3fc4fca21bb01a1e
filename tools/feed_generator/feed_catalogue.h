#pragma once

#include <span>
#include <string_view>

namespace feedgen {

// One sport as the feed names it, with the teams and leagues its matches draw from.
struct FeedSport {
    std::string_view id;
    std::string_view sportCode;
    bool hasDraw;
    std::span<const std::string_view> leagues;
    std::span<const std::string_view> teams;
};

// Every sport the program offers, Soccer first, then one it does not.
std::span<const FeedSport> feedSports();

// American odds whose decimal form needs rounding, ties included, or is an edge.
std::span<const int> awkwardOdds();

} // namespace feedgen
