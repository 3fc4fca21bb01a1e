#pragma once

#include "history/odds_history.h"
#include "odds/odds_cell.h"
#include "odds/string_grid.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Which way a price moved for the bettor: longer odds pay more, shorter ones less.
enum class PriceMove { None, Longer, Shorter };

// What the odds history tells of one odds cell of the table.
struct CellMovement {
    PriceMove move = PriceMove::None; // how it moved at the latest Update
    std::string was;                  // its value before its latest change, as the table shows it
    std::int64_t changedAt{};         // when that change was recorded; 0 when it never changed
    bool operator==(const CellMovement&) const = default;
};
// The first team's, the draw's and the second team's cells of a row.
using RowMovement = std::array<CellMovement, 3>;

// How the history's odds came to be what a table in `format` shows: one entry per grid row,
// every cell unmoved where the history does not hold the row's match with the very odds shown.
// `latestUpdate` is when the latest Update was recorded: a change then is a move.
std::vector<RowMovement> tableMovement(const StringGrid& grid, std::string_view sport,
                                       const std::map<MatchKey, OddsMovement>& movement,
                                       std::optional<std::int64_t> latestUpdate, OddsFormat format,
                                       char decimalSeparator);

// Odds the history holds (American, as the feed gives them) as a table in `format` shows them;
// none where the table could not.
std::optional<std::string> oddsAsShown(const std::string& odds, OddsFormat format,
                                       char decimalSeparator);

// Which way American odds moved from `before` to `after`; none when either is no number.
PriceMove priceMove(std::string_view before, std::string_view after);
