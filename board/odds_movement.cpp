#include "board/odds_movement.h"

#include "odds/odds_table.h"
#include "platform/errors.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <set>
#include <tuple>

namespace {

constexpr std::array<int, 3> OddsColumns{Odds1Column, DrawColumn, Odds2Column};

// What a stake of 100 returns at American odds, as a fraction: comparable across signs.
std::optional<double> payout(std::string_view american) {
    if (!american.empty() && american.front() == '+')
        american.remove_prefix(1);
    long long value = 0;
    const auto [end, error] =
        std::from_chars(american.data(), american.data() + american.size(), value);
    if (error != std::errc{} || end != american.data() + american.size() || value == 0)
        return std::nullopt;
    return value > 0 ? 1.0 + static_cast<double>(value) / 100.0
                     : 1.0 + 100.0 / static_cast<double>(-value);
}

} // namespace

std::optional<std::string> oddsAsShown(const std::string& odds, OddsFormat format,
                                       char decimalSeparator) {
    try {
        return formattedOdds(odds, format, decimalSeparator);
    } catch (const ConvertError&) {
        return std::nullopt;
    }
}

PriceMove priceMove(std::string_view before, std::string_view after) {
    const std::optional<double> from = payout(before);
    const std::optional<double> to = payout(after);
    if (!from || !to || *from == *to)
        return PriceMove::None;
    return *to > *from ? PriceMove::Longer : PriceMove::Shorter;
}

const RowMovement* TableMovement::row(int row) const {
    const auto found = std::lower_bound(
        m_rows.begin(), m_rows.end(), row,
        [](const std::pair<int, RowMovement>& entry, int wanted) { return entry.first < wanted; });
    return found != m_rows.end() && found->first == row ? &found->second : nullptr;
}

namespace {

using MatchNames = std::tuple<std::string_view, std::string_view, std::string_view>;

// Calls `visit(row, key)` for each row below the title row with the key of its match. Matches
// listed more than once with one date and teams are told apart by their order, counted for the
// names of `counted` only: a row of any other names is taken for the first of them.
template <typename Visit>
void forEachMatchRow(const StringGrid& grid, std::string_view sport,
                     const std::set<MatchNames>& counted, Visit&& visit) {
    std::map<MatchNames, int> seen;
    MatchKey key{std::string{sport}, {}, {}, {}};
    for (int row = 1; row < grid.rowCount(); ++row) {
        const MatchNames names{grid.cell(DateColumn, row), grid.cell(Team1Column, row),
                               grid.cell(Team2Column, row)};
        key.date = std::get<0>(names);
        key.team1 = std::get<1>(names);
        key.team2 = std::get<2>(names);
        key.occurrence = counted.contains(names) ? seen[names]++ : 0;
        visit(row, key);
    }
}

// The names of the matches past the first of their date and teams.
template <typename Keys> std::set<MatchNames> repeatedNames(const Keys& keys) {
    std::set<MatchNames> repeated;
    for (const MatchKey& key : keys)
        if (key.occurrence > 0)
            repeated.emplace(key.date, key.team1, key.team2);
    return repeated;
}

} // namespace

TableMovement
tableMovement(const StringGrid& grid, std::string_view sport,
              const std::unordered_map<MatchKey, OddsMovement, MatchKeyHash>& movement,
              std::optional<std::int64_t> latestUpdate, OddsFormat format, char decimalSeparator) {
    TableMovement rows;
    if (movement.empty())
        return rows;
    std::vector<MatchKey> keys;
    for (const auto& entry : movement)
        if (entry.first.occurrence > 0)
            keys.push_back(entry.first);
    forEachMatchRow(grid, sport, repeatedNames(keys), [&](int row, const MatchKey& key) {
        const auto found = movement.find(key);
        if (found == movement.end())
            return;
        const OddsMovement& odds = found->second;
        RowMovement cells;
        bool changed = false;
        for (std::size_t col = 0; col < OddsColumns.size(); ++col) {
            const std::optional<PreviousPrice>& previous = odds.previous[col];
            // A history that missed the feed shown now tells nothing of it.
            if (!previous || oddsAsShown(odds.now[col], format, decimalSeparator) !=
                                 grid.cell(OddsColumns[col], row))
                continue;
            CellMovement& cell = cells[col];
            changed = true;
            cell.was =
                oddsAsShown(previous->value, format, decimalSeparator).value_or(previous->value);
            cell.changedAt = previous->changedAt;
            if (previous->changedAt == latestUpdate)
                cell.move = priceMove(previous->value, odds.now[col]);
        }
        if (changed)
            rows.add(row, cells);
    });
    return rows;
}

std::vector<int> rowsOf(const StringGrid& grid, std::string_view sport,
                        const std::vector<MatchKey>& matches) {
    std::vector<int> rows;
    if (matches.empty())
        return rows;
    const std::set<MatchKey> wanted{matches.begin(), matches.end()};
    // A first occurrence is told from the later ones only by counting, so every watched name is
    // counted, not only those watched past their first.
    std::set<MatchNames> names;
    for (const MatchKey& match : matches)
        names.emplace(match.date, match.team1, match.team2);
    forEachMatchRow(grid, sport, names, [&](int row, const MatchKey& key) {
        if (wanted.contains(key))
            rows.push_back(row);
    });
    return rows;
}
