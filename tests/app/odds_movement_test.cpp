#include "app/history_window/odds_chart_window.h"
#include "app/table/odds_grid.h"
#include "app_test_support.h"
#include "history/odds_history.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMenu>
#include <QPointer>
#include <QRadioButton>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <algorithm>
#include <optional>
#include <sqlite3.h>

// Moved prices in the table: the marks, their tooltips and the switch that turns them off.
class OddsMovementTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void marksDrawn_data();
    void marksDrawn();
    void marksBesideTheText_data();
    void marksBesideTheText();
    void tableUnchangedWithoutMovement();
    void anotherViewOfTheModelShowsTheSame();
    void tooltips_data();
    void tooltips();
    void switchKeptAcrossStarts();
    void historyWindowFollowsTheBoard();
    void historyWindowByKeyboard();
    void unreadableHistoryOnTheLastUpdatedTooltip();
    void marksLeaveWithTheHistory_data();
    void marksLeaveWithTheHistory();
    void starBesideTheDate_data();
    void starBesideTheDate();
    void watchByKeyboardAndMenu();
};

namespace {

// The marks' colours: on the table's white and on the selection.
const QColor LongerMark{0x1A, 0x7F, 0x37};
const QColor ShorterMark{0xC0, 0x26, 0x1F};
const QColor LongerOnSelection{0x8C, 0xF5, 0x9E};
const QColor ShorterOnSelection{0xFF, 0xA3, 0x9B};
const QColor LongerTint{0xD9, 0xF2, 0xD9};
const QColor ShorterTint{0xFA, 0xDB, 0xD8};
const QColor Star{0xA8, 0x6E, 0x00};
const QColor StarOnSelection{0xFF, 0xC8, 0x3D};

constexpr std::int64_t Minute = 60;
constexpr std::int64_t Day = 24 * 60 * Minute;

// The fixture's Soccer table, recorded three times: Reds' first price shortened from -120, Reds'
// second team lengthened from +110 and Greens' second lengthened from -130 at the latest Update;
// Greens' first moved from +100 three days before, and nothing else ever moved.
struct MovedWindow {
    explicit MovedWindow(bool moved = true) {
        const std::int64_t now = QDateTime::currentSecsSinceEpoch();
        const auto feed = [](MatchOdds reds, MatchOdds greens) {
            return std::vector<FeedMatch>{
                {{"soccer", "2026-12-13 15:00", "Reds", "Blues"}, std::move(reds)},
                {{"soccer", "2026-12-14 17:30", "Greens", "Whites"}, std::move(greens)},
            };
        };
        OddsHistory history{(test.dir.path() + "/history.sqlite").toStdString()};
        if (moved) {
            history.record(
                {"a", now - 4 * Day, feed({"-120", "+250", "+110"}, {"+100", "+240", "-130"})});
            history.record(
                {"b", earlier, feed({"-120", "+250", "+110"}, {"+110", "+240", "-130"})});
        }
        history.record({"c", latest, feed({"-150", "+250", "+130"}, {"+110", "+240", "-120"})});
    }

    // Shown with the soccer table rebuilt from the history, no row selected unless asked.
    QTableView* table() {
        test.window->show();
        test.control<QAbstractButton>("soccerButton")->click();
        auto* grid = test.control<QTableView>("oddsGrid");
        grid->clearSelection();
        return grid;
    }

