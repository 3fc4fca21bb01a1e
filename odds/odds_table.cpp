#include "odds/odds_table.h"

#include "platform/cut.h"

namespace {

namespace column {
constexpr int Date = 0;
constexpr int Team1 = 1;
constexpr int Odds1 = 2;
constexpr int Draw = 3;
constexpr int Odds2 = 4;
constexpr int Team2 = 5;
} // namespace column

constexpr std::string_view CompetitionNumber = "compno=\"+[\\d*]+\"";
constexpr std::string_view TeamSeparator = "\\x20+v+\\x20";

long long length(std::string_view s) {
    return static_cast<long long>(s.size());
}

// Scans the lines of one rebuild; the three flags carry the nesting from line to line.
class LineScanner {
public:
    explicit LineScanner(const OddsTableRebuild& rebuild)
        : m_rebuild{rebuild}, m_regExp{rebuild.RegExp}, m_grid{rebuild.grid},
          m_opener{"<Competition id=\"" + rebuild.selection.CompetitionId + "\" sprtyp=\"" +
                   rebuild.selection.SportType} {}

    void scan(std::string_view line) {
        if (found(m_opener, line)) {
            InCompetition = true;
            if (found(CompetitionNumber, line)) {
                cut(line, 1, m_regExp.matchPos() + 7);
                cut(line, length(line) - 1, 2);
            }
        }
        if (found("</Competition>", line))
            InCompetition = false;
        if (!InCompetition)
            return;
        if (found("<Match", line))
            InMatch = true;
        if (found("</Match>", line))
            InMatch = false;
        if (!InMatch)
            return;
        if (found("<Name", line))
            nameLine(line);
        if (found("<Date", line)) {
            cutTag(line);
            m_grid.setCell(column::Date, currentRow(), line);
        }
        if (found("<Bet type=\"SM\"", line))
            InBet = true;
        if (found("</Bet>", line))
            InBet = false;
        if (!InBet)
            return;
        if (found("<line name=\"oddsdraw\">", line))
            m_grid.setCell(column::Draw, currentRow(), odds(line));
        if (found("<line name=\"odds1\">", line))
            m_grid.setCell(column::Odds1, currentRow(), odds(line));
        if (found("<line name=\"odds2\">", line))
            m_grid.setCell(column::Odds2, currentRow(), odds(line));
    }

private:
    bool found(std::string_view pattern, std::string_view line) {
        m_regExp.setExpression(pattern);
        return m_regExp.exec(line);
    }

    // The row just above the trailing empty row.
    int currentRow() const { return m_grid.rowCount() - 2; }

    // Name and date lines keep the text between their 12-character opening and 7-character
    // closing tags.
    static void cutTag(std::string_view& line) {
        cut(line, 1, 12);
        cut(line, length(line) - 6, 7);
    }

    // Shortens the working line in place, as the date step that follows expects.
    void nameLine(std::string_view& line) {
        cutTag(line);
        if (!found(TeamSeparator, line))
            return;
        const long long p = m_regExp.matchPos();
        std::string_view team1 = line;
        cut(team1, p, length(team1) - p + 3);
        std::string_view team2 = line;
        cut(team2, 1, p + 2);
        m_grid.setRowCount(m_grid.rowCount() + 1);
        m_grid.setCell(column::Team1, currentRow(), team1);
        m_grid.setCell(column::Team2, currentRow(), team2);
    }

    std::string odds(std::string_view line) {
        return GetOdds(m_regExp, line, m_rebuild.format, m_rebuild.decimalSeparator);
    }

    const OddsTableRebuild& m_rebuild;
    TRegExpr& m_regExp;
    StringGrid& m_grid;
    const std::string m_opener;
    bool InCompetition = false;
    bool InMatch = false;
    bool InBet = false;
};

void resetTable(StringGrid& grid) {
    for (int row = 1; row < grid.rowCount(); ++row)
        for (int col = 0; col < grid.colCount(); ++col)
            grid.setCell(col, row, {});
    grid.setRowCount(2);
    grid.setFixedRows(1);
    for (int col = 0; col < grid.colCount(); ++col)
        grid.setCell(col, 1, {});
}

} // namespace

std::string stampCaption(std::string_view stampLine) {
    const long long L = length(stampLine);
    std::string first{stampLine};
    cut(first, 15, L - 14);
    cut(first, 1, 4);
    std::string second{stampLine};
    cut(second, L - 2, 3);
    cut(second, 1, 15);
    return first + "\r\n" + second;
}

void rebuildOddsTable(const OddsTableRebuild& rebuild) {
    StringGrid& grid = rebuild.grid;
    resetTable(grid);

    TextFile& file = rebuild.OddsFile;
    file.reset();
    file.readLine();
    rebuild.labelCaption = stampCaption(file.readLine());

    LineScanner scanner{rebuild};
    while (!file.eof()) {
        std::string_view line = file.readLine();
        if (!line.empty())
            scanner.scan(line);
    }

    grid.setRowCount(grid.rowCount() - 1);
    for (int col = 0; col < grid.colCount(); ++col)
        grid.setCell(col, 0, ColumnTitles[col]);
    file.close();
}
