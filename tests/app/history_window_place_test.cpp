#include "app/history_window/history_window_place.h"
#include "app_test_support.h"

#include <QApplication>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <QWindow>

// Where a new odds history window goes, as plain geometry: beside the main window where the
// screen has room, else over it but off its selected row, each further window a step on; and
// where the real windows stand once a window manager has framed them.
class HistoryWindowPlaceTest : public QObject {
    Q_OBJECT
private slots:
    void place_data();
    void place();
    void opensOffTheSelectedRow();
};

namespace {

constexpr int Step = 24;
const QRect Screen{0, 0, 1600, 1000};
const QSize Frame{500, 400};
// A main window too large for the history window beside it on any side.
const QRect LargeMain{50, 50, 1500, 900};

// A row of the main window's table.
QRect rowIn(const QRect& mainFrame) {
    return {mainFrame.left() + 20, mainFrame.top() + 50, mainFrame.width() - 40, 20};
}

// The history window that Ctrl+H opens for the table's row `row`, once it is shown and framed.
QWidget* openHistory(QTableView& table, int row) {
    const QList<QWidget*> before = QApplication::topLevelWidgets();
    // The keys, as the user's, reach the window that is active.
    table.window()->activateWindow();
    if (!QTest::qWaitFor([&] { return QApplication::activeWindow() == table.window(); }))
        return nullptr;
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {},
                      table.visualRect(table.model()->index(row, 1)).center());
    QTest::keyClick(&table, Qt::Key_H, Qt::ControlModifier);
    for (QWidget* window : QApplication::topLevelWidgets())
        if (!before.contains(window) && window->objectName() == QStringLiteral("oddsChartWindow")) {
            if (!QTest::qWaitForWindowExposed(window))
                return nullptr;
            if (QGuiApplication::platformName() == QStringLiteral("xcb") &&
                !QTest::qWaitFor([&] { return !window->windowHandle()->frameMargins().isNull(); }))
                return nullptr;
            return window;
        }
    return nullptr;
}

// The table's row `row` on the screen.
QRect rowOnScreen(const QTableView& table, int row) {
    const QWidget* viewport = table.viewport();
    const QRect rowRect{0, table.rowViewportPosition(row), viewport->width(), table.rowHeight(row)};
    return rowRect.translated(viewport->mapToGlobal(QPoint{}));
}

} // namespace

void HistoryWindowPlaceTest::place_data() {
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("mainFrame");
    QTest::addColumn<QRect>("selectedRow");
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<int>("openWindows");
    QTest::addColumn<QPoint>("corner");

    const QRect roomRight{300, 100, 700, 300};
    const QRect roomBoth{550, 100, 500, 300};
    const QRect roomLeft{700, 100, 700, 300};
    const QRect partlyOff{1200, 100, 700, 300};
    const QRect roomBelow{100, 100, 1400, 300};
    const QRect roomAbove{100, 650, 1400, 300};
    const QRect lowOnTheScreen{300, 800, 700, 150};
    const auto beside = [&](const char* name, const QRect& mainFrame, int openWindows,
                            QPoint corner, const QRect& available = Screen) {
        QTest::newRow(name) << available << mainFrame << rowIn(mainFrame) << Frame << openWindows
                            << corner;
    };
    beside("room_on_the_right", roomRight, 0, {1000, 100});
    beside("right_before_left", roomBoth, 0, {1050, 100});
    beside("only_on_the_left", roomLeft, 0, {200, 100});
    beside("main_partly_off_the_screen", partlyOff, 0, {700, 100});
    beside("only_below", roomBelow, 0, {100, 400});
    beside("only_above_a_panel", roomAbove, 0, {100, 250}, QRect{0, 30, 1600, 970});
    beside("beside_and_on_the_screen", lowOnTheScreen, 0, {1000, 600});
    beside("second_on_the_right", roomRight, 1, {1024, 124});
    beside("sixth_on_the_right_at_its_edge", roomRight, 5, {1100, 220});
    beside("round_again_on_the_right", roomRight, 21, {1000, 100});
    beside("third_on_the_left_steps_left", roomLeft, 2, {152, 148});
    beside("second_above_steps_up", roomAbove, 1, {124, 226}, QRect{0, 30, 1600, 970});

    // Centred over the main window, its frame stands at 550,300 to 1049,699.
    const auto over = [](const char* name, const QRect& selectedRow, int openWindows,
                         QPoint corner) {
        QTest::newRow(name) << Screen << LargeMain << selectedRow << Frame << openWindows << corner;
    };
    over("centred_clear_of_the_row", {100, 100, 1400, 20}, 0, {550, 300});
    over("centred_without_a_row", {}, 0, {550, 300});
    over("below_a_row_in_the_top_half", {100, 350, 1400, 20}, 0, {550, 370});
    over("above_a_row_in_the_bottom_half", {100, 630, 1400, 20}, 0, {550, 230});
    over("away_from_a_row_near_the_middle", {100, 480, 1400, 20}, 0, {550, 500});
    over("second_below_a_row", {100, 350, 1400, 20}, 1, {574, 394});
    over("second_above_a_row_steps_up", {100, 630, 1400, 20}, 1, {574, 206});
    QTest::newRow("over_the_row_with_no_room_elsewhere")
        << Screen << Screen << QRect{0, 480, 1600, 20} << QSize{1000, 900} << 0 << QPoint{300, 50};

    const QRect tiny{0, 0, 400, 300};
    const QRect tinyMain{10, 10, 380, 200};
    QTest::newRow("tiny_screen") << tiny << tinyMain << rowIn(tinyMain) << Frame << 0
                                 << QPoint{0, 0};
    QTest::newRow("tiny_screen_more_windows")
        << tiny << tinyMain << rowIn(tinyMain) << Frame << 3 << QPoint{0, 0};
}