    const std::int64_t latest = QDateTime::currentSecsSinceEpoch() - Minute;
    const std::int64_t earlier = QDateTime::currentSecsSinceEpoch() - 3 * Day;
    TestWindow test;
};

QImage rendered(QTableView& table, double scale) {
    QImage image{table.size() * scale, QImage::Format_RGB32};
    image.setDevicePixelRatio(scale);
    table.render(&image);
    return image;
}

// The device pixels of `colour` in a cell, as rows from top to bottom, each the count of such
// pixels in that pixel row (empty rows left out).
QList<int> colourRows(const QImage& image, const QTableView& table, const QModelIndex& index,
                      const QColor& colour, double scale) {
    const QRect cell =
        table.visualRect(index).translated(table.viewport()->mapTo(&table, QPoint{}));
    const QRect device{(QPointF{cell.topLeft()} * scale).toPoint(),
                       (QPointF{cell.bottomRight() + QPoint{1, 1}} * scale).toPoint()};
    QList<int> rows;
    for (int y = device.top(); y < device.bottom(); ++y) {
        int count = 0;
        for (int x = device.left(); x < device.right(); ++x)
            count += image.pixelColor(x, y) == colour;
        if (count > 0)
            rows += count;
    }
    return rows;
}

bool pointsUp(const QList<int>& rows) {
    return rows.size() >= 3 && rows.front() == 1 && rows.back() > rows.front() &&
           std::is_sorted(rows.begin(), rows.end());
}

bool pointsDown(const QList<int>& rows) {
    return rows.size() >= 3 && rows.back() == 1 && rows.front() > rows.back() &&
           std::is_sorted(rows.rbegin(), rows.rend());
}

QString tooltipAt(QTableView& table, int row, int col) {
    // A tip that is hidden fades out first.
    QToolTip::hideText();
    if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }))
        return QStringLiteral("a tip that stays");
    const QPoint place = table.visualRect(table.model()->index(row, col)).center();
    QHelpEvent help{QEvent::ToolTip, place, table.viewport()->mapToGlobal(place)};
    QApplication::sendEvent(table.viewport(), &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString{};
}

} // namespace

void OddsMovementTest::initTestCase() {
    // The switch is kept in the user's configuration; these tests keep their own.
    static QTemporaryDir configuration;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configuration.path()));
}

void OddsMovementTest::marksDrawn_data() {
    QTest::addColumn<double>("scale");
    QTest::addColumn<bool>("selected");
    for (const double scale : {1.0, 1.5})
        for (const bool selected : {false, true})
            QTest::addRow("%g%s", scale, selected ? ", selected" : "") << scale << selected;
}

