#include "odds/odds_table.h"

#include "odds/cut.h"
#include "odds/tag_keys.h"
#include "platform/plain_text_finder.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace column {
constexpr int Date = 0;
constexpr int Team1 = 1;
constexpr int Odds1 = 2;
constexpr int Draw = 3;
constexpr int Odds2 = 4;
constexpr int Team2 = 5;
} // namespace column

// Where the texts stand in the feed's lines; the cuts count every character, blanks included.
namespace feed_layout {
// A name or date line: six spaces of indentation, the six-character "<Name>" or "<Date>", the
// text, then the seven-character "</Name>" or "</Date>".
constexpr long long Indentation = 6;
constexpr long long OpeningTagWidth = 6;
constexpr long long ClosingTagWidth = 7;
// `compno="`, which the competition number follows.
constexpr long long CompetitionNumberLead = 8;
// The `">` that closes the competition's opening tag.
constexpr long long OpenerEndWidth = 2;
// Team 2 starts this far after the first character of the separator, " v ", however long the
// separator actually is.
constexpr long long TeamSeparatorWidth = 3;
} // namespace feed_layout

// A plain text the scanner looks for, with the tag key that a line must hold to hold it.
struct Tag {
    explicit Tag(std::string text) : keys{TagKeys::ofText(text)}, finder{std::move(text)} {}

    TagKeys keys;
    PlainTextFinder finder;
};

// Scans the lines of one rebuild; the three flags carry the nesting from line to line.
class LineScanner {
public:
    explicit LineScanner(const OddsTableRebuild& rebuild)
        : m_rebuild{rebuild}, m_patterns{rebuild.patterns}, m_grid{rebuild.grid},
          m_opener{openerPattern(rebuild.sport)}, m_openerPattern{m_patterns.compile(m_opener)} {
        if (isPlainText(m_opener))
            m_openerText.emplace(m_opener);
    }

    void scan(std::string_view line) { scan(line, TagKeys::ofLine(line)); }

    // `keys` are the whole line's, worked out once for all the scanners that read it.
    void scan(std::string_view line, TagKeys keys) {
        m_longLine.reset();
        m_keys = keys;
        if (openerFound(line)) {
            m_inCompetition = true;
            if (found(m_competitionNumber, line))
                keepCompetitionNumber(line);
        } else if (!m_inCompetition) {
            // `</Competition>` would only clear a flag that is already false.
            return;
        }
        if (found(m_competitionEnd, line))
            m_inCompetition = false;
        if (!m_inCompetition)
            return;
        if (found(m_match, line))
            m_inMatch = true;
        if (found(m_matchEnd, line))
            m_inMatch = false;
        if (!m_inMatch)
            return;
        if (found(m_name, line))
            nameLine(line);
        if (found(m_date, line)) {
            keepTaggedText(line);
            setTextCell(column::Date, line);
        }
        if (found(m_shownBet, line))
            m_inBet = true;
        if (found(m_betEnd, line))
            m_inBet = false;
        if (!m_inBet)
            return;
        if (found(m_oddsDraw, line))
            m_grid.setCell(column::Draw, currentRow(), odds(line));
        if (found(m_odds1, line))
            m_grid.setCell(column::Odds1, currentRow(), odds(line));
        if (found(m_odds2, line))
            m_grid.setCell(column::Odds2, currentRow(), odds(line));
    }

    bool inCompetition() const { return m_inCompetition; }
    bool openerIsPlainText() const { return m_openerText.has_value(); }

    // Outside the competition only its opener changes anything, so the lines before the next
    // one that may hold it need not even be split.
    void skipIdleLines(TextFile& file) const {
        if (!m_inCompetition && m_openerText)
            file.skipLinesWithout(m_openerText->finder);
    }

private:
    // Searches that must tell where the match is go through the engine.
    bool found(PatternEngine::Pattern pattern, std::string_view line) {
        m_patterns.setPattern(pattern);
        return m_patterns.find(line);
    }

    // Plain text only has to be found, which needs no engine; it sees the line up to its
    // first NUL, as the engine would. Most tags are ruled out by the line's keys alone.
    bool found(const Tag& tag, std::string_view line) const {
        return m_keys.mayHold(tag.keys) && tag.finder.foundBeforeNul(line);
    }

    bool openerFound(std::string_view line) {
        return m_openerText ? found(*m_openerText, line) : found(m_openerPattern, line);
    }

