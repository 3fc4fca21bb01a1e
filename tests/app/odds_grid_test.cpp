#include "app/table/string_grid_model.h"
#include "app_test_support.h"

#include "app/table/odds_grid.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleOption>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <functional>

// The odds table as the user handles it: the title row's look, scrolling, the mouse buttons
// and copying.
class OddsGridTest : public QObject {
    Q_OBJECT
private slots:
    void titleRowFlat();
    void gridLinesEven_data();
    void gridLinesEven();
    void gridLinesOutsideCells();
    void frameDrawn_data();
    void frameDrawn();
    void clickOnGridLineHitsItsRow();
    void focusRectangleOnCurrentRow();
    void scrollsByWholeRows_data();
    void scrollsByWholeRows();
    void otherButtonsDoNotSelect_data();
    void otherButtonsDoNotSelect();
    void copy_data();
    void copy();
    void otherCKeysDoNotCopy_data();
    void otherCKeysDoNotCopy();
    void menuFromKeyboard_data();
    void menuFromKeyboard();
    void otherF10KeysOpenNoMenu_data();
    void otherF10KeysOpenNoMenu();
    void hugeTeamName_data();
    void hugeTeamName();
    void copyOfSeveralRangesKeepsTableOrder();
    void historyOfTheCurrentMatch_data();
    void historyOfTheCurrentMatch();
    void noHistoryOffAMatch_data();
    void noHistoryOffAMatch();
};

namespace {

// Forty Soccer matches, more than the table shows at once.
std::string manyMatches() {
    std::string odds = "<?xml version=\"1.0\"?>\n<!--12-12-2026 21:30:05 GMT-->\n"
                       "<Competition id=\"SOC\" sprtyp=\"FB\" compno=\"17\" name=\"League\">\n";
    for (int match = 1; match <= 40; ++match)
        odds += "  <Match id=\"" + std::to_string(match) + "\">\n      <Name>Home" +
                std::to_string(match) + " v Away</Name>\n      <Date>2026-12-13 15:00</Date>\n" +
                "    <Bet type=\"SM\">\n      <line name=\"odds1\">-150</line>\n" +
                "      <line name=\"odds2\">+130</line>\n    </Bet>\n  </Match>\n";
    return odds + "</Competition>\n";
}

QTableView* shownTable(TestWindow& window) {
    window.window->show();
    // The window's keys, as the user's, reach the window that is active.
    window.window->activateWindow();
    if (!QTest::qWaitForWindowActive(window.window.get()))
        qWarning("the window did not become active");
    auto* table = window.control<QTableView>("oddsGrid");
    table->setFocus();
    return table;
}

int selectedRow(const QTableView& table) {
    const QModelIndexList rows = table.selectionModel()->selectedRows();
    return rows.size() == 1 ? rows.front().row() : -1;
}

// The widths of the runs of `color` along the device pixels from `from`, a step at a time.
QList<int> runWidths(const QImage& image, QPoint from, QPoint step, const QColor& color) {
    QList<int> widths;
    int run = 0;
    for (QPoint pixel = from; image.valid(pixel); pixel += step) {
        if (image.pixelColor(pixel) == color) {
            ++run;
        } else if (run > 0) {
            widths += run;
            run = 0;
        }
    }
    return widths;
}

} // namespace

// Fixed cells are flat in the button face, raised by a light top and left edge.
void OddsGridTest::titleRowFlat() {
    TestWindow window;
    const QHeaderView* titles = shownTable(window)->horizontalHeader();
    const QImage image = titles->viewport()->grab().toImage();
    const QPalette& palette = titles->palette();
    const int right = titles->sectionSize(0) - 3; // past the "Date" caption
    for (int y = 1; y < titles->height() - 2; ++y)
        QCOMPARE(image.pixelColor(right, y), palette.color(QPalette::Button));
    QCOMPARE(image.pixelColor(right, 0), palette.color(QPalette::Light));
    QCOMPARE(image.pixelColor(0, titles->height() / 2), palette.color(QPalette::Light));
}

void OddsGridTest::gridLinesEven_data() {
    QTest::addColumn<double>("scale");
    for (const double scale : {1.0, 1.25, 1.5, 2.0})
        QTest::newRow(qPrintable(QString::number(scale))) << scale;
}

