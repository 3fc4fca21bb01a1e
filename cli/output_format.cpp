#include "cli/output_format.h"

#include "app/main_window.h"
#include "app/odds_grid.h"
#include "cli/cli_driver.h"
#include "odds/sports.h"
#include "odds/string_grid.h"
#include "platform/qt/shown_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRadioButton>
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

QJsonArray rowsOf(const StringGrid& grid) {
    QJsonArray rows;
    // Row 0 is the title row, also when it is the only row and so not a fixed one.
    for (int row = 1; row < grid.rowCount(); ++row) {
        QJsonObject fields;
        const int columns = std::min(grid.colCount(), static_cast<int>(ColumnNames.size()));
        for (int col = 0; col < columns; ++col)
            fields.insert(ColumnNames[col], jsonText(grid.cell(col, row)));
        rows.append(fields);
    }
    return rows;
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
    m_errorShown = true;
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

void FormattedOutput::openUrl(const std::string& url) {
    if (m_format == OutputFormat::Json)
        m_events.push_back({"open", url});
    else
        m_lines.openUrl(url);
}

void FormattedOutput::printFinalState(const MainWindow& window) {
    switch (m_format) {
    case OutputFormat::Text:
        ::printFinalState(window, m_out);
        break;
    case OutputFormat::Tsv:
        // Every row selected, then the window's own Copy text, so the two never disagree.
        window.controls().oddsGrid->selectAll();
        write(m_out, withControlsEscaped(window.controls().oddsGrid->selectedText()).toUtf8());
        break;
    case OutputFormat::Json: {
        QJsonArray events;
        for (const Event& event : m_events)
            events.append(QJsonObject{{QStringLiteral("kind"), jsonText(event.kind)},
                                      {QStringLiteral("text"), jsonText(event.text)}});
        const OddsBoard& board = window.board();
        const QJsonObject codes{
            {QStringLiteral("competitionId"), jsonText(board.sport().competitionId)},
            {QStringLiteral("sportCode"), jsonText(board.sport().sportCode)}};
        const QJsonObject document{{QStringLiteral("events"), events},
                                   {QStringLiteral("selection"), selectionOf(window)},
                                   {QStringLiteral("codes"), codes},
                                   {QStringLiteral("label"), jsonText(board.stampCaption())},
                                   {QStringLiteral("rows"), rowsOf(board.grid())}};
        write(m_out, QJsonDocument{document}.toJson());
        break;
    }
    }
}