// A shortened price has a downward mark, a lengthened one an upward mark, each a whole triangle
// of device pixels at every scale; an unchanged price and one that moved before the latest
// Update have neither mark nor tint.
void OddsMovementTest::marksDrawn() {
    QFETCH(double, scale);
    QFETCH(bool, selected);
    MovedWindow window;
    QTableView* table = window.table();
    if (selected) {
        table->selectRow(0);
        table->selectionModel()->select(table->model()->index(1, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    const QImage image = rendered(*table, scale);
    const auto cell = [&](int row, int col) { return table->model()->index(row, col); };
    const auto rows = [&](int row, int col, const QColor& colour) {
        return colourRows(image, *table, cell(row, col), colour, scale);
    };

    const QList<int> shorter = rows(0, 2, selected ? ShorterOnSelection : ShorterMark);
    QVERIFY2(pointsDown(shorter), qPrintable(QDebug::toString(shorter)));
    const QList<int> longer = rows(1, 4, selected ? LongerOnSelection : LongerMark);
    QVERIFY2(pointsUp(longer), qPrintable(QDebug::toString(longer)));
    // Between prices above evens too.
    const QList<int> longerPlus = rows(0, 4, selected ? LongerOnSelection : LongerMark);
    QVERIFY2(pointsUp(longerPlus), qPrintable(QDebug::toString(longerPlus)));
    // Tinted on white; the selection's highlight covers the tint.
    QCOMPARE(rows(0, 2, ShorterTint).isEmpty(), selected);
    QCOMPARE(rows(1, 4, LongerTint).isEmpty(), selected);

    for (const QColor& colour : {ShorterMark, LongerMark, ShorterOnSelection, LongerOnSelection,
                                 ShorterTint, LongerTint}) {
        QVERIFY(rows(0, 3, colour).isEmpty()); // Reds' draw, never moved
        QVERIFY(rows(1, 2, colour).isEmpty()); // Greens' first price, moved days ago
    }

    // In decimal odds the same prices moved the same way.
    window.test.control<QRadioButton>("decimalOption")->click();
    table->clearSelection();
    const QImage decimals = rendered(*table, scale);
    QVERIFY(pointsDown(colourRows(decimals, *table, cell(0, 2), ShorterMark, scale)));
}

// With a history in which nothing moved, the table is pixel for pixel what it is without one.
void OddsMovementTest::marksBesideTheText_data() {
    QTest::addColumn<double>("scale");
    QTest::addColumn<bool>("decimals");
    for (const double scale : {1.0, 1.25, 1.5, 2.0})
        for (const bool decimals : {false, true})
            QTest::addRow("%g%s", scale, decimals ? ", decimals" : "") << scale << decimals;
}

// The widest prices, in every odds column, both formats and at every scale: no pixel of a mark
// on or beside a pixel of the price's glyphs. Where a cell has no room for both, the mark gives
// way, never the text.
void OddsMovementTest::marksBesideTheText() {
    QFETCH(double, scale);
    QFETCH(bool, decimals);
    const auto match = [](const char* team, const char* odds1, const char* draw,
                          const char* odds2) {
        return std::string{"  <Match id=\"1\">\n      <Name>"} + team +
               " v Blues</Name>\n      <Date>2026-12-13 15:00</Date>\n    <Bet type=\"SM\">\n"
               "      <line name=\"odds1\">" +
               odds1 + "</line>\n      <line name=\"oddsdraw\">" + draw +
               "</line>\n      <line name=\"odds2\">" + odds2 + "</line>\n    </Bet>\n  </Match>\n";
    };
    const std::string odds = "<?xml version=\"1.0\"?>\n<!--13-12-2026 10:00:00 GMT-->\n"
                             "<Competition id=\"SOC\" sprtyp=\"FB\" compno=\"1\" name=\"L\">\n" +
                             match("Reds", "+1400", "-1010", "+1250") +
                             match("Greens", "+250", "+12500", "-10100") +
                             match("Golds", "-105", "+105", "-110") + "</Competition>\n";
    TestWindow test{odds.c_str()};
    {
        const std::int64_t now = QDateTime::currentSecsSinceEpoch();
        const auto at = [](const char* team, MatchOdds prices) {
            return FeedMatch{{"soccer", "2026-12-13 15:00", team, "Blues"}, std::move(prices)};
        };
        OddsHistory history{(test.dir.path() + "/history.sqlite").toStdString()};
        history.record(
            {"a",
             now - Day,
             {at("Reds", {"+100", "+100", "+100"}), at("Greens", {"+100", "+100", "+100"}),
              at("Golds", {"+100", "+100", "+100"})}});
        history.record(
            {"b",
             now - Minute,
             {at("Reds", {"+1400", "-1010", "+1250"}), at("Greens", {"+250", "+12500", "-10100"}),
              at("Golds", {"-105", "+105", "-110"})}});
    }
    test.window->show();
    test.control<QAbstractButton>("soccerButton")->click();
    if (decimals)
        test.control<QRadioButton>("decimalOption")->click();
    auto* grid = test.control<OddsGrid>("oddsGrid");
    grid->clearSelection();
    grid->setCurrentIndex({});
    const QImage marked = rendered(*grid, scale);
    grid->setMovementShown(false);
    const QImage plain = rendered(*grid, scale);
    grid->setMovementShown(true);

    int marks = 0;
    for (int row = 0; row < 3; ++row)
        for (int column = 2; column <= 4; ++column) {
            const QModelIndex index = grid->model()->index(row, column);
            const QRect cell =
                grid->visualRect(index).translated(grid->viewport()->mapTo(grid, QPoint{}));
            const QRect device{(QPointF{cell.topLeft()} * scale).toPoint(),
                               (QPointF{cell.bottomRight()} * scale).toPoint()};
            const QColor background = plain.pixelColor(device.topLeft());
            const auto isMark = [&](int x, int y) {
                const QColor colour = marked.pixelColor(x, y);
                return colour == LongerMark || colour == ShorterMark;
            };
            for (int y = device.top(); y < device.bottom(); ++y)
                for (int x = device.left(); x < device.right(); ++x) {
                    if (!isMark(x, y))
                        continue;
                    ++marks;
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx)
                            QVERIFY2(plain.pixelColor(x + dx, y + dy) == background,
                                     qPrintable(QStringLiteral("row %1 column %2: mark at %3,%4 "
                                                               "touches the text")
                                                    .arg(row)
                                                    .arg(column)
                                                    .arg(x)
                                                    .arg(y)));
                }
        }
    QVERIFY(marks > 0);
}

void OddsMovementTest::tableUnchangedWithoutMovement() {
    MovedWindow unmoved{false};
    const QImage withHistory = rendered(*unmoved.table(), 1.5);

    TestWindow bare;
    bare.window->show();
    bare.control<QAbstractButton>("soccerButton")->click();
    auto* table = bare.control<QTableView>("oddsGrid");
    table->clearSelection();
    QCOMPARE(rendered(*table, 1.5), withHistory);
}

// The movement lives in the table's model and is drawn by its delegate: another view of that model
// with that delegate shows the same marks and tints and tells the same, with no board behind it.
void OddsMovementTest::anotherViewOfTheModelShowsTheSame() {
    MovedWindow window;
    QTableView* table = window.table();
    QTableView other;
    other.setModel(table->model());
    other.setItemDelegate(table->itemDelegate());
    other.setGridStyle(Qt::NoPen);
    other.verticalHeader()->hide();
    other.horizontalHeader()->hide();
    for (int col = 0; col < table->model()->columnCount(); ++col)
        other.setColumnWidth(col, table->columnWidth(col));
    other.resize(table->size());
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    const QImage image = rendered(other, 1);
    const auto rows = [&](int row, int col, const QColor& colour) {
        return colourRows(image, other, other.model()->index(row, col), colour, 1);
    };
    QVERIFY(pointsDown(rows(0, 2, ShorterMark)));
    QVERIFY(pointsUp(rows(1, 4, LongerMark)));
    QVERIFY(!rows(0, 2, ShorterTint).isEmpty());
    QVERIFY(rows(0, 3, ShorterMark).isEmpty() && rows(0, 3, LongerMark).isEmpty());

    const QModelIndex reds = other.model()->index(0, 2);
    QVERIFY(reds.data(Qt::ToolTipRole).toString().startsWith(QStringLiteral("was -120, ")));
    QVERIFY(reds.data(Qt::AccessibleDescriptionRole)
                .toString()
                .startsWith(QStringLiteral("shorter, was -120 at ")));
    QVERIFY(!other.model()->index(0, 3).data(Qt::ToolTipRole).isValid());
}

void OddsMovementTest::tooltips_data() {
    QTest::addColumn<bool>("decimals");
    QTest::newRow("american") << false;
    QTest::newRow("decimals") << true;
}

// Any price with a recorded change tells its previous value and when it changed, in the table's
// format; today by the time alone.
void OddsMovementTest::tooltips() {
    QFETCH(bool, decimals);
    MovedWindow window;
    QTableView* table = window.table();
    if (decimals)
        window.test.control<QRadioButton>("decimalOption")->click();
    const auto time = [](std::int64_t at, const char* format) {
        return QDateTime::fromSecsSinceEpoch(at).toString(QString::fromLatin1(format));
    };
    const QString today =
        QDateTime::fromSecsSinceEpoch(window.latest).date() == QDate::currentDate() ? "HH:mm"
                                                                                    : "d MMM HH:mm";
    QCOMPARE(tooltipAt(*table, 0, 2),
             QStringLiteral("was %1, %2")
                 .arg(decimals ? "1.8" : "-120", time(window.latest, qPrintable(today))));
    QCOMPARE(tooltipAt(*table, 1, 2),
             QStringLiteral("was %1, %2")
                 .arg(decimals ? "2" : "+100", time(window.earlier, "d MMM HH:mm")));
    QCOMPARE(tooltipAt(*table, 0, 3), QString{});
    QCOMPARE(tooltipAt(*table, 0, 1), QString{});

    // A screen reader hears the same, and which way the price moved at the latest Update.
    QAccessibleTableInterface* cells =
        QAccessible::queryAccessibleInterface(table)->tableInterface();
    QVERIFY(cells);
    const auto description = [cells](int row, int column) {
        return cells->cellAt(row, column)->text(QAccessible::Description);
    };
    QCOMPARE(description(0, 2),
             QStringLiteral("shorter, was %1 at %2")
                 .arg(decimals ? "1.8" : "-120", time(window.latest, qPrintable(today))));
    QCOMPARE(description(1, 2),
             QStringLiteral("was %1 at %2")
                 .arg(decimals ? "2" : "+100", time(window.earlier, "d MMM HH:mm")));
    QCOMPARE(description(0, 3), QString{});
    QCOMPARE(description(0, 1), QString{});
}

// The context menu's switch turns the marks off, and a new window starts with them off.
void OddsMovementTest::switchKeptAcrossStarts() {
    const auto toggleFromMenu = [](QTableView* table) {
        QTimer::singleShot(0, [] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(menu);
            for (QAction* action : menu->actions())
                if (action->text().remove(u'&') == QStringLiteral("Show odds movement"))
                    action->trigger();
            menu->close();
        });
        QContextMenuEvent event{QContextMenuEvent::Keyboard, QPoint{}, QPoint{}};
        QApplication::sendEvent(table->viewport(), &event);
    };
    // The mark and the tint of Reds' shortened price: both shown, or neither.
    const auto moveDrawn = [](QTableView* table, const QColor& colour) {
        return !colourRows(rendered(*table, 1), *table, table->model()->index(0, 2), colour, 1)
                    .isEmpty();
    };
    const auto marked = [&](QTableView* table) {
        return moveDrawn(table, ShorterMark) && moveDrawn(table, ShorterTint);
    };
    const auto plain = [&](QTableView* table) {
        return !moveDrawn(table, ShorterMark) && !moveDrawn(table, ShorterTint);
    };
    {
        MovedWindow window;
        QTableView* table = window.table();
        QVERIFY(marked(table));
        toggleFromMenu(table);
        QVERIFY(plain(table));
    }
    {
        MovedWindow window;
        QTableView* table = window.table();
        QVERIFY(plain(table));
        toggleFromMenu(table);
        QVERIFY(marked(table));
    }
    MovedWindow window;
    QVERIFY(marked(window.table()));
}

// Ctrl+H opens the current match's history; the window then follows the board's format and the
// changes recorded since, and a second Ctrl+H raises it instead of opening another.
void OddsMovementTest::historyWindowFollowsTheBoard() {
    MovedWindow window;
    QTableView* table = window.table();
    // The window's keys, as the user's, reach the window that is active.
    window.test.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.test.window.get()));
    table->setFocus();
    table->selectRow(0);
    QTest::keyClick(table, Qt::Key_H, Qt::ControlModifier);
    QTest::keyClick(table, Qt::Key_H, Qt::ControlModifier);
    const QList<OddsChartWindow*> charts = window.test.window->findChildren<OddsChartWindow*>();
    QCOMPARE(charts.size(), 1);
    OddsChartWindow* chart = charts.front();
    QCOMPARE(chart->match().team1, std::string{"Reds"});
    const auto points = [chart] { return chart->pointsText().split(u'\n', Qt::SkipEmptyParts); };
    QCOMPARE(points().size(), 3); // the titles, -120 and -150
    QVERIFY(points().last().contains(QStringLiteral("-150")));

    {
        OddsHistory history{(window.test.dir.path() + "/history.sqlite").toStdString()};
        history.record(
            {"d",
             QDateTime::currentSecsSinceEpoch(),
             {{{"soccer", "2026-12-13 15:00", "Reds", "Blues"}, {"-200", "+250", "+130"}}}});
    }
    window.test.control<QRadioButton>("decimalOption")->click();
    QCOMPARE(points().size(), 4);
    QVERIFY(points().last().contains(QStringLiteral("1.5")));
}

