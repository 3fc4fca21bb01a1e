/*
 * Qt Test cases that build the main window through TestWindow and act on its sport buttons,
 * odds-format radio buttons and odds table with synthetic mouse and key events. They then check
 * the board's grid, its competition and sport codes, its stamp caption and the errors shown.
 * RebuildCounter counts rebuilds by how many times odds.xml is opened. Each test creates it after
 * the window, so only the rebuilds caused by the test's own actions are counted. Data-driven cases
 * pair a *_data method that adds columns and rows with a test that fetches them by column name.
 */
#include "app_test_support.h"

#include "app/control_layout.h"
#include "odds/sports.h"

#include "odds/string_grid.h"
#include "platform/sys_io.h"

#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <climits>

// Start-up, the sport buttons and the odds-format options, driven by mouse and keyboard events.
class SelectionTest : public QObject {
    Q_OBJECT
private slots:
    void startWithoutOdds();
    void startWithOdds();
    void sportButtons_data();
    void sportButtons();
    void mouseOnSportButtons_data();
    void mouseOnSportButtons();
    void options_data();
    void options();
    void arrowKeysSelectAndTabStopsAtSelected();
    void errorLeavesNewChoice();
    void columnWidthsSurviveRebuilds();
    void viewToldOncePerRebuild();
};

namespace {

// Counts rebuilds: each opens odds.xml once.
class RebuildCounter {
public:
    // Only matched() is ever read from the fault: the number of opens of odds.xml while the
    // counter lives.
    RebuildCounter() : m_fault{{sys_io::Operation::Open, "odds.xml", LONG_MAX, EIO, false}} {}
    long count() const { return m_fault.matched(); }

private:
    sys_io::ScopedFault m_fault;
};

// Flattens the board's grid into one string per row, with cells joined by '|'; cell takes the
// column first, then the row. A row of six empty cells gives "|||||".
QStringList rows(const MainWindow& window) {
    QStringList lines;
    const StringGrid& grid = window.board().grid();
    for (int row = 0; row < grid.rowCount(); ++row) {
        QStringList cells;
        for (int col = 0; col < grid.colCount(); ++col)
            cells += QString::fromStdString(std::string{grid.cell(col, row)});
        lines += cells.join(u'|');
    }
    return lines;
}

// Gives "competitionId sportCode", for example "SOC FB" for soccer.
QString codes(const MainWindow& window) {
    return QString::fromStdString(std::string{window.board().sport().competitionId} + " " +
                                  std::string{window.board().sport().sportCode});
}

void click(QWidget* widget, Qt::MouseButton button = Qt::LeftButton) {
    // Sends a press and a release at the widget's centre with no modifiers, so a button sees one
    // full click.
    QTest::mouseClick(widget, button, {}, widget->rect().center());
}

// The soccer matches in American odds: a header row and then two matches, three grid rows in all.
const QStringList SoccerAmerican = {
    "Date|Team 1|Stake|Draw|Stake|Team 2",
    "2026-12-13 15:00|Reds|-150|+250|+130|Blues",
    "2026-12-14 17:30|Greens|+110|+240|-120|Whites",
};

} // namespace

void SelectionTest::startWithoutOdds() {
    // With nullptr there is no odds file, so the window reports "File not found." while it is
    // being created.
    TestWindow window{nullptr};
    // The error came during creation, before anything showed the window.
    QCOMPARE(window.output.shown, std::vector<std::string>{"error: File not found."});
    QVERIFY(!window.window->isVisible());
    window.window->show();
    QVERIFY(window.window->isVisible());
    // Even without data, the grid keeps two rows of six empty cells, one of them fixed.
    QCOMPARE(rows(*window.window), QStringList({"|||||", "|||||"}));
    QCOMPARE(window.window->board().grid().fixedRows(), 1);
    QCOMPARE(std::string{window.window->board().stampCaption()}, std::string{});
    QVERIFY(window.control<QToolButton>("soccerButton")->isChecked());
    QVERIFY(window.control<QRadioButton>("americanOption")->isChecked());
    QCOMPARE(codes(*window.window), QStringLiteral("SOC FB"));
}

