/*
 * Carries command-line actions into the window and prints its final state in the text form.
 * runCliAction looks up the control that an action word names and triggers it according to its
 * kind, so the window's own handlers run. printFinalState reads the checked buttons, the board's
 * sport codes, its label and its grid. It writes them one line each, passing text through
 * cliEscape.
 */
#include "cli/cli_driver.h"

#include "app/click_label.h"
#include "app/control_layout.h"
#include "app/main_window.h"
#include "app/table/odds_grid.h"
#include "cli/cli_escape.h"
#include "odds/string_grid.h"

#include <QAbstractButton>
#include <QRadioButton>
#include <QToolButton>
#include <vector>

namespace {

// The caption of the first checked button; empty when none is checked.
template <typename Buttons> std::string checkedCaption(const Buttons& buttons) {
    for (const QAbstractButton* button : buttons)
        if (button->isChecked())
            return button->text().toStdString();
    return {};
}

void printLine(std::FILE* out, const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), out);
    std::fputc('\n', out);
}

} // namespace

bool isCliAction(std::string_view action) {
    return isActionWord(action) || action == HistoryAction;
}

// Wraps so that no line passes `width` unless a single word is already longer. For example, at
// width 10, "aa", "bbbb" and "cc" give "aa bbbb cc", because 7 + 1 + 2 = 10 is not above 10. The
// text.size() > lineStart test keeps the first word of a line free of a space or break.
std::string cliActionWords(std::size_t width) {
    std::string text;
    std::size_t lineStart = 0;
    std::vector<std::string_view> words = actionWords();
    words.push_back(HistoryAction);
    for (const std::string_view word : words) {
        if (text.size() > lineStart && text.size() - lineStart + 1 + word.size() > width) {
            text += '\n';
            lineStart = text.size();
        } else if (text.size() > lineStart) {
            text += ' ';
        }
        text += word;
    }
    return text;
}

void runCliAction(MainWindow& window, std::string_view action) {
    // A control of none of the three kinds, or none at all, leaves the action without effect,
    // since qobject_cast of a null pointer yields null.
    QWidget* control = window.controls().forAction(action);
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->click();
    else if (auto* link = qobject_cast<ClickLabel*>(control))
        emit link->clicked();
    else if (auto* grid = qobject_cast<OddsGrid*>(control))
        emit grid->leftDoubleClicked();
}

void printFinalState(const MainWindow& window, std::FILE* out) {
    const OddsBoard& board = window.board();
    const WindowControls& controls = window.controls();
    const std::vector<const QAbstractButton*> formats{controls.americanOption,
                                                      controls.decimalOption};
    printLine(out, "selection: " + checkedCaption(controls.sportButtons) + ' ' +
                       checkedCaption(formats));
    printLine(out, "codes: " + cliEscape(board.sport().competitionId) + ' ' +
                       cliEscape(board.sport().sportCode));
    printLine(out, "label: " + cliEscape(board.stampCaption()));
    const StringGrid& grid = board.grid();
    // The row count, then how many of those rows are fixed.
    printLine(out,
              "grid: " + std::to_string(grid.rowCount()) + ' ' + std::to_string(grid.fixedRows()));
    // One line buffer for every row, so a long table costs no allocation per cell.
    std::string line;
    for (int row = 0; row < grid.rowCount(); ++row) {
        line.clear();
        for (int col = 0; col < grid.colCount(); ++col) {
            if (col)
                line += '\t';
            // Cells are joined by tabs. cliEscape turns a tab inside a cell into \t, so the
            // columns stay apart.
            line += cliEscape(grid.cell(col, row));
        }
        printLine(out, line);
    }
}
