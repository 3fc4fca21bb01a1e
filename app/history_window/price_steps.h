#pragma once

#include "odds/odds_cell.h"
#include "odds/odds_table.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct OddsChange;

// The three prices of a match, named as the odds table's columns name them.
inline constexpr int PriceCount = 3;
inline constexpr const char* PriceNames[PriceCount] = {ColumnTitles[1], ColumnTitles[3],
                                                       ColumnTitles[5]};

// One recorded change of a match as the chart and its table show it in one odds format.
struct PriceStep {
    std::int64_t time{}; // seconds since 1970
    bool inFeed{};       // false from the time the match left the feed
    // Each price as its cell shows it: the table's own text in American odds, the decimal
    // odds it stands for in Decimals, where a price that is no number shows nothing.
    std::array<std::string, PriceCount> shown;
    // What each price pays (decimal odds), where it stands on the price axis; none for a price
    // that is no number.
    std::array<std::optional<double>, PriceCount> value;
    // Which prices this change set: the first change, a return to the feed, a new price.
    std::array<bool, PriceCount> changed{};
};

// The match's changes, oldest first, in `format`.
std::vector<PriceStep> priceSteps(const std::vector<OddsChange>& changes, OddsFormat format,
                                  char decimalSeparator);
