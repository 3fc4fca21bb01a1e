/*
 * Drives the window from the command line by name: each action maps to a control's object name,
 * and running it sends real mouse events to that control through QTest, so it takes the same
 * signal path as a user's click. printFinalState then writes the checked sport and format
 * captions, the selection codes, the label and every table row, one line each.
 */
#include "app/cli_driver.h"

#include "app/Unit1.h"
#include "app/cli_escape.h"
#include "platform/string_grid.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QTest>
#include <algorithm>
#include <iterator>
#include <string>

namespace {

struct CliAction {
    std::string_view name;
    const char* control;
};

// The control names must match those set in TForm1::createControls; SpeedButton6 has no entry, so
// no action presses the hidden button directly.
constexpr CliAction CliActions[] = {
    {"football", "SpeedButton10"}, {"soccer", "SpeedButton1"},   {"basketball", "SpeedButton2"},
    {"baseball", "SpeedButton3"},  {"tennis", "SpeedButton7"},   {"golf", "SpeedButton9"},
    {"american", "RadioButton1"},  {"decimals", "RadioButton2"}, {"update", "SpeedButton8"},
    {"betnow", "SpeedButton4"},    {"morebets", "SpeedButton5"}, {"signup", "SpeedButton11"},
    {"logon", "SpeedButton12"},    {"footer", "Label2"},         {"dblclick", "StringGrid1"},
};

const CliAction* findAction(std::string_view name) {
    const auto* found =
        std::find_if(std::begin(CliActions), std::end(CliActions),
                     [name](const CliAction& action) { return action.name == name; });
    return found == std::end(CliActions) ? nullptr : found;
}

// The events of a real double click: press, release, double-click press, release.
void doubleClick(QWidget* target) {
    const QPoint centre = target->rect().center();
    QTest::mousePress(target, Qt::LeftButton, {}, centre);
    QTest::mouseRelease(target, Qt::LeftButton, {}, centre);
    QTest::mouseDClick(target, Qt::LeftButton, {}, centre);
    QTest::mouseRelease(target, Qt::LeftButton, {}, centre);
}

std::string caption(const QAbstractButton* button) {
    return button ? button->text().toStdString() : std::string{};
}

// Returns the first checked button in the order given, or null when none is found and checked; the
// sport buttons form one exclusive group, so at most one of them is checked.
const QAbstractButton* downButton(const TForm1& form, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        const auto* button = form.findChild<QAbstractButton*>(QString::fromLatin1(name));
        if (button && button->isChecked())
            return button;
    }
    return nullptr;
}

void printLine(std::FILE* out, const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), out);
    std::fputc('\n', out);
}

} // namespace

bool isCliAction(std::string_view action) {
    return findAction(action) != nullptr;
}

// An unknown name or a control that cannot be found does nothing; parseCliArguments refuses
// unknown names before this.
void runCliAction(TForm1& form, std::string_view action) {
    const CliAction* found = findAction(action);
    if (!found)
        return;
    auto* control = form.findChild<QWidget*>(QString::fromLatin1(found->control));
    // A scroll area receives its mouse events on its viewport, so the table's double click goes
    // there; any other control gets one click at its centre.
    if (auto* table = qobject_cast<QAbstractScrollArea*>(control))
        doubleClick(table->viewport());
    else if (control)
        QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
}

void printFinalState(const TForm1& form, std::FILE* out) {
    const auto* sport = downButton(form, {"SpeedButton10", "SpeedButton1", "SpeedButton2",
                                          "SpeedButton3", "SpeedButton7", "SpeedButton9"});
    const auto* format = downButton(form, {"RadioButton1", "RadioButton2"});
    // The captions are printed unescaped, and empty when nothing is checked.
    printLine(out, "selection: " + caption(sport) + ' ' + caption(format));
    printLine(out, "codes: " + cliEscape(form.selection().CompetitionId) + ' ' +
                       cliEscape(form.selection().SportType));
    printLine(out, "label: " + cliEscape(form.labelCaption()));
    const StringGrid& grid = form.grid();
    // A table of 3 rows with 1 fixed row prints "grid: 3 1", then 3 lines of escaped cells
    // separated by tabs.
    printLine(out,
              "grid: " + std::to_string(grid.rowCount()) + ' ' + std::to_string(grid.fixedRows()));
    // One line buffer for every row, so a long table costs no allocation per cell.
    std::string line;
    for (int row = 0; row < grid.rowCount(); ++row) {
        line.clear();
        for (int col = 0; col < grid.colCount(); ++col) {
            if (col)
                line += '\t';
            line += cliEscape(grid.cell(col, row));
        }
        printLine(out, line);
    }
}