    static std::string openerPattern(const Sport& sport) {
        std::string opener = "<Competition id=\"";
        opener += sport.competitionId;
        opener += "\" sprtyp=\"";
        opener += sport.sportCode;
        return opener;
    }

    // The row just above the trailing empty row.
    int currentRow() const { return m_grid.rowCount() - 2; }

    // The opener keeps what follows `compno="`: the number and the attributes after it, without
    // the tag's closing `">`. Nothing is shown of it, but the later steps search only what is left.
    void keepCompetitionNumber(std::string_view& line) {
        const long long numberLead = m_patterns.matchPosition();
        cutFirst(line, numberLead - 1 + feed_layout::CompetitionNumberLead);
        cutLast(line, feed_layout::OpenerEndWidth);
    }

    // Name and date lines keep the text between their opening and closing tags.
    static void keepTaggedText(std::string_view& line) {
        cutFirst(line, feed_layout::Indentation + feed_layout::OpeningTagWidth);
        cutLast(line, feed_layout::ClosingTagWidth);
    }

    // Shortens the working line in place, as the date step that follows expects.
    void nameLine(std::string_view& line) {
        keepTaggedText(line);
        if (!found(m_teamSeparator, line))
            return;
        const long long separator = m_patterns.matchPosition();
        std::string_view team1 = line;
        cutFrom(team1, separator);
        std::string_view team2 = line;
        cutFirst(team2, separator - 1 + feed_layout::TeamSeparatorWidth);
        m_grid.setRowCount(m_grid.rowCount() + 1);
        setTextCell(column::Team1, team1);
        setTextCell(column::Team2, team2);
    }

    // A text cut from a line that ran past the file's buffer shares the line's bytes with the
    // other texts cut from it, so that a huge line is held once and not again in its cells.
    void setTextCell(int col, std::string_view text) {
        if (!m_longLine) {
            GrowingBuffer<char> line = m_rebuild.oddsFile.takeLongLine();
            if (line.size() != 0)
                m_longLine = std::make_shared<const GrowingBuffer<char>>(std::move(line));
        }
        if (m_longLine)
            m_grid.shareCell(col, currentRow(), text, m_longLine);
        else
            m_grid.setCell(col, currentRow(), text);
    }

    std::string odds(std::string_view line) {
        return oddsCell(m_patterns, line, m_rebuild.format, m_rebuild.decimalSeparator);
    }

    const OddsTableRebuild& m_rebuild;
    PatternEngine& m_patterns;
    StringGrid& m_grid;
    // The opener of the selected competition is plain text unless the codes hold pattern
    // syntax; then, like the patterns with syntax, it is searched by the engine.
    const std::string m_opener;
    const PatternEngine::Pattern m_openerPattern;
    std::optional<Tag> m_openerText;
    // The patterns searched by the engine are set anew before each search, since oddsCell sets
    // its own in between; compiled up front, setting one costs nothing per line.
    const PatternEngine::Pattern m_competitionNumber{m_patterns.compile("compno=\"+[\\d*]+\"")};
    const PatternEngine::Pattern m_teamSeparator{m_patterns.compile("\\x20+v+\\x20")};
    const Tag m_competitionEnd{"</Competition>"};
    const Tag m_match{"<Match"};
    const Tag m_matchEnd{"</Match>"};
    const Tag m_name{"<Name"};
    const Tag m_date{"<Date"};
    // The bet block whose lines give the three odds the table shows.
    const Tag m_shownBet{"<Bet type=\"SM\""};
    const Tag m_betEnd{"</Bet>"};
    const Tag m_oddsDraw{"<line name=\"oddsdraw\">"};
    const Tag m_odds1{"<line name=\"odds1\">"};
    const Tag m_odds2{"<line name=\"odds2\">"};
    TagKeys m_keys; // of the line being scanned
    // The bytes of the line being scanned, once a text cut from it has taken them over.
    std::shared_ptr<const GrowingBuffer<char>> m_longLine;
    bool m_inCompetition = false;
    bool m_inMatch = false;
    bool m_inBet = false;
};

// One sport's share of a scan of every sport: its own scanner over a table of its own, handed
// over and emptied as its rows are complete.
class SportScan {
public:
    SportScan(PatternEngine& patterns, TextFile& oddsFile, const Sport& sport,
              StampCaption& unusedCaption)
        : m_rebuild{patterns, oddsFile, sport, OddsFormat::American, '.', m_grid, unusedCaption},
          m_scanner{m_rebuild} {
        resetTable(m_grid);
    }
    SportScan(const SportScan&) = delete;
    SportScan& operator=(const SportScan&) = delete;

