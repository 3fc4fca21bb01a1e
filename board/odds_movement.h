#pragma once

#include "history/odds_history.h"
#include "odds/odds_cell.h"
#include "odds/string_grid.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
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

// How the history's odds came to be what a table shows: an entry for each row with a price that
// ever changed, and none for the others, so that a table without history costs nothing more.
class TableMovement {
public:
    // The movement of grid row `row`; null when none of its prices ever changed.
    const RowMovement* row(int row) const;
    bool empty() const { return m_rows.empty(); }
    // Rows come in increasing order.
    void add(int row, const RowMovement& movement) { m_rows.emplace_back(row, movement); }

private:
    std::vector<std::pair<int, RowMovement>> m_rows;
};

// How the history's odds came to be what a table in `format` shows, for each row whose match the
// history holds with the very odds shown. `latestUpdate` is when the latest Update was recorded:
// a change then is a move.
TableMovement
tableMovement(const StringGrid& grid, std::string_view sport,
              const std::unordered_map<MatchKey, OddsMovement, MatchKeyHash>& movement,
              std::optional<std::int64_t> latestUpdate, OddsFormat format, char decimalSeparator);

// The table rows, in increasing order, that show any of `matches` (all of `sport`).
std::vector<int> rowsOf(const StringGrid& grid, std::string_view sport,
                        const std::vector<MatchKey>& matches);

// Odds the history holds (American, as the feed gives them) as a table in `format` shows them;
// none where the table could not.
std::optional<std::string> oddsAsShown(const std::string& odds, OddsFormat format,
                                       char decimalSeparator);

// Which way American odds moved from `before` to `after`; none when either is no number.
PriceMove priceMove(std::string_view before, std::string_view after);