// At a scale whose pixels do not divide the rows evenly, every grid line, across and down, in the
// title row and among the cells, is as many device pixels wide as every other.
void OddsGridTest::gridLinesEven() {
    QFETCH(double, scale);
    TestWindow window;
    QTableView* table = shownTable(window);
    table->selectRow(0);
    QImage image{table->size() * scale, QImage::Format_RGB32};
    image.setDevicePixelRatio(scale);
    table->render(&image);
    QStyleOption option;
    option.initFrom(table);
    const QColor grid = QColor::fromRgba(
        QRgb(table->style()->styleHint(QStyle::SH_Table_GridLineColor, &option, table)));
    const auto device = [&](QPoint point) {
        return (QPointF{table->viewport()->mapTo(table, point)} * scale).toPoint();
    };
    // Down a blank stretch of the third column, across the title row and the selected row.
    const int blankX = table->columnViewportPosition(2) + table->columnWidth(2) - 4;
    const QModelIndex selected = table->model()->index(0, 0);
    const QList<QList<int>> lines{
        runWidths(image, QPoint{device({blankX, 0}).x(), 0}, QPoint{0, 1}, grid),
        runWidths(image, QPoint{0, int(table->horizontalHeader()->height() / 2 * scale)},
                  QPoint{1, 0}, grid),
        runWidths(image, QPoint{0, device(table->visualRect(selected).center()).y()}, QPoint{1, 0},
                  grid),
    };
    QCOMPARE(lines[0].size(), table->model()->rowCount() + 1);
    for (const QList<int>& widths : lines) {
        QVERIFY(!widths.isEmpty());
        for (const int width : widths)
            QCOMPARE(width, lines[0].front());
    }
    QCOMPARE(lines[1].size(), table->model()->columnCount());
    QCOMPARE(lines[2].size(), table->model()->columnCount());
}

// At scale 1 each column's line lies just past its width (110, 129, 40, 36, 37, 121) and each
// row's just past its 15 pixels, the title row's included, so 15 whole rows fit below the titles.
void OddsGridTest::gridLinesOutsideCells() {
    const std::string odds = manyMatches();
    TestWindow window{odds.c_str()};
    QTableView* table = shownTable(window);
    table->clearSelection();
    const QImage image = table->grab().toImage();
    QStyleOption option;
    option.initFrom(table);
    const QColor grid = QColor::fromRgba(
        QRgb(table->style()->styleHint(QStyle::SH_Table_GridLineColor, &option, table)));
    const QPoint origin = table->viewport()->mapTo(table, QPoint{0, 0});
    const auto linesAlong = [&](QPoint from, QPoint step) {
        QList<int> lines;
        for (QPoint pixel = from; image.valid(pixel); pixel += step)
            if (image.pixelColor(pixel) == grid)
                lines += step.x() ? pixel.x() - origin.x() : pixel.y() - origin.y();
        return lines;
    };
    QList<int> columnLines;
    int right = -1;
    for (const int width : {110, 129, 40, 36, 37, 121})
        columnLines += right += width + 1;
    // Along the top pixel row of the second row of cells, which no text reaches.
    QCOMPARE(linesAlong(QPoint{origin.x(), origin.y() + 16}, QPoint{1, 0}), columnLines);
    const int blankX = table->columnViewportPosition(2) + table->columnWidth(2) - 4;
    const QList<int> rowLines = linesAlong(QPoint{origin.x() + blankX, 0}, QPoint{0, 1});
    QVERIFY(rowLines.size() > 2);
    QCOMPARE(rowLines.front(),
             table->horizontalHeader()->mapTo(table, QPoint{0, 15}).y() - origin.y());
    for (qsizetype line = 1; line < rowLines.size(); ++line)
        QCOMPARE(rowLines[line], rowLines[line - 1] + 16);
    // Below the titles' line, one line for each whole row that fits the viewport.
    QCOMPARE(rowLines.size() - 1, table->viewport()->height() / 16);
}

// The grid line at the bottom of a row belongs to that row.
void OddsGridTest::clickOnGridLineHitsItsRow() {
    const std::string odds = manyMatches();
    TestWindow window{odds.c_str()};
    QTableView* table = shownTable(window);
    for (const int row : {1, 5, 9}) {
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, QPoint{50, row * 16 + 15});
        QCOMPARE(selectedRow(*table), row);
    }
}