// Ctrl+H opens the current match's history wherever the focus is in the main window; the
// history window is a frame to screen readers, and Escape closes it.
void OddsMovementTest::historyWindowByKeyboard() {
    MovedWindow window;
    QTableView* table = window.table();
    table->selectRow(0);
    window.test.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.test.window.get()));
    auto* decimals = window.test.control<QRadioButton>("decimalOption");
    decimals->setFocus();
    QCOMPARE(QApplication::focusWidget(), decimals);
    QTest::keyClick(decimals, Qt::Key_H, Qt::ControlModifier);
    const QList<OddsChartWindow*> charts = window.test.window->findChildren<OddsChartWindow*>();
    QCOMPARE(charts.size(), 1);
    QPointer<OddsChartWindow> chart = charts.front();
    QCOMPARE(chart->match().team1, std::string{"Reds"});
    QCOMPARE(QAccessible::queryAccessibleInterface(chart)->role(), QAccessible::Window);

    // The pages' tabs, which have the focus in the history window first, pass the key on.
    auto* tabs = chart->findChild<QTabBar*>();
    QVERIFY(tabs);
    QTest::keyClick(tabs, Qt::Key_Escape);
    QTRY_VERIFY(chart.isNull());
}

// A history that cannot be read costs the table nothing and opens no box: the "Last Updated"
// box's tooltip says why, once a rebuild meets it, and clears once it can be read again.
void OddsMovementTest::unreadableHistoryOnTheLastUpdatedTooltip() {
    TestWindow window;
    const QString store = window.dir.filePath(QStringLiteral("history.sqlite"));
    QVERIFY(QDir{}.mkdir(store));
    window.control<QAbstractButton>("soccerButton")->click();
    window.control<QAbstractButton>("basketballButton")->click();
    auto* label = window.control<QWidget>("lastUpdatedLabel");
    QVERIFY2(label->toolTip().startsWith(QStringLiteral("Odds history unavailable: ")),
             qPrintable(label->toolTip()));
    QCOMPARE(window.output.shown.size(), 1u);
    QVERIFY(window.output.shown.front().starts_with("warning: Odds history unavailable: "));
    QCOMPARE(window.window->board().grid().rowCount(), 2);

    QVERIFY(QDir{store}.removeRecursively());
    window.control<QAbstractButton>("soccerButton")->click();
    QCOMPARE(label->toolTip(), QString{});
}

