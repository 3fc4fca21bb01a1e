/*
 * Scans a feed file line by line into the odds grid the simple way, each step setting a pattern
 * and searching. plainRebuild resets the table, takes the caption from the stamp line and feeds
 * every later non-empty line to PlainScanner. It then drops the spare last row and writes the
 * column titles. The scanner keeps three flags, in competition, in match and in SM bet, checked in
 * that order, so a line reaches a step only while all earlier flags hold. Name lines add rows;
 * dates and odds write into the row of the last name.
 */
#include "plain_rebuild.h"

#include "odds/cut.h"
#include "tests/support/line_rules.h"

#include <string>
#include <vector>

namespace {

// Gives the size as the signed type the engine's 1-based positions use, so lengths and positions
// mix in the cut arithmetic.
long long length(const std::string& s) {
    return static_cast<long long>(s.size());
}

// The line steps with their cuts written as the line rules give them, numbers and all.
class PlainScanner {
public:
    explicit PlainScanner(const OddsTableRebuild& rebuild) : m_rebuild{rebuild} {}

    void scan(std::string line) {
        const Sport& sport = m_rebuild.sport;
        // The id is matched with its closing quote but the sport code without, so a longer code
        // beginning with the same letters still opens the competition.
        if (found("<Competition id=\"" + std::string(sport.competitionId) + "\" sprtyp=\"" +
                      std::string(sport.sportCode),
                  line)) {
            m_inCompetition = true;
            if (found("compno=\"+[\\d*]+\"", line)) {
                // matchPosition is where compno= starts, so removing position + 7 characters from
                // the front drops everything through "compno=". The second cut drops the last two
                // characters, which also breaks a closing tag at the end of the line.
                cut(line, 1, engine().matchPosition() + 7);
                cut(line, length(line) - 1, 2);
            }
        }
        // Checked on the already cut line, so an opener without compno that carries its closing
        // tag opens and closes at once.
        if (found("</Competition>", line))
            m_inCompetition = false;
        if (!m_inCompetition)
            return;
        // Opener before closer: a line holding both leaves the match closed.
        if (found("<Match", line))
            m_inMatch = true;
        if (found("</Match>", line))
            m_inMatch = false;
        if (!m_inMatch)
            return;
        if (found("<Name", line))
            nameLine(line);
        if (found("<Date", line)) {
            cut(line, 1, 12);
            cut(line, length(line) - 6, 7);
            grid().setCell(0, currentRow(), line);
        }
        if (found("<Bet type=\"SM\"", line))
            m_inBet = true;
        if (found("</Bet>", line))
            m_inBet = false;
        // No step but "</Bet>" clears m_inBet, so an SM block without it keeps taking odds lines
        // in later matches, whatever their bet type.
        if (!m_inBet)
            return;
        if (found("<line name=\"oddsdraw\">", line))
            grid().setCell(3, currentRow(), odds(line));
        if (found("<line name=\"odds1\">", line))
            grid().setCell(2, currentRow(), odds(line));
        if (found("<line name=\"odds2\">", line))
            grid().setCell(4, currentRow(), odds(line));
    }

private:
    PatternEngine& engine() { return m_rebuild.patterns; }
    StringGrid& grid() { return m_rebuild.grid; }
    // When a name grows the table from r rows to r + 1, this gives r - 1: the row just added,
    // above the spare last row that plainRebuild drops at the end.
    int currentRow() { return grid().rowCount() - 2; }

    bool found(const std::string& pattern, const std::string& line) {
        engine().setPattern(pattern);
        return engine().find(line);
    }

    // Cuts the line in place, so the date check that follows sees the cut text and may cut it
    // again.
    void nameLine(std::string& line) {
        cut(line, 1, 12);
        cut(line, length(line) - 6, 7);
        // Without a " v " separator no row is added, and the line's date or odds still go to the
        // current row.
        if (!found("\\x20+v+\\x20", line))
            return;
        const long long separator = engine().matchPosition();
        std::string team1 = line;
        // For "A v B" the separator is at 2; removing from 2 to the end leaves team 1 "A".
        cut(team1, separator, length(team1) - separator + 3);
        std::string team2 = line;
        // Team 2 drops the first separator + 2 characters, "A v " here, leaving "B". For "A  vv B"
        // the separator is still at 2, so "A  v" goes and "v B" stays.
        cut(team2, 1, separator + 2);
        grid().setRowCount(grid().rowCount() + 1);
        grid().setCell(1, currentRow(), team1);
        grid().setCell(5, currentRow(), team2);
    }

    std::string odds(const std::string& line) {
        return oddsCell(engine(), line, m_rebuild.format, m_rebuild.decimalSeparator);
    }

    const OddsTableRebuild& m_rebuild;
    bool m_inCompetition = false;
    bool m_inMatch = false;
    bool m_inBet = false;
};

} // namespace

void plainRebuild(std::string_view fileBytes, const OddsTableRebuild& rebuild) {
    StringGrid& grid = rebuild.grid;
    resetTable(grid);

    // lineAt yields an empty line past the end, so a file shorter than two lines still gives the
    // caption step something to cut.
    const std::vector<std::string> lines = test_support::referenceLines(fileBytes);
    const auto lineAt = [&lines](size_t index) {
        return index < lines.size() ? lines[index] : std::string{};
    };
    rebuild.stampCaption.cutFrom(lineAt(1), rebuild.oddsFile);
    PlainScanner scanner{rebuild};
    // Index 0 is the XML declaration and 1 the stamp line, so the scan starts at 2.
    for (size_t index = 2; index < lines.size(); ++index)
        if (!lines[index].empty())
            scanner.scan(lines[index]);

    // Drops the spare row kept below the current one.
    grid.setRowCount(grid.rowCount() - 1);
    for (int col = 0; col < grid.colCount(); ++col)
        grid.setCell(col, 0, ColumnTitles[col]);
}