void OddsGridTest::frameDrawn_data() {
    QTest::addColumn<double>("scale");
    for (const double scale : {1.0, 1.25, 1.5, 1.75, 2.0})
        QTest::newRow(qPrintable(QString::number(scale))) << scale;
}

// The table's frame shows on all four sides at every scale, in the colour it has at scale 1.
void OddsGridTest::frameDrawn() {
    QFETCH(double, scale);
    TestWindow window;
    QTableView* table = shownTable(window);
    const auto rendered = [table](double scale) {
        QImage image{table->size() * scale, QImage::Format_RGB32};
        image.setDevicePixelRatio(scale);
        image.fill(Qt::red);
        table->render(&image);
        return image;
    };
    const QColor frame = rendered(1).pixelColor(0, table->height() / 2);
    const QImage image = rendered(scale);
    // The device pixels from each edge inward that one logical pixel can reach.
    const int reach = int(std::ceil(scale));
    const int right = image.width() - 1;
    const int bottom = image.height() - 1;
    const QPoint middle{image.width() / 2, image.height() / 2};
    const struct {
        const char* side;
        QPoint edge, inward;
    } sides[] = {{"left", {0, middle.y()}, {1, 0}},
                 {"top", {middle.x(), 0}, {0, 1}},
                 {"right", {right, middle.y()}, {-1, 0}},
                 {"bottom", {middle.x(), bottom}, {0, -1}}};
    for (const auto& side : sides) {
        bool drawn = false;
        for (int step = 0; step < reach; ++step)
            drawn = drawn || image.pixelColor(side.edge + side.inward * step) == frame;
        QVERIFY2(drawn, side.side);
    }
}

// With the focus in the table, the current row's top pixel row alternates pixel by pixel; with
// the focus elsewhere, it is one colour.
void OddsGridTest::focusRectangleOnCurrentRow() {
    TestWindow window;
    QTableView* table = shownTable(window);
    QVERIFY(QTest::qWaitForWindowActive(window.window.get()));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualRect(table->model()->index(1, 1)).center());
    const auto changesAlongTop = [table] {
        const QImage image = table->viewport()->grab().toImage();
        const int top = table->rowViewportPosition(1);
        int changes = 0;
        for (int x = 1; x < 100; ++x)
            changes += image.pixelColor(x, top) != image.pixelColor(x - 1, top);
        return changes;
    };
    QVERIFY(table->hasFocus());
    QCOMPARE(changesAlongTop(), 99);
    window.control("americanOption")->setFocus();
    QVERIFY(!table->hasFocus());
    QCOMPARE(changesAlongTop(), 0);
}

void OddsGridTest::scrollsByWholeRows_data() {
    QTest::addColumn<bool>("wheel");
    QTest::newRow("ctrl_end") << false;
    QTest::newRow("wheel_down") << true;
}

// The top row is always whole, and Ctrl+End still brings the last row into view.
void OddsGridTest::scrollsByWholeRows() {
    QFETCH(bool, wheel);
    const std::string odds = manyMatches();
    TestWindow window{odds.c_str()};
    QTableView* table = shownTable(window);
    QWidget* cells = table->viewport();
    if (wheel) {
        QWheelEvent event{QPointF{20, 20},   QPointF{cells->mapToGlobal(QPoint{20, 20})},
                          QPoint{},          QPoint{0, -120},
                          Qt::NoButton,      Qt::NoModifier,
                          Qt::NoScrollPhase, false};
        QApplication::sendEvent(cells, &event);
    } else {
        QTest::keyClick(table, Qt::Key_End, Qt::ControlModifier);
    }
    QVERIFY(table->verticalScrollBar()->value() > 0);
    QCOMPARE(table->rowViewportPosition(table->rowAt(0)), 0);
    const int last = table->model()->rowCount() - 1;
    if (!wheel)
        QVERIFY(table->visualRect(table->model()->index(last, 0)).bottom() < cells->height());
}

void OddsGridTest::otherButtonsDoNotSelect_data() {
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::newRow("right") << Qt::RightButton;
    QTest::newRow("middle") << Qt::MiddleButton;
}

void OddsGridTest::otherButtonsDoNotSelect() {
    QFETCH(Qt::MouseButton, button);
    TestWindow window;
    QTableView* table = shownTable(window);
    const QPoint secondRow = table->visualRect(table->model()->index(1, 1)).center();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualRect(table->model()->index(0, 1)).center());
    QCOMPARE(selectedRow(*table), 0);
    QTest::mouseClick(table->viewport(), button, {}, secondRow);
    QTest::mouseDClick(table->viewport(), button, {}, secondRow);
    QCOMPARE(selectedRow(*table), 0);
    QCOMPARE(table->currentIndex().row(), 0);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, secondRow);
    QCOMPARE(selectedRow(*table), 1);
}