void OddsMovementTest::marksLeaveWithTheHistory_data() {
    QTest::addColumn<bool>("unreadable");
    QTest::newRow("removed") << false;
    QTest::newRow("unreadable") << true;
}

// Once the history is gone or cannot be read, the next rebuild shows no mark and no tip of it.
void OddsMovementTest::marksLeaveWithTheHistory() {
    QFETCH(bool, unreadable);
    MovedWindow window;
    QTableView* table = window.table();
    const auto shorterMark = [&] {
        return colourRows(rendered(*table, 1), *table, table->model()->index(0, 2), ShorterMark, 1);
    };
    QVERIFY(pointsDown(shorterMark()));

    const QString store = window.test.dir.filePath(QStringLiteral("history.sqlite"));
    for (const char* end : {"", "-wal", "-shm"})
        QFile::remove(store + QLatin1String(end));
    if (unreadable)
        QVERIFY(QDir{}.mkdir(store));
    window.test.control<QAbstractButton>("soccerButton")->click();
    QCOMPARE(shorterMark(), QList<int>{});
    QCOMPARE(tooltipAt(*table, 0, 2), QString{});
}

void OddsMovementTest::starBesideTheDate_data() {
    QTest::addColumn<double>("scale");
    QTest::addColumn<bool>("selected");
    for (const double scale : {1.0, 1.25, 1.5, 2.0})
        for (const bool selected : {false, true})
            QTest::addRow("%g%s", scale, selected ? ", selected" : "") << scale << selected;
}

