#include "app/history_window/chart_axes.h"
#include "app/history_window/odds_chart_window.h"
#include "app/history_window/odds_step_chart.h"
#include "app/history_window/price_step_model.h"
#include "app/history_window/price_steps.h"
#include "app_test_support.h"
#include "feed_drift.h"
#include "history/feed_matches.h"
#include "platform/errors.h"

#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>
#include <map>
#include <set>

Q_DECLARE_METATYPE(OddsFormat)

// The odds history window: its table against the store, its copy, what it says when the history
// cannot be read, how it draws its lines, and that it goes with the main window.
class OddsChartTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void tableFollowsTheStore_data();
    void tableFollowsTheStore();
    void timesAreLocal();
    void copiesThePoints_data();
    void copiesThePoints();
    void unreadableHistorySaysWhy();
    void tableForKeyboardAndScreenReaders();
    void axisLabels_data();
    void axisLabels();
    void heightsFollowThePayout_data();
    void heightsFollowThePayout();
    void linesCrispAndApart_data();
    void linesCrispAndApart();
    void markersOnlyWhereAPriceChanged();
    void gapsEndTheLines_data();
    void gapsEndTheLines();
    void chartAndTableReadOneModel();
    void readoutFollowsThePointer();
    void closesWithTheMainWindow();
    void legibleAtItsSmallest();
};

namespace {

constexpr std::int64_t Start = 1'797'062'400; // 2026-12-12 08:00 UTC
constexpr std::int64_t Hour = 3600;
const MatchKey RedsBlues{"soccer", "2026-12-13 15:00", "Reds", "Blues"};

// What a match's rows should be, worked out from the recorded feeds the plain way: its odds
// whenever they differ from what it last had, and its leaving whenever it was there and is not.
std::vector<OddsChange> expectedChanges(const std::vector<FeedRecord>& records,
                                        const MatchKey& key) {
    std::vector<OddsChange> changes;
    for (const FeedRecord& record : records) {
        const auto found = std::find_if(record.matches.begin(), record.matches.end(),
                                        [&](const FeedMatch& m) { return m.key == key; });
        if (found != record.matches.end()) {
            if (changes.empty() || changes.back().odds != found->odds)
                changes.push_back({record.recordedAt, record.stamp, found->odds});
        } else if (!changes.empty() && changes.back().odds) {
            changes.push_back({record.recordedAt, record.stamp, std::nullopt});
        }
    }
    return changes;
}

// The cell the main table would show for an odds text; a conversion it refuses shows nothing.
QString expectedCell(const std::string& text, OddsFormat format, char separator) {
    PatternEngine engine;
    try {
        return QString::fromStdString(oddsCell(engine, text, format, separator));
    } catch (const ConvertError&) {
        return {};
    }
}

QStringList tableRow(const QTableView& table, int row) {
    QStringList cells;
    for (int col = 0; col < table.model()->columnCount(); ++col)
        cells += table.model()->index(row, col).data().toString();
    return cells;
}

// A window of its own over a plain parent.
struct ChartWindow {
    explicit ChartWindow(OddsFormat format = OddsFormat::American, char separator = '.')
        : window{new OddsChartWindow{&parent, RedsBlues, format, separator}} {}

    template <typename Control> Control* control(const char* name) const {
        return window->findChild<Control*>(QString::fromLatin1(name));
    }