void OddsGridTest::copy_data() {
    QTest::addColumn<bool>("byMenu");
    QTest::addColumn<int>("lastRow");
    QTest::addColumn<QString>("text");
    const QString titles = "Date\tTeam 1\tStake\tDraw\tStake\tTeam 2\n";
    const QString first = "2026-12-13 15:00\tReds\t-150\t+250\t+130\tBlues\n";
    const QString second = "2026-12-14 17:30\tGreens\t+110\t+240\t-120\tWhites\n";
    QTest::newRow("one_row_by_ctrl_c") << false << 0 << titles + first;
    QTest::newRow("two_rows_by_ctrl_c") << false << 1 << titles + first + second;
    QTest::newRow("two_rows_by_menu") << true << 1 << titles + first + second;
}

void OddsGridTest::copy() {
    QFETCH(bool, byMenu);
    QFETCH(int, lastRow);
    QFETCH(QString, text);
    TestWindow window;
    QTableView* table = shownTable(window);
    const auto revision = window.window->board().grid().revision();
    QApplication::clipboard()->clear();
    const QPoint last = table->visualRect(table->model()->index(lastRow, 0)).center();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ShiftModifier, last);
    if (byMenu) {
        QTimer::singleShot(0, [] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(menu);
            QCOMPARE(menu->actions().size(), 5);
            QCOMPARE(menu->actions().front()->text(), QStringLiteral("&Copy"));
            QCOMPARE(menu->actions().front()->shortcut(), QKeySequence{QKeySequence::Copy});
            QVERIFY(menu->actions().front()->isShortcutVisibleInContextMenu());
            menu->actions().front()->trigger();
            menu->close();
        });
        QContextMenuEvent event{QContextMenuEvent::Mouse, last,
                                table->viewport()->mapToGlobal(last)};
        QApplication::sendEvent(table->viewport(), &event);
    } else {
        QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
    }
    QCOMPARE(QApplication::clipboard()->text(), text);
    QCOMPARE(window.window->board().grid().revision(), revision);
    QVERIFY(window.output.shown.empty());
}

void OddsGridTest::otherCKeysDoNotCopy_data() {
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::newRow("c") << Qt::KeyboardModifiers{};
    QTest::newRow("shift_c") << Qt::KeyboardModifiers{Qt::ShiftModifier};
    QTest::newRow("alt_c") << Qt::KeyboardModifiers{Qt::AltModifier};
}

// Only the desktop's Copy keys copy; C alone searches the table as a letter does.
void OddsGridTest::otherCKeysDoNotCopy() {
    QFETCH(Qt::KeyboardModifiers, modifiers);
    TestWindow window;
    QTableView* table = shownTable(window);
    QApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::keyClick(table, Qt::Key_C, modifiers);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
}

void OddsGridTest::menuFromKeyboard_data() {
    QTest::addColumn<bool>("menuKey");
    QTest::newRow("menu_key") << true;
    QTest::newRow("shift_f10") << false;
}

// The desktop turns the Menu key into a keyboard context-menu event for the focus; Shift+F10 comes
// as a key. Either opens the menu at the current row with its first item highlighted.
void OddsGridTest::menuFromKeyboard() {
    QFETCH(bool, menuKey);
    TestWindow window;
    QTableView* table = shownTable(window);
    QApplication::clipboard()->clear();
    QString shown;
    QPoint place;
    QTimer poll;
    connect(&poll, &QTimer::timeout, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            shown = menu->actions().front()->text();
            place = menu->pos();
            // Return chooses the highlighted item, which is the first.
            QTest::keyClick(menu, Qt::Key_Return);
            if (menu->isVisible())
                menu->close();
        }
    });
    poll.start(10);
    if (menuKey) {
        QContextMenuEvent event{QContextMenuEvent::Keyboard, QPoint{},
                                table->mapToGlobal(QPoint{})};
        QApplication::sendEvent(table, &event);
    } else {
        QTest::keyClick(table, Qt::Key_F10, Qt::ShiftModifier);
    }
    QCOMPARE(shown, QStringLiteral("&Copy"));
    QVERIFY(QApplication::clipboard()->text().startsWith(QStringLiteral("Date\t")));
    const QRect current = table->visualRect(table->currentIndex());
    QCOMPARE(place, table->viewport()->mapToGlobal(current.bottomLeft()));
}