void SelectionTest::startWithOdds() {
    TestWindow window;
    QVERIFY(window.output.shown.empty());
    QCOMPARE(rows(*window.window), SoccerAmerican);
    QCOMPARE(std::string{window.window->board().stampCaption()},
             std::string{"12-12-2026\r\n21:30:05 GMT"});
    const auto* table = window.control<QTableView>("oddsGrid");
    // The model has two rows while the grid has three, because the grid's fixed row serves as the
    // horizontal header. Model row 1, column 5 is therefore the second match's Team 2.
    QCOMPARE(table->model()->rowCount(), 2);
    QCOMPARE(table->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Team 1"));
    QCOMPARE(table->model()->index(1, 5).data().toString(), QStringLiteral("Whites"));
    QCOMPARE(table->currentIndex().row(), 0);
}

void SelectionTest::sportButtons_data() {
    QTest::addColumn<QString>("codes");
    // The expected count includes the header row: soccer gives 3 (header plus 2 matches),
    // basketball gives 2, and a sport with no matches gives 1.
    QTest::addColumn<int>("rowCount");
    // The fixture holds two Soccer matches and one Basketball match.
    for (const Sport& sport : sports())
        QTest::newRow(sport.word.data())
            << QString::fromStdString(std::string{sport.competitionId} + ' ' +
                                      std::string{sport.sportCode})
            << (sport.word == "soccer"       ? 3
                : sport.word == "basketball" ? 2
                                             : 1);
}

void SelectionTest::sportButtons() {
    QFETCH(QString, codes);
    QFETCH(int, rowCount);
    TestWindow window;
    auto* button = window.control<QToolButton>(
        qPrintable(sportButtonName(*findSport(QTest::currentDataTag()))));
    const RebuildCounter rebuilds;
    click(button);
    // Exactly one rebuild happens, even for soccer, whose button is already checked at start.
    QCOMPARE(rebuilds.count(), 1);
    QCOMPARE(::codes(*window.window), codes);
    QVERIFY(button->isChecked());
    QCOMPARE(window.window->board().grid().rowCount(), rowCount);
    // A fixed header row exists only when there is more than one row; a one-row grid has none.
    QCOMPARE(window.window->board().grid().fixedRows(), rowCount > 1 ? 1 : 0);
    QVERIFY(window.output.shown.empty());
}

void SelectionTest::mouseOnSportButtons_data() {
    QTest::addColumn<QString>("gesture");
    // The type is long to match RebuildCounter::count, so that QCOMPARE compares like types.
    QTest::addColumn<long>("rebuilds");
    QTest::addColumn<QString>("down");
    QTest::newRow("click on the down button rebuilds again")
        << "click down" << 1L << "soccerButton";
    QTest::newRow("release outside is no click") << "release outside" << 0L << "soccerButton";
    QTest::newRow("right button is no click") << "right click" << 0L << "soccerButton";
    QTest::newRow("double click is two clicks") << "double click" << 2L << "basketballButton";
}

void SelectionTest::mouseOnSportButtons() {
    QFETCH(QString, gesture);
    QFETCH(long, rebuilds);
    QFETCH(QString, down);
    TestWindow window;
    auto* soccer = window.control<QToolButton>("soccerButton");
    auto* basketball = window.control<QToolButton>("basketballButton");
    // The centre is in the basketball button's own coordinates; the release at (-10, -10) falls
    // outside the button, which cancels the click.
    const QPoint centre = basketball->rect().center();
    const RebuildCounter counter;
    if (gesture == "click down") {
        click(soccer);
    } else if (gesture == "release outside") {
        QTest::mousePress(basketball, Qt::LeftButton, {}, centre);
        QTest::mouseRelease(basketball, Qt::LeftButton, {}, QPoint{-10, -10});
    } else if (gesture == "right click") {
        click(basketball, Qt::RightButton);
    } else {
        QTest::mousePress(basketball, Qt::LeftButton, {}, centre);
        QTest::mouseRelease(basketball, Qt::LeftButton, {}, centre);
        QTest::mouseDClick(basketball, Qt::LeftButton, {}, centre);
        QTest::mouseRelease(basketball, Qt::LeftButton, {}, centre);
    }
    QCOMPARE(counter.count(), rebuilds);
    QVERIFY(window.control<QToolButton>(qPrintable(down))->isChecked());
    QCOMPARE(soccer->isChecked(), down == "soccerButton");
    // Basketball's codes are "WNBA BK".
    QCOMPARE(codes(*window.window), down == "soccerButton" ? "SOC FB" : "WNBA BK");
}

void SelectionTest::options_data() {
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<long>("rebuilds");
    QTest::addColumn<QString>("odds1");
    // Cell (2, 1) is the Reds' stake, -150 in American odds. In decimal that is 1 + 100/150, about
    // 1.67, which is shown as "1.7".
    QTest::newRow("decimals") << QStringList{"decimalOption"} << 1L << "1.7";
    QTest::newRow("decimals then american")
        << QStringList{"decimalOption", "americanOption"} << 2L << "-150";
    // Clicking the option that is already checked causes no rebuild, unlike clicking the sport
    // button that is already down.
    QTest::newRow("selected option clicked again") << QStringList{"americanOption"} << 0L << "-150";
}

void SelectionTest::options() {
    QFETCH(QStringList, clicks);
    QFETCH(long, rebuilds);
    QFETCH(QString, odds1);
    TestWindow window;
    const RebuildCounter counter;
    for (const QString& name : clicks)
        click(window.control(qPrintable(name)));
    QCOMPARE(counter.count(), rebuilds);
    QCOMPARE(QString::fromStdString(std::string{window.window->board().grid().cell(2, 1)}), odds1);
    QCOMPARE(codes(*window.window), QStringLiteral("SOC FB"));
    QVERIFY(window.output.shown.empty());
}

void SelectionTest::arrowKeysSelectAndTabStopsAtSelected() {
    TestWindow window;
    window.window->show();
    // The window must be active for the key events to reach the focused widgets.
    QApplication::setActiveWindow(window.window.get());
    auto* american = window.control<QRadioButton>("americanOption");
    auto* decimals = window.control<QRadioButton>("decimalOption");
    auto* table = window.control("oddsGrid");
    table->setFocus();
    // Tab from the table lands on the checked option, which is the radio group's single tab stop.
    QTest::keyClick(table, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), american);
    const RebuildCounter counter;
    // The down arrow moves the check to decimals, and that change makes exactly one rebuild.
    QTest::keyClick(american, Qt::Key_Down);
    QVERIFY(decimals->isChecked());
    QCOMPARE(counter.count(), 1L);
    // Tab from decimals goes straight back to the table, so the other option is not a second tab
    // stop.
    QTest::keyClick(decimals, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), table);
    // Backtab returns to decimals, which is now the checked one.
    QTest::keyClick(table, Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), decimals);
}