// A watched match's date has a star in its own colour, clear of the date's glyphs by a device
// pixel at least, at every scale; the other match's date has none. A screen reader hears
// "watched".
void OddsMovementTest::starBesideTheDate() {
    QFETCH(double, scale);
    QFETCH(bool, selected);
    MovedWindow window;
    QTableView* table = window.table();
    if (selected)
        table->selectRow(0);
    else
        table->setCurrentIndex({});
    const QImage unstarred = rendered(*table, scale);
    window.test.window->watchMatch(1, true);
    const QImage starred = rendered(*table, scale);
    const QColor colour = selected ? StarOnSelection : Star;
    const QModelIndex date = table->model()->index(0, 0);
    const QList<int> star = colourRows(starred, *table, date, colour, scale);
    // A shape wider in its middle rows than at its tip.
    QVERIFY2(star.size() >= 4 && star.front() < *std::max_element(star.begin(), star.end()),
             qPrintable(QDebug::toString(star)));
    QVERIFY(colourRows(starred, *table, table->model()->index(1, 0), Star, scale).isEmpty());

    const QRect cell =
        table->visualRect(date).translated(table->viewport()->mapTo(table, QPoint{}));
    const QRect device{(QPointF{cell.topLeft()} * scale).toPoint(),
                       (QPointF{cell.bottomRight()} * scale).toPoint()};
    const QColor background = unstarred.pixelColor(device.topLeft() + QPoint{1, 1});
    for (int y = device.top(); y < device.bottom(); ++y)
        for (int x = device.left(); x < device.right(); ++x) {
            if (starred.pixelColor(x, y) != colour)
                continue;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    QVERIFY2(
                        unstarred.pixelColor(x + dx, y + dy) == background,
                        qPrintable(QStringLiteral("star at %1,%2 touches the date").arg(x).arg(y)));
        }

    QAccessibleTableInterface* cells =
        QAccessible::queryAccessibleInterface(table)->tableInterface();
    QCOMPARE(cells->cellAt(0, 0)->text(QAccessible::Description), QStringLiteral("watched"));
    QCOMPARE(cells->cellAt(1, 0)->text(QAccessible::Description), QString{});
}