    QWidget parent;
    OddsChartWindow* window;
};

// Three prices that move apart over two hours.
std::vector<OddsChange> handMadeChanges() {
    return {{Start, "a", MatchOdds{"+100", "+200", "-150"}},
            {Start + Hour, "b", MatchOdds{"+150", "+200", "-120"}},
            {Start + 2 * Hour, "c", MatchOdds{"+150", "+250", "-120"}}};
}

// The runs of `color` along the pixels from `from`, a step at a time, for `count` pixels: where
// each starts, counted in steps, and how long it is.
QList<QPair<int, int>> runsOf(const QImage& image, QPoint from, QPoint step, int count,
                              const QColor& color) {
    QList<QPair<int, int>> runs;
    for (int i = 0; i < count; ++i) {
        const bool on = image.pixelColor(from + step * i) == color;
        if (on && (runs.isEmpty() || runs.back().first + runs.back().second != i))
            runs.append({i, 0});
        if (on)
            ++runs.back().second;
    }
    return runs;
}

QImage rendered(QWidget& widget, double scale) {
    QPixmap pixmap{widget.size() * scale};
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::magenta);
    widget.render(&pixmap);
    return pixmap.toImage();
}

// A chart alone, of the size a window gives it.
// What American odds pay: the chart's place for them in either format.
double payout(double american) {
    return american > 0 ? 1 + american / 100 : 1 + 100 / -american;
}

struct Chart {
    explicit Chart(const std::vector<OddsChange>& changes, OddsFormat format = OddsFormat::American,
                   char separator = '.')
        : format{format}, widget{nullptr} {
        widget.resize(480, 300);
        widget.showSteps(priceSteps(changes, format, separator), format, separator);
    }

    // A place of the chart in the device pixels of an image at `scale`, for a price as the
    // chart's format writes it.
    QPoint device(std::int64_t time, double price, double scale) const {
        const double value = format == OddsFormat::American && price != 0 ? payout(price) : price;
        return (widget.pointAt(time, value) * scale).toPoint();
    }

    OddsFormat format;
    OddsStepChart widget;
};

// The colours of the three lines, first team, draw, second team: those of the markers where the
// hand-made prices start.
QList<QColor> lineColours() {
    Chart chart{handMadeChanges()};
    const QImage image = rendered(chart.widget, 1);
    QList<QColor> colours;
    for (const double value : {100.0, 200.0, -150.0})
        colours += image.pixelColor(chart.device(Start, value, 1));
    return colours;
}

} // namespace

void OddsChartTest::initTestCase() {
    setUpTestApplication();
}

void OddsChartTest::tableFollowsTheStore_data() {
    QTest::addColumn<OddsFormat>("format");
    QTest::addColumn<char>("separator");
    QTest::newRow("american") << OddsFormat::American << '.';
    QTest::newRow("decimals_with_comma") << OddsFormat::Decimals << ',';
}