void SelectionTest::errorLeavesNewChoice() {
    TestWindow window;
    click(window.control("basketballButton"));
    std::string newerOdds = OddsFixture;
    // The fixture is copied with a later time and written out, so the next rebuild reads a
    // different stamp.
    newerOdds.replace(newerOdds.find("21:30:05"), 8, "23:59:59");
    window.writeOdds(newerOdds.c_str());
    // Basketball's "150" has no sign: the rebuild stops in decimal odds.
    click(window.control("decimalOption"));
    QCOMPARE(window.output.shown,
             std::vector<std::string>{"error: '' is not a valid integer value."});
    // The decimal option stays checked although its rebuild stopped with an error.
    QVERIFY(window.control<QRadioButton>("decimalOption")->isChecked());
    QVERIFY(!window.control<QRadioButton>("americanOption")->isChecked());
    // The window shows what the stopped rebuild read: the newer stamp came before the error.
    QVERIFY(
        window.control<QLabel>("lastUpdatedLabel")->text().contains(QStringLiteral("23:59:59")));

    // Without an odds file, choosing a sport still checks its button and switches the codes.
    window.removeOdds();
    click(window.control("baseballButton"));
    // Earlier errors stay in the shown list, so only the newest one is checked.
    QCOMPARE(window.output.shown.back(), std::string{"error: File not found."});
    QVERIFY(window.control<QToolButton>("baseballButton")->isChecked());
    QVERIFY(!window.control<QToolButton>("basketballButton")->isChecked());
    QCOMPARE(codes(*window.window), QStringLiteral("MLB BB"));
}

void SelectionTest::columnWidthsSurviveRebuilds() {
    TestWindow window;
    auto* table = window.control<QTableView>("oddsGrid");
    // Column 1 is widened by hand; after two rebuilds, golf and then soccer, it keeps 77, and
    // column 0 keeps its width of 111.
    table->horizontalHeader()->resizeSection(1, 77);
    click(window.control("golfButton"));
    click(window.control("soccerButton"));
    QCOMPARE(table->columnWidth(1), 77);
    QCOMPARE(table->columnWidth(0), 111);
}

void SelectionTest::viewToldOncePerRebuild() {
    TestWindow window;
    auto* model = window.control<QTableView>("oddsGrid")->model();
    // Spies are created after the window, so signals from start-up are not counted.
    const QSignalSpy changed{model, &QAbstractItemModel::dataChanged};
    const QSignalSpy reset{model, &QAbstractItemModel::modelReset};
    click(window.control("soccerButton"));
    // A rebuild reaches the view as one dataChanged and no model reset.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(reset.count(), 0);
}

QTEST_MAIN(SelectionTest)
#include "selection_test.moc"