void OddsGridTest::otherF10KeysOpenNoMenu_data() {
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::newRow("f10") << Qt::KeyboardModifiers{};
    QTest::newRow("ctrl_shift_f10") << (Qt::ControlModifier | Qt::ShiftModifier);
    QTest::newRow("alt_shift_f10") << (Qt::AltModifier | Qt::ShiftModifier);
}

// Only Shift+F10 alone is the menu's key; the menu would open, and be closed, within the click.
void OddsGridTest::otherF10KeysOpenNoMenu() {
    QFETCH(Qt::KeyboardModifiers, modifiers);
    TestWindow window;
    QTableView* table = shownTable(window);
    int menus = 0;
    QTimer poll;
    connect(&poll, &QTimer::timeout, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            ++menus;
            menu->close();
        }
    });
    poll.start(10);
    QTest::keyClick(table, Qt::Key_F10, modifiers);
    QCOMPARE(menus, 0);
}

void OddsGridTest::hugeTeamName_data() {
    QTest::addColumn<QByteArray>("team");
    QTest::addColumn<QString>("shown");
    const QByteArray tail(100'000, 'b');
    QTest::newRow("two_byte_character_across_the_cut")
        << QByteArray(4095, 'a') + "\xc3\xa9" + tail << QString(4095, u'a');
    QTest::newRow("three_byte_character_across_the_cut")
        << QByteArray(4094, 'a') + "\xe2\x82\xac" + tail << QString(4094, u'a');
    // The cut falls on the last of the four bytes of the character that starts at byte 4093.
    QByteArray ball;
    QString shownBalls = QStringLiteral("x");
    for (int i = 0; i < 1100; ++i) {
        ball += "\xf0\x9f\x8f\x80";
        if (i < 1023)
            shownBalls += QString::fromUtf8("\xf0\x9f\x8f\x80");
    }
    QTest::newRow("four_byte_characters_across_the_cut") << "x" + ball << shownBalls;
}

// A team name far longer than its column is shown as far as a column could show it, cut before a
// character and not inside it, and copied whole.
void OddsGridTest::hugeTeamName() {
    QFETCH(QByteArray, team);
    QFETCH(QString, shown);
    const std::string odds = "<?xml?>\n<!--12-12-2026 21:30:05 GMT-->\n"
                             "<Competition id=\"SOC\" sprtyp=\"FB\">\n<Match>\n      <Name>" +
                             team.toStdString() + " v Blues</Name>\n</Match>\n</Competition>\n";
    TestWindow window{odds.c_str()};
    QTableView* table = shownTable(window);
    const QModelIndex cell = table->model()->index(0, 1);
    QCOMPARE(cell.data().toString(), shown);
    const QString whole = QString::fromUtf8(team);
    QCOMPARE(cell.data(StringGridModel::WholeTextRole).toString(), whole);
    QApplication::clipboard()->clear();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(cell).center());
    QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(),
             "Date\tTeam 1\tStake\tDraw\tStake\tTeam 2\n\t" + whole + "\t\t\t\tBlues\n");
}

// A selection of several ranges, the later one above the earlier, is copied in the table's order.
void OddsGridTest::copyOfSeveralRangesKeepsTableOrder() {
    const std::string odds = manyMatches();
    TestWindow window{odds.c_str()};
    QTableView* table = shownTable(window);
    QItemSelectionModel* selection = table->selectionModel();
    const auto selectRows = [&](int first, int last) {
        selection->select(
            QItemSelection{table->model()->index(first, 0), table->model()->index(last, 0)},
            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    };
    selection->clearSelection();
    selectRows(3, 4);
    selectRows(0, 0);
    QApplication::clipboard()->clear();
    QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);

    const StringGrid& grid = window.window->board().grid();
    QString expected = QStringLiteral("Date\tTeam 1\tStake\tDraw\tStake\tTeam 2\n");
    for (const int row : {0, 3, 4}) {
        QStringList cells;
        for (int col = 0; col < grid.colCount(); ++col)
            cells += QString::fromStdString(std::string{grid.cell(col, row + grid.fixedRows())});
        expected += cells.join(u'\t') + u'\n';
    }
    QCOMPARE(QApplication::clipboard()->text(), expected);
}