// A drifting book recorded Update by Update into a real store: for the matches that moved most,
// one that left the feed and one without a draw price, the table lists each change of the match
// as the main table would show its odds.
void OddsChartTest::tableFollowsTheStore() {
    QFETCH(OddsFormat, format);
    QFETCH(char, separator);
    QTemporaryDir dir;
    const std::string oddsPath = dir.filePath(QStringLiteral("odds.xml")).toStdString();
    DriftingFeed book{FeedOptions{.targetBytes = 40'000, .seed = 7},
                      DriftOptions{.seed = 7, .movePercent = 25, .turnoverPerMille = 60}};
    OddsHistory history{dir.filePath(QStringLiteral("history.sqlite")).toStdString()};
    std::vector<FeedRecord> records;
    for (int update = 0; update < 12; ++update) {
        if (update > 0)
            book.step();
        QFile odds{QString::fromStdString(oddsPath)};
        QVERIFY(odds.open(QIODevice::WriteOnly | QIODevice::Truncate));
        odds.write(QByteArray::fromStdString(book.text("stamp " + std::to_string(update))));
        odds.close();
        records.push_back(readFeedRecord(oddsPath, Start + update * 900));
        history.record(records.back());
    }

    std::map<MatchKey, std::vector<OddsChange>> expected;
    for (const FeedRecord& record : records)
        for (const FeedMatch& match : record.matches)
            expected.try_emplace(match.key, expectedChanges(records, match.key));
    std::vector<const MatchKey*> mostMoved;
    for (const auto& [key, changes] : expected)
        mostMoved.push_back(&key);
    std::sort(mostMoved.begin(), mostMoved.end(), [&](const MatchKey* a, const MatchKey* b) {
        return expected[*a].size() > expected[*b].size();
    });
    std::set<const MatchKey*> picked{mostMoved.begin(), mostMoved.begin() + 3};
    const auto pick = [&](auto has) {
        const auto found = std::find_if(mostMoved.begin(), mostMoved.end(),
                                        [&](const MatchKey* key) { return has(expected[*key]); });
        QVERIFY(found != mostMoved.end());
        picked.insert(*found);
    };
    pick([](const std::vector<OddsChange>& changes) {
        return std::any_of(changes.begin(), changes.end(), [](auto& c) { return !c.odds; });
    });
    pick([](const std::vector<OddsChange>& changes) {
        return changes.front().odds && changes.front().odds->at(1).empty();
    });

    ChartWindow chart{format, separator};
    auto* table = chart.control<QTableView>("oddsTable");
    for (const MatchKey* key : picked) {
        chart.window->showChanges(history.changesOf(*key));
        const std::vector<OddsChange>& rows = expected[*key];
        QCOMPARE(table->model()->rowCount(), int(rows.size()));
        for (int row = 0; row < table->model()->rowCount(); ++row) {
            QStringList cells{QDateTime::fromSecsSinceEpoch(rows[row].time)
                                  .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))};
            for (int price = 0; price < PriceCount; ++price)
                cells += rows[row].odds ? expectedCell((*rows[row].odds)[price], format, separator)
                                        : QString{};
            QCOMPARE(tableRow(*table, row), cells);
        }
    }
}

// Kathmandu's clock is 5:45 ahead of UTC, which no rounding of hours produces.
void OddsChartTest::timesAreLocal() {
    QCOMPARE(qgetenv("TZ"), QByteArray{"Asia/Kathmandu"});
    ChartWindow chart;
    const std::int64_t nineFifteenUtc = 1'797'066'900; // 2026-12-12 09:15:00 UTC
    chart.window->showChanges({{nineFifteenUtc, "a", MatchOdds{"+100", "", "-110"}}});
    QCOMPARE(tableRow(*chart.control<QTableView>("oddsTable"), 0),
             (QStringList{"2026-12-12 15:00:00", "+100", "", "-110"}));
}

void OddsChartTest::copiesThePoints_data() {
    QTest::addColumn<int>("page");
    QTest::newRow("from_the_chart") << 0;
    QTest::newRow("from_the_table") << 1;
}