// Ctrl+D watches the current match wherever the focus is in the window, and again stops; the
// menu's "Watch match" shows the state and the key. The watch is in the store, where sqlite3
// sees it, and a new window starts with it.
void OddsMovementTest::watchByKeyboardAndMenu() {
    const auto watches = [](const TestWindow& test) {
        sqlite3* database = nullptr;
        int count = -1;
        const QByteArray file = QFile::encodeName(test.dir.filePath("history.sqlite"));
        if (sqlite3_open_v2(file.constData(), &database, SQLITE_OPEN_READONLY, nullptr) ==
            SQLITE_OK) {
            sqlite3_stmt* statement = nullptr;
            if (sqlite3_prepare_v2(database, "SELECT count(*) FROM watches WHERE team1 = 'Reds'",
                                   -1, &statement, nullptr) == SQLITE_OK &&
                sqlite3_step(statement) == SQLITE_ROW)
                count = sqlite3_column_int(statement, 0);
            sqlite3_finalize(statement);
        }
        sqlite3_close(database);
        return count;
    };
    // Whether the menu's "Watch match" was checked when chosen; none when it was not there.
    const auto menuWatch = [](QTableView* table) {
        std::optional<bool> wasChecked;
        QTimer::singleShot(0, [&wasChecked] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(menu);
            for (QAction* action : menu->actions())
                if (action->text().remove(u'&') == QStringLiteral("Watch match")) {
                    QVERIFY(action->isCheckable());
                    QCOMPARE(action->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_D));
                    QVERIFY(action->isShortcutVisibleInContextMenu());
                    wasChecked = action->isChecked();
                    action->trigger();
                }
            menu->close();
        });
        QContextMenuEvent event{QContextMenuEvent::Keyboard, QPoint{}, QPoint{}};
        QApplication::sendEvent(table->viewport(), &event);
        return wasChecked;
    };

    MovedWindow window;
    QTableView* table = window.table();
    table->selectRow(0);
    window.test.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.test.window.get()));
    auto* decimals = window.test.control<QRadioButton>("decimalOption");
    decimals->setFocus();
    QTest::keyClick(decimals, Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(watches(window.test), 1);
    {
        MainWindow again{window.test.output, window.test.feed("http://127.0.0.1:9/unused")};
        QVERIFY(again.board().isWatched(1));
    }
    QCOMPARE(menuWatch(table), std::optional{true});
    QCOMPARE(watches(window.test), 0);
    QCOMPARE(menuWatch(table), std::optional{false});
    QCOMPARE(watches(window.test), 1);
    window.test.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.test.window.get()));
    QTest::keyClick(table, Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(watches(window.test), 0);
    QVERIFY(window.test.output.shown.empty());
}

QTEST_MAIN(OddsMovementTest)
#include "odds_movement_test.moc"