namespace {

// Opens the grid's context menu as the right button does and hands it to `use` while it is open.
void withMenu(QTableView* table, const std::function<void(QMenu&)>& use) {
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        use(*menu);
        menu->close();
    });
    const QPoint place = table->viewport()->rect().center();
    QContextMenuEvent event{QContextMenuEvent::Mouse, place, table->viewport()->mapToGlobal(place)};
    QApplication::sendEvent(table->viewport(), &event);
}

QAction* historyItem(QMenu& menu) {
    for (QAction* action : menu.actions())
        if (action->text() == QStringLiteral("Odds &history\u2026"))
            return action;
    return nullptr;
}

} // namespace

void OddsGridTest::historyOfTheCurrentMatch_data() {
    QTest::addColumn<bool>("byMenu");
    QTest::addColumn<int>("row");
    QTest::newRow("first_match_by_ctrl_h") << false << 0;
    QTest::newRow("second_match_by_ctrl_h") << false << 1;
    QTest::newRow("second_match_by_menu") << true << 1;
}

// Ctrl+H, or the menu's item that shows it as its key, asks for the current match's history by
// its grid row, the one below the title row for the first match.
void OddsGridTest::historyOfTheCurrentMatch() {
    QFETCH(bool, byMenu);
    QFETCH(int, row);
    TestWindow window;
    QTableView* table = shownTable(window);
    QSignalSpy asked{window.control<OddsGrid>("oddsGrid"), &OddsGrid::historyRequested};
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualRect(table->model()->index(row, 1)).center());
    if (byMenu) {
        withMenu(table, [](QMenu& menu) {
            QAction* history = historyItem(menu);
            QVERIFY(history);
            QCOMPARE(history->shortcut(), QKeySequence{Qt::CTRL | Qt::Key_H});
            QVERIFY(history->isShortcutVisibleInContextMenu());
            QVERIFY(history->isEnabled());
            history->trigger();
        });
    } else {
        QTest::keyClick(table, Qt::Key_H, Qt::ControlModifier);
    }
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.front().front().toInt(), row + 1);
    QVERIFY(window.output.shown.empty());
}

void OddsGridTest::noHistoryOffAMatch_data() {
    QTest::addColumn<QString>("odds");
    // Without a match of the sport the title row is the table's only row.
    QTest::newRow("title_row") << QStringLiteral(
        "<?xml?>\n<!--12-12-2026 21:30:05 GMT-->\n<Competition id=\"NFL\" sprtyp=\"AF\">\n"
        "</Competition>\n");
    // A rebuild that stopped at a match's odds leaves an empty row below it.
    QTest::newRow("empty_row_of_a_stopped_rebuild") << QStringLiteral(
        "<?xml?>\n<!--12-12-2026 21:30:05 GMT-->\n<Competition id=\"SOC\" sprtyp=\"FB\">\n"
        "<Match>\n      <Name>Reds v Blues</Name>\n<Bet type=\"SM\">\n"
        "<line name=\"odds1\">150</line>\n</Bet>\n</Match>\n</Competition>\n");
}

// On the last row, which is no match, the item is disabled and neither it nor Ctrl+H asks for
// anything.
void OddsGridTest::noHistoryOffAMatch() {
    QFETCH(QString, odds);
    TestWindow window{odds.toUtf8().constData()};
    window.control<QRadioButton>("decimalOption")->click();
    QTableView* table = shownTable(window);
    auto* grid = window.control<OddsGrid>("oddsGrid");
    QSignalSpy asked{grid, &OddsGrid::historyRequested};
    QTest::keyClick(table, Qt::Key_End, Qt::ControlModifier);
    QVERIFY(table->currentIndex().isValid());
    QCOMPARE(grid->currentMatchRow(), -1);
    QTest::keyClick(table, Qt::Key_H, Qt::ControlModifier);
    bool shown = false;
    withMenu(table, [&](QMenu& menu) {
        QAction* history = historyItem(menu);
        QVERIFY(history);
        QVERIFY(!history->isEnabled());
        shown = true;
    });
    QVERIFY(shown);
    QCOMPARE(asked.size(), 0);
}

QTEST_MAIN(OddsGridTest)
#include "odds_grid_test.moc"
