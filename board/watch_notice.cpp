/*
 * Builds the notification for watched matches whose odds an Update changed. watchNotice walks the
 * moves and has addLines add one line per changed price, or one line for a match that left the
 * feed. When more than one match moved, each line is prefixed with the match name. It then keeps
 * the first five lines and counts the rest. shown renders each price in the table's format.
 */
#include "board/watch_notice.h"

#include "board/odds_movement.h"
#include "odds/odds_table.h"

#include <array>

namespace {

constexpr std::size_t MostLines = 5;

// An empty price reads "blank". A price that oddsAsShown cannot convert stays as the feed gave it.
std::string shown(const std::string& odds, OddsFormat format, char decimalSeparator) {
    if (odds.empty())
        return "blank";
    return oddsAsShown(odds, format, decimalSeparator).value_or(odds);
}

// The lines of one match's move, each prefixed with `prefix`.
void addLines(std::vector<std::string>& lines, const WatchedMove& move, const std::string& prefix,
              OddsFormat format, char decimalSeparator) {
    // A move with no after means the match left the feed. That gives one line, capitalised when it
    // stands alone without a prefix.
    if (!move.after) {
        lines.push_back(prefix.empty() ? "Left the feed" : prefix + "left the feed");
        return;
    }
    // Titles in the order of the odds triples (first team, draw, second team), so one index picks
    // both the price and its title.
    const std::array<std::string, 3> sides{ColumnTitles[Team1Column], ColumnTitles[DrawColumn],
                                           ColumnTitles[Team2Column]};
    for (std::size_t col = 0; col < sides.size(); ++col) {
        const std::string& was = (*move.before)[col];
        const std::string& now = (*move.after)[col];
        // Only changed prices give a line, so a match whose three prices all stayed the same adds
        // nothing.
        if (was == now)
            continue;
        std::string line = prefix + sides[col] + ' ' + shown(was, format, decimalSeparator) +
                           " \u2192 " + shown(now, format, decimalSeparator);
        // Adds the direction priceMove reports; None adds no suffix.
        switch (priceMove(was, now)) {
        case PriceMove::Longer:
            line += ", longer";
            break;
        case PriceMove::Shorter:
            line += ", shorter";
            break;
        case PriceMove::None:
            break;
        }
        lines.push_back(std::move(line));
    }
}

} // namespace

std::optional<WatchNotice> watchNotice(const std::vector<WatchedMove>& moves, OddsFormat format,
                                       char decimalSeparator) {
    if (moves.empty())
        return std::nullopt;
    const auto matchName = [](const MatchKey& match) { return match.team1 + " v " + match.team2; };
    // With a single move the summary already names the match, so its lines carry no prefix.
    const bool one = moves.size() == 1;
    std::vector<std::string> lines;
    for (const WatchedMove& move : moves)
        addLines(lines, move, one ? std::string{} : matchName(move.match) + ": ", format,
                 decimalSeparator);
    WatchNotice notice;
    notice.summary = one ? matchName(moves.front().match)
                         : std::to_string(moves.size()) + " watched matches moved";
    // For example, 7 lines give a body of the first 5 joined by line feeds, then "and 2 more".
    for (std::size_t line = 0; line < lines.size() && line < MostLines; ++line)
        notice.body += (line > 0 ? "\n" : "") + lines[line];
    if (lines.size() > MostLines)
        notice.body += "\nand " + std::to_string(lines.size() - MostLines) + " more";
    return notice;
}
