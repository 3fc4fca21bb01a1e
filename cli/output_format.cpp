#include "cli/output_format.h"

#include "app/main_window.h"
#include "app/table/odds_grid.h"
#include "app/table/separated_text.h"
#include "cli/cli_driver.h"
#include "cli/cli_escape.h"
#include "odds/odds_table.h"
#include "odds/sports.h"
#include "odds/string_grid.h"
#include "platform/qt/shown_text.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRadioButton>
#include <QTimeZone>
#include <QToolButton>
#include <algorithm>

namespace {

// The table's columns, left to right, as a script names them.
constexpr std::array<QLatin1StringView, 6> ColumnNames{
    QLatin1StringView{"date"}, QLatin1StringView{"team1"}, QLatin1StringView{"odds1"},
    QLatin1StringView{"draw"}, QLatin1StringView{"odds2"}, QLatin1StringView{"team2"},
};

// A feed's bytes as a JSON string, decoded as the window decodes them, so that a reader gets
// the characters the screen shows.
QString jsonText(std::string_view bytes) {
    return fromUtf8OrLatin1(bytes);
}

// The copied rows with every control character but the separating tabs and line feeds as
// \xHH, as the text form writes them, so that none reaches the terminal raw.
QString withControlsEscaped(const QString& rows) {
    QString escaped;
    escaped.reserve(rows.size());
    for (const QChar c : rows) {
        const char16_t code = c.unicode();
        if (code != u'\t' && code != u'\n' && (code < 0x20 || (code >= 0x7F && code < 0xA0)))
            escaped += QStringLiteral("\\x%1").arg(code, 2, 16, QChar{u'0'});
        else
            escaped += c;
    }
    return escaped;
}

// The selection as the actions that make it, read from the buttons as the text form does.
QJsonObject selectionOf(const MainWindow& window) {
    const WindowControls& controls = window.controls();
    QString sport;
    // The sport buttons were made in the order of sports().
    for (std::size_t place = 0; place < controls.sportButtons.size(); ++place)
        if (controls.sportButtons[place]->isChecked())
            sport = jsonText(sports()[place].word);
    QString format;
    if (controls.americanOption->isChecked())
        format = QStringLiteral("american");
    else if (controls.decimalOption->isChecked())
        format = QStringLiteral("decimals");
    return {{QStringLiteral("sport"), sport}, {QStringLiteral("format"), format}};
}

// The odds columns' names, first team, draw, second team.
constexpr std::array<QLatin1StringView, 3> OddsNames{
    ColumnNames[Odds1Column], ColumnNames[DrawColumn], ColumnNames[Odds2Column]};

// A recorded time for a script: UTC, ISO 8601.
QString scriptTime(std::int64_t time) {
    return QDateTime::fromSecsSinceEpoch(time, QTimeZone::utc()).toString(Qt::ISODate);
}

// A recorded time for a person: local time.
QString personTime(std::int64_t time) {
    return QDateTime::fromSecsSinceEpoch(time).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// A recorded price as the table shows it in its format; one that the table could not convert
// stays as the feed gave it.
std::string shownOdds(const OddsBoard& board, const std::string& odds) {
    return oddsAsShown(odds, board.oddsFormat(), board.decimalSeparator()).value_or(odds);
}

// For each odds column with a recorded change, the value before it and when it changed.
QJsonObject movementOf(const RowMovement& row) {
    QJsonObject movement;
    for (std::size_t col = 0; col < row.size(); ++col)
        if (row[col].changedAt != 0)
            movement.insert(
                OddsNames[col],
                QJsonObject{{QStringLiteral("odds"), jsonText(row[col].was)},
                            {QStringLiteral("changed"), scriptTime(row[col].changedAt)}});
    return movement;
}

// `text` as a JSON string: quotes, backslashes and control characters escaped, the rest UTF-8.
void appendJsonString(QByteArray& out, const QString& text) {
    out += '"';
    // Bytes of a character beyond ASCII are 0x80 and up in UTF-8, never one of those escaped.
    for (const char byte : text.toUtf8()) {
        const auto code = static_cast<unsigned char>(byte);
        if (code == '"' || code == '\\') {
            out += '\\';
            out += byte;
        } else if (code < 0x20) {
            out += QByteArrayLiteral("\\u00");
            out += "0123456789abcdef"[code >> 4];
            out += "0123456789abcdef"[code & 0xF];
        } else {
            out += byte;
        }
    }
    out += '"';
}

// Grid row `row` of the table, below the title row, as one line of JSON. Written by hand: Qt's
// JSON classes take three times as long as the text form for a table of a million rows.
QByteArray rowOf(const OddsBoard& board, int row) {
    const StringGrid& grid = board.grid();
    QByteArray line = "{";
    const int columns = std::min(grid.colCount(), static_cast<int>(ColumnNames.size()));
    for (int col = 0; col < columns; ++col) {
        if (col > 0)
            line += ',';
        appendJsonString(line, ColumnNames[col]);
        line += ':';
        appendJsonString(line, jsonText(grid.cell(col, row)));
    }
    if (board.isWatched(row))
        line += ",\"watched\":true";
    if (const RowMovement* moved = board.movement().row(row)) {
        const QJsonObject movement = movementOf(*moved);
        if (!movement.isEmpty())
            line += ",\"previous\":" + QJsonDocument{movement}.toJson(QJsonDocument::Compact);
    }
    return line + '}';
}

QJsonArray historyOf(const OddsBoard& board, const TableHistory& history) {
    QJsonArray matches;
    for (const auto& [match, changes] : history) {
        QJsonArray shown;
        for (const OddsChange& change : changes) {
            QJsonObject fields{{QStringLiteral("time"), scriptTime(change.time)}};
            if (change.odds)
                for (std::size_t col = 0; col < OddsNames.size(); ++col)
                    fields.insert(OddsNames[col], jsonText(shownOdds(board, (*change.odds)[col])));
            else
                fields.insert(QStringLiteral("left"), true);
            shown.append(fields);
        }
        matches.append(QJsonObject{{QStringLiteral("date"), jsonText(match.date)},
                                   {QStringLiteral("team1"), jsonText(match.team1)},
                                   {QStringLiteral("team2"), jsonText(match.team2)},
                                   {QStringLiteral("changes"), shown}});
    }
    return matches;
}

// One change a line: sport, date, team 1, team 2, time and the three odds, all three empty
// where the match left the feed.
QString historyLines(const OddsBoard& board, const TableHistory& history) {
    QString lines;
    for (const auto& [match, changes] : history)
        for (const OddsChange& change : changes) {
            QStringList cells{jsonText(match.sport), jsonText(match.date), jsonText(match.team1),
                              jsonText(match.team2), personTime(change.time)};
            for (std::size_t col = 0; col < OddsNames.size(); ++col)
                cells += change.odds ? jsonText(shownOdds(board, (*change.odds)[col])) : QString{};
            lines += separatedLine(cells);
        }
    return lines;
}

void printHistoryText(std::FILE* out, const OddsBoard& board, const TableHistory& history) {
    std::string text;
    for (const auto& [match, changes] : history) {
        text += "history: " + cliEscape(match.team1) + " v " + cliEscape(match.team2) + ", " +
                cliEscape(match.date) + '\n';
        for (const OddsChange& change : changes) {
            text += "  " + personTime(change.time).toStdString() + "  ";
            if (!change.odds) {
                text += "left the feed\n";
                continue;
            }
            for (std::size_t col = 0; col < OddsNames.size(); ++col) {
                const std::string odds = shownOdds(board, (*change.odds)[col]);
                text += (col ? " / " : "") + (odds.empty() ? std::string{"-"} : cliEscape(odds));
            }
            text += '\n';
        }
    }
    std::fwrite(text.data(), 1, text.size(), out);
}

void write(std::FILE* out, const QByteArray& bytes) {
    std::fwrite(bytes.data(), 1, static_cast<std::size_t>(bytes.size()), out);
}

} // namespace

std::optional<OutputFormat> findOutputFormat(std::string_view word) {
    const auto* found = std::ranges::find(OutputFormatWords, word);
    if (found == OutputFormatWords.end())
        return std::nullopt;
    return static_cast<OutputFormat>(found - OutputFormatWords.begin());
}

FormattedOutput::FormattedOutput(OutputFormat format, std::FILE* out, std::FILE* err)
    : m_format{format}, m_out{out}, m_lines{format == OutputFormat::Text ? out : err} {}

void FormattedOutput::showError(const std::string& text) {
    ++m_errorsShown;
    if (m_format == OutputFormat::Json)
        m_events.push_back({"error", text});
    else
        m_lines.showError(text);
}

void FormattedOutput::showMessage(const std::string& text) {
    if (m_format == OutputFormat::Json)
        m_events.push_back({"message", text});
    else
        m_lines.showMessage(text);
}

void FormattedOutput::showWarning(const std::string& text) {
    // The history's trouble at an Update is often the same at the rebuild after it.
    if (std::ranges::find(m_warnings, text) != m_warnings.end())
        return;
    m_warnings.push_back(text);
    if (m_format == OutputFormat::Json)
        m_events.push_back({"warning", text});
    else
        m_lines.showWarning(text);
}

void FormattedOutput::noteUnsentNotification(const std::string& why) {
    if (m_format == OutputFormat::Json)
        m_events.push_back({"warning", "Notification not sent: " + why});
}

void FormattedOutput::openUrl(const std::string& url) {
    if (m_format == OutputFormat::Json)
        m_events.push_back({"open", url});
    else
        m_lines.openUrl(url);
}

void FormattedOutput::printFinalState(const MainWindow& window, bool withHistory) {
    const OddsBoard& board = window.board();
    std::optional<TableHistory> history;
    if (withHistory) {
        try {
            history = board.tableHistory();
        } catch (const std::exception& error) {
            showWarning(std::string{"Odds history unavailable: "} + error.what());
        }
    }
    switch (m_format) {
    case OutputFormat::Text:
        ::printFinalState(window, m_out);
        if (history)
            printHistoryText(m_out, board, *history);
        break;
    case OutputFormat::Tsv:
        if (withHistory) {
            if (history)
                write(m_out, withControlsEscaped(historyLines(board, *history)).toUtf8());
            break;
        }
        // The window's own Copy lines of every row, so the two never disagree, written as they
        // come rather than held whole.
        {
            const OddsGrid& grid = *window.controls().oddsGrid;
            write(m_out, withControlsEscaped(grid.titleLine()).toUtf8());
            for (int row = 0; row < grid.model()->rowCount(); ++row)
                write(m_out, withControlsEscaped(grid.rowLine(row)).toUtf8());
        }
        break;
    case OutputFormat::Json: {
        QJsonArray events;
        for (const Event& event : m_events)
            events.append(QJsonObject{{QStringLiteral("kind"), jsonText(event.kind)},
                                      {QStringLiteral("text"), jsonText(event.text)}});
        const QJsonObject codes{
            {QStringLiteral("competitionId"), jsonText(board.sport().competitionId)},
            {QStringLiteral("sportCode"), jsonText(board.sport().sportCode)}};
        QJsonObject document{{QStringLiteral("events"), events},
                             {QStringLiteral("selection"), selectionOf(window)},
                             {QStringLiteral("codes"), codes},
                             {QStringLiteral("label"), jsonText(board.stampCaption())}};
        if (history)
            document.insert(QStringLiteral("history"), historyOf(board, *history));
        // The rows go last, written as the table is walked, so that a table of a million rows
        // is never held as one document: the document without them, opened again after its
        // last member.
        QByteArray head = QJsonDocument{document}.toJson();
        head.truncate(head.lastIndexOf('}'));
        while (head.endsWith('\n'))
            head.chop(1);
        write(m_out, head + ",\n    \"rows\": [");
        const StringGrid& grid = board.grid();
        // Row 0 is the title row, also when it is the only row and so not a fixed one.
        for (int row = 1; row < grid.rowCount(); ++row) {
            // A row a line.
            write(m_out, (row > 1 ? ",\n        " : "\n        ") + rowOf(board, row));
        }
        write(m_out, grid.rowCount() > 1 ? "\n    ]\n}\n" : "]\n}\n");
        break;
    }
    }
}