    LineScanner& scanner() { return m_scanner; }

    // A row is complete once the next one starts, or at the end of the file: until then a date
    // or odds line may still write to it, as the table's own rebuild lets it. At most this many
    // complete rows are held.
    static constexpr int HeldRows = 1024;
    bool holdsEnough() const { return m_grid.rowCount() - 3 >= HeldRows; }

    // Hands over the complete rows and keeps only the one still being written; `atEnd` once
    // the file is read, when every row is complete.
    void handOver(const SportRowsHandler& takeRows, bool atEnd) {
        // Row 0 is the title row and the last one the empty row that the next match takes.
        const int current = m_grid.rowCount() - 2;
        const int end = atEnd ? current + 1 : current;
        if (end <= 1)
            return;
        takeRows(m_rebuild.sport, m_grid, 1, end);
        if (atEnd)
            return;
        std::array<std::string, 6> pending;
        for (int col = 0; col < m_grid.colCount(); ++col)
            pending[static_cast<std::size_t>(col)] = m_grid.cell(col, current);
        // Rows past the count keep their texts, and a new row writes only some of its cells.
        for (int row = 1; row < m_grid.rowCount(); ++row)
            for (int col = 0; col < m_grid.colCount(); ++col)
                m_grid.setCell(col, row, row == 1 ? pending[static_cast<std::size_t>(col)] : "");
        m_grid.setRowCount(3);
    }

private:
    StringGrid m_grid{6, 2, 1};
    OddsTableRebuild m_rebuild;
    LineScanner m_scanner;
};

} // namespace

void resetTable(StringGrid& grid) {
    for (int row = 1; row < grid.rowCount(); ++row)
        for (int col = 0; col < grid.colCount(); ++col)
            grid.setCell(col, row, {});
    grid.setRowCount(2);
    grid.setFixedRows(1);
    for (int col = 0; col < grid.colCount(); ++col)
        grid.setCell(col, 1, {});
}

void rebuildOddsTable(const OddsTableRebuild& rebuild) {
    StringGrid& grid = rebuild.grid;
    resetTable(grid);

    TextFile& file = rebuild.oddsFile;
    file.openForReading();
    file.skipLine();
    rebuild.stampCaption.cutFrom(file.readLine(), file);

    LineScanner scanner{rebuild};
    while (true) {
        scanner.skipIdleLines(file);
        if (file.eof())
            break;
        std::string_view line = file.readLine();
        if (!line.empty())
            scanner.scan(line);
    }

    grid.setRowCount(grid.rowCount() - 1);
    for (int col = 0; col < grid.colCount(); ++col)
        grid.setCell(col, 0, ColumnTitles[col]);
    file.close();
}

void scanEverySport(PatternEngine& patterns, TextFile& oddsFile, StampCaption& stampCaption,
                    const SportRowsHandler& takeRows) {
    oddsFile.skipLine();
    stampCaption.cutFrom(oddsFile.readLine(), oddsFile);

    std::vector<std::unique_ptr<SportScan>> scans;
    for (const Sport& sport : sports())
        scans.push_back(std::make_unique<SportScan>(patterns, oddsFile, sport, stampCaption));
    // Every opener starts alike, so outside all competitions only lines that hold that start
    // need reading.
    const bool openersArePlain = std::ranges::all_of(
        scans, [](const auto& scan) { return scan->scanner().openerIsPlainText(); });
    const PlainTextFinder anyOpener{"<Competition id=\""};
    while (true) {
        if (openersArePlain && std::ranges::none_of(scans, [](const auto& scan) {
                return scan->scanner().inCompetition();
            }))
            oddsFile.skipLinesWithout(anyOpener);
        if (oddsFile.eof())
            break;
        const std::string_view line = oddsFile.readLine();
        if (line.empty())
            continue;
        const TagKeys keys = TagKeys::ofLine(line);
        for (const std::unique_ptr<SportScan>& scan : scans) {
            const bool inCompetition = scan->scanner().inCompetition();
            scan->scanner().scan(line, keys);
            if ((inCompetition && !scan->scanner().inCompetition()) || scan->holdsEnough())
                scan->handOver(takeRows, false);
        }
    }
    for (const std::unique_ptr<SportScan>& scan : scans)
        scan->handOver(takeRows, true);
}