// Ctrl+C copies every point, the titles first, a cell's tab and backslash written as the main
// table's copy writes them, whichever page has the focus.
void OddsChartTest::copiesThePoints() {
    QFETCH(int, page);
    ChartWindow chart;
    chart.window->showChanges({{1'797'066'900, "a", MatchOdds{"+100", "", "-110"}},
                               {1'797'066'960, "b", MatchOdds{"+1\t0", "\\", "-110"}},
                               {1'797'067'020, "c", std::nullopt}});
    chart.window->show();
    QVERIFY(QTest::qWaitForWindowActive(chart.window));
    auto* pages = chart.control<QTabWidget>("pages");
    pages->setCurrentIndex(page);
    (page == 0 ? static_cast<QWidget*>(pages->tabBar()) : pages->currentWidget())->setFocus();
    QApplication::clipboard()->clear();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(),
             QStringLiteral("Time\tTeam 1\tDraw\tTeam 2\n"
                            "2026-12-12 15:00:00\t+100\t\t-110\n"
                            "2026-12-12 15:01:00\t+1\\t0\t\\\\\t-110\n"
                            "2026-12-12 15:02:00\t\t\t\n"));
}

// A store that is not one says so in the window, in place of the points; the next history
// that can be read takes its place.
void OddsChartTest::unreadableHistorySaysWhy() {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("history.sqlite"));
    QFile store{file};
    QVERIFY(store.open(QIODevice::WriteOnly));
    store.write(QByteArray(8192, 'x'));
    store.close();
    std::string reason;
    try {
        OddsHistory history{file.toStdString()};
        history.changesOf(RedsBlues);
    } catch (const AppError& error) {
        reason = error.what();
    }
    QVERIFY(!reason.empty());

    ChartWindow chart;
    chart.window->showChanges(handMadeChanges());
    chart.window->showUnavailable(reason);
    chart.window->show();
    auto* label = chart.control<QLabel>("unavailableLabel");
    QVERIFY(label->isVisible());
    QCOMPARE(label->text(), QStringLiteral("Odds history unavailable: ") + reason.c_str());
    QCOMPARE(chart.control<QTableView>("oddsTable")->model()->rowCount(), 0);
    chart.window->showChanges(handMadeChanges());
    QVERIFY(!label->isVisible());
    QCOMPARE(chart.control<QTableView>("oddsTable")->model()->rowCount(), 3);
}

// From the keyboard, Alt+T shows the Table page, Tab enters the table at its first point and
// Down moves to the next; a screen reader finds the table by its name and reads its titles and
// cells, and that the match was out of the feed.
void OddsChartTest::tableForKeyboardAndScreenReaders() {
    ChartWindow chart;
    std::vector<OddsChange> changes = handMadeChanges();
    changes.push_back({Start + 3 * Hour, "d", std::nullopt});
    chart.window->showChanges(changes);
    chart.window->show();
    QVERIFY(QTest::qWaitForWindowActive(chart.window));
    auto* table = chart.control<QTableView>("oddsTable");
    QTest::keyClick(chart.window, Qt::Key_T, Qt::AltModifier);
    QCOMPARE(chart.control<QTabWidget>("pages")->currentWidget(), table);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), table);
    QCOMPARE(table->currentIndex().row(), 0);
    QTest::keyClick(table, Qt::Key_Down);
    QCOMPARE(table->currentIndex().row(), 1);

    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(table);
    QVERIFY(reader);
    QCOMPARE(reader->role(), QAccessible::Table);
    QCOMPARE(reader->text(QAccessible::Name), QStringLiteral("Odds history"));
    QAccessibleTableInterface* cells = reader->tableInterface();
    QVERIFY(cells);
    QCOMPARE(cells->rowCount(), 4);
    QCOMPARE(cells->columnDescription(1), QStringLiteral("Team 1"));
    QCOMPARE(cells->cellAt(1, 1)->text(QAccessible::Name), QStringLiteral("+150"));
    QCOMPARE(cells->cellAt(3, 1)->text(QAccessible::Description),
             QStringLiteral("not in the feed"));
    QCOMPARE(QAccessible::queryAccessibleInterface(chart.control<OddsStepChart>("oddsChart"))
                 ->text(QAccessible::Name),
             QStringLiteral("Odds chart"));
}

void OddsChartTest::axisLabels_data() {
    QTest::addColumn<OddsFormat>("format");
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::addColumn<QStringList>("labels");
    // Over payouts, as the chart's values are: -110 to +120 pays 1.91 to 2.2.
    QTest::newRow("american across evens") << OddsFormat::American << payout(-110) << payout(120)
                                           << QStringList{"-110", "+100", "+110", "+120"};
    QTest::newRow("american favourites") << OddsFormat::American << payout(-500) << payout(-120)
                                         << QStringList{"-500", "-400", "-300", "-200"};
    QTest::newRow("american outsiders") << OddsFormat::American << payout(150) << payout(1000)
                                        << QStringList{"+200", "+400", "+600", "+800", "+1000"};
    QTest::newRow("decimals") << OddsFormat::Decimals << 1.7 << 2.3
                              << QStringList{"1,8", "2,0", "2,2"};
}

// The price axis's labels, five at most, as the table writes its prices: a plus sign above
// evens only, and the decimal separator of the table.
void OddsChartTest::axisLabels() {
    QFETCH(OddsFormat, format);
    QFETCH(double, low);
    QFETCH(double, high);
    QFETCH(QStringList, labels);
    const PriceAxis axis = priceAxis(low, high, 5, format);
    QStringList shown;
    for (const double tick : axis.ticks)
        shown += priceLabel(tick, axis, format, ',');
    QCOMPARE(shown, labels);
}

void OddsChartTest::heightsFollowThePayout_data() {
    QTest::addColumn<OddsFormat>("format");
    QTest::newRow("american") << OddsFormat::American;
    QTest::newRow("decimals") << OddsFormat::Decimals;
}

// A move's height is its change in payout, in either format: -105 to +105 (1.95 to 2.05) next to
// nothing beside +200 to +400 (3 to 5), and -100 to +100, which pay the same, flat. The American
// axis labels real prices only, none between -100 and +100.
void OddsChartTest::heightsFollowThePayout() {
    QFETCH(OddsFormat, format);
    const std::vector<OddsChange> changes{{Start, "a", MatchOdds{"-105", "+200", "-100"}},
                                          {Start + Hour, "b", MatchOdds{"+105", "+400", "+100"}}};
    Chart chart{changes, format};
    const auto height = [&](int price) {
        const std::vector<PriceStep> steps = priceSteps(changes, format, '.');
        return chart.widget.pointAt(Start, *steps[0].value[price]).y() -
               chart.widget.pointAt(Start, *steps[1].value[price]).y();
    };
    QVERIFY(height(0) > 0);
    QVERIFY2(std::abs(height(0) / height(1) - 0.1 / 2) < 0.01,
             qPrintable(QStringLiteral("%1 against %2").arg(height(0)).arg(height(1))));
    QCOMPARE(height(2), 0.0);

    const PriceAxis axis = priceAxis(1.5, 5.5, 8, format);
    for (const double tick : axis.ticks) {
        const QString label = priceLabel(tick, axis, format, '.');
        if (format == OddsFormat::American)
            QVERIFY2(std::abs(label.toDouble()) >= 100, qPrintable(label));
    }
}

void OddsChartTest::linesCrispAndApart_data() {
    QTest::addColumn<double>("scale");
    for (const double scale : {1.0, 1.25, 1.5, 2.0})
        QTest::newRow(qPrintable(QString::number(scale))) << scale;
}

// Over the first hour of the hand-made prices, each line is a band of whole device pixels as
// thick as two logical pixels round to, at its price's height and no blend of colours anywhere;
// the three lines' dash patterns differ, and the first team's line rises where its price does;
// the axis stays a hairline.
void OddsChartTest::linesCrispAndApart() {
    QFETCH(double, scale);
    const QList<QColor> colours = lineColours();
    QCOMPARE(QSet<QRgb>({colours[0].rgb(), colours[1].rgb(), colours[2].rgb()}).size(), 3);
    Chart chart{handMadeChanges()};
    const QImage image = rendered(chart.widget, scale);
    const int thickness = std::max(1, qRound(2 * scale));
    // Clear of the markers at either end of the hour.
    const int margin = int(12 * scale);
    const int left = chart.device(Start, 0, scale).x() + margin;
    const int right = chart.device(Start + Hour, 0, scale).x() - margin;
    const double prices[] = {100, 200, -150};

    QSet<QRgb> shades;
    for (int y = chart.device(Start, 250, scale).y(); y <= chart.device(Start, -150, scale).y();
         ++y)
        for (int x = left; x < right; ++x)
            shades.insert(image.pixel(x, y));
    // The background, the grid and the three lines.
    QVERIFY2(shades.size() <= 5, qPrintable(QString::number(shades.size())));

    QList<double> centres;
    QList<QPair<int, int>> patterns;
    for (int line = 0; line < PriceCount; ++line) {
        const int expected = chart.device(Start, prices[line], scale).y();
        QList<int> rows;
        QList<QList<QPair<int, int>>> runs;
        for (int y = expected - 3 * thickness; y <= expected + 3 * thickness; ++y) {
            const auto along = runsOf(image, {left, y}, {1, 0}, right - left, colours[line]);
            if (!along.isEmpty()) {
                rows += y;
                runs += along;
            }
        }
        QCOMPARE(rows.size(), thickness);
        QCOMPARE(rows.back() - rows.front() + 1, thickness);
        for (const auto& row : runs)
            QCOMPARE(row, runs.front());
        const double centre = (rows.front() + rows.back() + 1) / 2.0;
        QVERIFY2(std::abs(centre - chart.widget.pointAt(Start, payout(prices[line])).y() * scale) <=
                     1,
                 qPrintable(QString::number(centre)));
        centres += centre;
        // A solid line is one run; a dashed one repeats one dash and one gap, whole pixels each.
        const QList<QPair<int, int>>& dashes = runs.front();
        if (dashes.size() == 1) {
            QCOMPARE(dashes.front().second, right - left);
            patterns.append({right - left, 0});
            continue;
        }
        QVERIFY(dashes.size() >= 4);
        const int dash = dashes[1].second;
        const int gap = dashes[2].first - dashes[1].first - dash;
        for (qsizetype i = 1; i + 1 < dashes.size(); ++i) {
            QCOMPARE(dashes[i].second, dash);
            QCOMPARE(dashes[i + 1].first - dashes[i].first, dash + gap);
        }
        patterns.append({dash, gap});
    }
    const QSet<QPair<int, int>> distinct{patterns.begin(), patterns.end()};
    QCOMPARE(distinct.size(), 3);
    // The heights stand as the payouts do: the second team's -150 (1.67) a third of a unit below
    // the first team's evens (2), the draw's +200 (3) a whole unit above it.
    QVERIFY(std::abs((centres[2] - centres[0]) / (centres[0] - centres[1]) - 1.0 / 3) < 0.02);

    // The first team's riser from 100 to 150 an hour in.
    const QPoint riser = chart.device(Start + Hour, 125, scale);
    const auto down =
        runsOf(image, {riser.x() - thickness, riser.y()}, {1, 0}, 2 * thickness + 1, colours[0]);
    QCOMPARE(down.size(), 1);
    QCOMPARE(down.front().second, thickness);

    // The time axis below the lines stays a hairline, one device pixel up to scale 2.
    const QPoint below = chart.device(Start + Hour / 2, -150, scale) + QPoint{0, 2 * thickness};
    const auto axis =
        runsOf(image, below, {0, 1}, image.height() - below.y(), QColor{0x80, 0x80, 0x80});
    QVERIFY(!axis.isEmpty());
    QCOMPARE(axis.front().second, scale < 2 ? 1 : 2);
}

// A line carries a marker where its price changed, and none where another price changed alone:
// across a marker, a line's colour is taller than the line is thick.
void OddsChartTest::markersOnlyWhereAPriceChanged() {
    const QList<QColor> colours = lineColours();
    Chart chart{handMadeChanges()};
    const QImage image = rendered(chart.widget, 1);
    const auto tallest = [&](int line, std::int64_t time, double price) {
        const QPoint centre = chart.device(time, price, 1);
        int most = 0;
        for (int x = centre.x() - 1; x <= centre.x() + 1; ++x) {
            const auto runs = runsOf(image, {x, centre.y() - 8}, {0, 1}, 17, colours[line]);
            for (const auto& run : runs)
                most = std::max(most, run.second);
        }
        return most;
    };
    struct Point {
        int line;
        std::int64_t time;
        double price;
        bool marked;
    };
    const Point points[] = {
        {0, Start, 100, true},
        {1, Start, 200, true},
        {2, Start, -150, true},
        {0, Start + Hour, 150, true},
        {1, Start + Hour, 200, false},
        {2, Start + Hour, -120, true},
        {0, Start + 2 * Hour, 150, false},
        {1, Start + 2 * Hour, 250, true},
        {2, Start + 2 * Hour, -120, false},
    };
    for (const Point& point : points) {
        const int height = tallest(point.line, point.time, point.price);
        const QString where = QStringLiteral("line %1 at %2 h: %3 pixels")
                                  .arg(point.line)
                                  .arg((point.time - Start) / Hour)
                                  .arg(height);
        // The line is two pixels thick; the smallest marker is twice that inside its edge.
        QVERIFY2(point.marked ? height >= 4 : height <= 2, qPrintable(where));
    }
}

void OddsChartTest::gapsEndTheLines_data() {
    QTest::addColumn<OddsFormat>("format");
    QTest::addColumn<double>("highest");
    QTest::addColumn<QStringList>("firstRow");
    QTest::newRow("american") << OddsFormat::American << 120.0
                              << QStringList{"+100", "+1,500", "-150"};
    QTest::newRow("decimals") << OddsFormat::Decimals << 2.2 << QStringList{"2", "", "1,7"};
}

// A price that is no number draws no line at all; while the match is out of the feed, no line
// is drawn, and they go on when it returns.
void OddsChartTest::gapsEndTheLines() {
    QFETCH(OddsFormat, format);
    QFETCH(double, highest);
    QFETCH(QStringList, firstRow);
    const std::vector<OddsChange> changes{
        {Start, "a", MatchOdds{"+100", "+1,500", "-150"}},
        {Start + Hour, "b", std::nullopt},
        {Start + 2 * Hour, "c", MatchOdds{"+120", "+1,500", "-150"}}};
    const QList<QColor> colours = lineColours();
    Chart chart{changes, format, ','};
    const QImage image = rendered(chart.widget, 1);
    // The plot from its highest price down, below the legend.
    const int top = chart.device(Start, highest, 1).y() - 6;
    const auto count = [&](const QColor& colour, int from, int to) {
        int pixels = 0;
        for (int y = top; y < image.height(); ++y)
            for (int x = from; x < to; ++x)
                pixels += image.pixelColor(x, y) == colour;
        return pixels;
    };
    const int start = chart.device(Start, 0, 1).x();
    const int out = chart.device(Start + Hour, 0, 1).x();
    const int back = chart.device(Start + 2 * Hour, 0, 1).x();
    QCOMPARE(count(colours[1], 0, image.width()), 0);
    for (const int line : {0, 2}) {
        QVERIFY(count(colours[line], start + 8, out) > 0);
        QCOMPARE(count(colours[line], out, back - 8), 0);
        QVERIFY(count(colours[line], back + 8, image.width()) > 0);
    }

    ChartWindow window{format, ','};
    window.window->showChanges(changes);
    const auto* table = window.control<QTableView>("oddsTable");
    QCOMPARE(tableRow(*table, 0).mid(1), firstRow);
    QCOMPARE(tableRow(*table, 1).mid(1), (QStringList{"", "", ""}));
}

// The readout says the time under the pointer and the prices then, in the selected format, and
// nothing once the pointer has left.
// The chart and the Table page read one model: points set on the table's model are the chart's
// too, with no other way in.
void OddsChartTest::chartAndTableReadOneModel() {
    ChartWindow chart;
    chart.window->showChanges(handMadeChanges());
    auto* model = dynamic_cast<PriceStepModel*>(chart.control<QTableView>("oddsTable")->model());
    QVERIFY(model);
    model->setSteps(
        priceSteps({{Start, "x", MatchOdds{"+300", "+400", "-500"}}}, OddsFormat::American, '.'),
        OddsFormat::American, '.');
    chart.window->resize(640, 420);
    chart.window->show();
    auto* plot = chart.control<OddsStepChart>("oddsChart");
    const QString readout = plot->readoutAt(plot->pointAt(Start + Hour, payout(300)).toPoint());
    QVERIFY2(readout.endsWith(QStringLiteral(": Team 1 +300, Draw +400, Team 2 -500")),
             qPrintable(readout));
}

void OddsChartTest::readoutFollowsThePointer() {
    ChartWindow chart{OddsFormat::American, ','};
    chart.window->showChanges(handMadeChanges());
    chart.window->resize(640, 420);
    chart.window->show();
    auto* plot = chart.control<OddsStepChart>("oddsChart");
    auto* readout = chart.control<QLabel>("readout");
    const QPoint place = plot->pointAt(Start + Hour + Hour / 2, payout(150)).toPoint();
    QMouseEvent move{QEvent::MouseMove, place,        plot->mapToGlobal(place),
                     Qt::NoButton,      Qt::NoButton, Qt::NoModifier};
    QApplication::sendEvent(plot, &move);
    QVERIFY(readout->text().startsWith(QStringLiteral("2026-12-12 ")));
    QVERIFY2(readout->text().endsWith(QStringLiteral(": Team 1 +150, Draw +200, Team 2 -120")),
             qPrintable(readout->text()));
    // A screen reader reads the same.
    QCOMPARE(QAccessible::queryAccessibleInterface(readout)->text(QAccessible::Name),
             readout->text());
    chart.window->setOddsFormat(OddsFormat::Decimals);
    QVERIFY2(readout->text().endsWith(QStringLiteral(": Team 1 2,5, Draw 3, Team 2 1,8")),
             qPrintable(readout->text()));
    QEvent leave{QEvent::Leave};
    QApplication::sendEvent(plot, &leave);
    QCOMPARE(readout->text(), QString{});
}

// The window names the match's teams, goes when the main window closes, and closing it leaves
// the main window open.
void OddsChartTest::closesWithTheMainWindow() {
    TestWindow main;
    main.window->show();
    QPointer<OddsChartWindow> first =
        new OddsChartWindow{main.window.get(), RedsBlues, OddsFormat::American, '.'};
    QPointer<OddsChartWindow> second =
        new OddsChartWindow{main.window.get(), RedsBlues, OddsFormat::American, '.'};
    QCOMPARE(first->windowTitle(), QStringLiteral("Odds history: Reds v Blues"));
    first->show();
    second->show();
    QVERIFY(QTest::qWaitForWindowExposed(second));
    second->close();
    QTRY_VERIFY(second.isNull());
    QVERIFY(main.window->isVisible());
    QVERIFY(first->isVisible());
    main.window->close();
    QTRY_VERIFY(first.isNull());
}

// Made as small as its layout lets it, the chart still shows the whole legend and all three
// lines the right way up.
void OddsChartTest::legibleAtItsSmallest() {
    QWidget box;
    auto* plot = new OddsStepChart{&box};
    auto* layout = new QVBoxLayout{&box};
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(plot);
    plot->showSteps(priceSteps(handMadeChanges(), OddsFormat::American, '.'), OddsFormat::American,
                    '.');
    box.show();
    box.resize(1, 1);
    QVERIFY(plot->width() > 1);
    QVERIFY(plot->pointAt(Start, payout(200)).y() < plot->pointAt(Start, payout(-150)).y());
    const QImage image = rendered(*plot, 1);
    for (const QColor& colour : lineColours()) {
        int pixels = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                pixels += image.pixelColor(x, y) == colour;
        QVERIFY2(pixels > 40, qPrintable(colour.name()));
    }
    // The legend's three names and samples in a row fit.
    const QFontMetrics metrics{plot->font()};
    QVERIFY(plot->width() > metrics.horizontalAdvance(QStringLiteral("Team 1 Draw Team 2")) + 150);
}

QTEST_MAIN(OddsChartTest)
#include "odds_chart_test.moc"