// The corner of each case; and for any number of open windows, the frame stays on the screen
// where it fits there, off the row where the first is, and apart from the window before it
// where the screen has room for a step.
void HistoryWindowPlaceTest::place() {
    QFETCH(QRect, available);
    QFETCH(QRect, mainFrame);
    QFETCH(QRect, selectedRow);
    QFETCH(QSize, frame);
    QFETCH(int, openWindows);
    QFETCH(QPoint, corner);
    HistoryPlacement placement{available, mainFrame, selectedRow, frame, openWindows, Step};
    QCOMPARE(historyWindowPlace(placement), corner);

    placement.openWindows = 0;
    const QRect first{historyWindowPlace(placement), frame};
    const bool fits =
        available.width() >= frame.width() + Step || available.height() >= frame.height() + Step;
    QPoint before = first.topLeft();
    for (int open = 1; open <= 40; ++open) {
        placement.openWindows = open;
        const QRect placed{historyWindowPlace(placement), frame};
        QVERIFY2(!fits || available.contains(placed), qPrintable(QString::number(open)));
        QVERIFY2(first.intersects(selectedRow) || !placed.intersects(selectedRow),
                 qPrintable(QString::number(open)));
        QVERIFY2(placed.intersects(mainFrame) == first.intersects(mainFrame),
                 qPrintable(QString::number(open)));
        QVERIFY2(!fits || placed.topLeft() != before, qPrintable(QString::number(open)));
        before = placed.topLeft();
    }
}

// Each match's window stands clear of the row it was opened from and inside the screen's free
// area, the second at least a title bar's height on from the first both ways. A window manager
// places and frames a window a moment after it is mapped, so each waits for its place.
void HistoryWindowPlaceTest::opensOffTheSelectedRow() {
    TestWindow main;
    main.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(main.window.get()));
    const bool managed = QGuiApplication::platformName() == QStringLiteral("xcb");
    if (managed)
        QTRY_VERIFY(!main.window->windowHandle()->frameMargins().isNull());
    auto* table = main.control<QTableView>("oddsGrid");
    const QRect available = main.window->screen()->availableGeometry();
    const auto placed = [&](const QWidget& window, int row) {
        const QRect frame = window.frameGeometry();
        return !frame.intersects(rowOnScreen(*table, row)) && available.contains(frame);
    };

    QWidget* first = openHistory(*table, 0);
    QVERIFY(first);
    QTRY_VERIFY2(placed(*first, 0), qPrintable(QDebug::toString(first->frameGeometry())));
    const QPoint firstCorner = first->frameGeometry().topLeft();

    QWidget* second = openHistory(*table, 1);
    QVERIFY(second);
    const int titleBar = managed ? second->windowHandle()->frameMargins().top() : 1;
    const auto apart = [&] {
        const QPoint step = second->frameGeometry().topLeft() - firstCorner;
        return qAbs(step.x()) >= titleBar && qAbs(step.y()) >= titleBar;
    };
    QTRY_VERIFY2(placed(*second, 1) && apart(),
                 qPrintable(QDebug::toString(second->frameGeometry())));
    QCOMPARE(first->frameGeometry().topLeft(), firstCorner);
}

QTEST_MAIN(HistoryWindowPlaceTest)
#include "history_window_place_test.moc"
