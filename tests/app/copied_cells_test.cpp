#include "app/history_window/odds_chart_window.h"
#include "app_test_support.h"
#include "cli_run.h"
#include "history/odds_history.h"
#include "history/sqlite_database.h"
#include "tests/support/loopback_http_server.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QTableView>
#include <QTest>

// A cell's whole text leaves the program in every copy and every tab-separated output, with the
// characters that would break a line or reach a terminal raw written as escapes.
class CopiedCellsTest : public QObject {
    Q_OBJECT
private slots:
    void cellWrittenWhole_data();
    void cellWrittenWhole();
};

namespace {

using test_support::LoopbackHttpServer;

constexpr const char* FeedPath = "/xmloddsfeed/tessarineodds.aspx";
constexpr qsizetype SmallestFeed = 64128;
constexpr const char* Date = "2026-12-20 15:00";

// One Soccer match whose first team is `team`, padded to a size that an Update installs.
QByteArray feedWith(const QByteArray& team) {
    QByteArray feed = "<?xml version=\"1.0\"?>\r\n<!--13-12-2026 10:00:00 GMT-->\r\n"
                      "<Competition id=\"SOC\" sprtyp=\"FB\" compno=\"17\" name=\"League\">\r\n"
                      "  <Match id=\"1\">\r\n"
                      "      <Name>" +
                      team +
                      " v Away</Name>\r\n"
                      "      <Date>" +
                      Date +
                      "</Date>\r\n"
                      "    <Bet type=\"SM\">\r\n"
                      "      <line name=\"odds1\">-150</line>\r\n"
                      "      <line name=\"oddsdraw\">+250</line>\r\n"
                      "      <line name=\"odds2\">+130</line>\r\n"
                      "    </Bet>\r\n"
                      "  </Match>\r\n"
                      "</Competition>\r\n";
    while (feed.size() < SmallestFeed)
        feed += "<Filler>odds to come</Filler>\r\n";
    return feed;
}

// Shows `window`, makes it the active one, and returns what Ctrl+C on `focus` puts on the
// clipboard once `prepare` has run.
template <typename Prepare> QString copiedBy(QWidget& window, QWidget& focus, Prepare prepare) {
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window))
        qWarning("the window did not become active");
    prepare();
    focus.setFocus();
    QApplication::clipboard()->clear();
    QTest::keyClick(&focus, Qt::Key_C, Qt::ControlModifier);
    return QApplication::clipboard()->text();
}

// The main table's copy of its only match, whose first team is `team`.
QString mainTableCopy(const QByteArray& team) {
    const QByteArray feed = feedWith(team);
    TestWindow window{feed.constData()};
    auto* table = window.control<QTableView>("oddsGrid");
    return copiedBy(*window.window, *table, [table] {
        table->selectionModel()->setCurrentIndex(table->model()->index(0, 0),
                                                 QItemSelectionModel::ClearAndSelect |
                                                     QItemSelectionModel::Rows);
    });
}

// The history window's copy of a match whose first price was `price`.
QString historyWindowCopy(const QByteArray& price) {
    QWidget parent;
    auto* chart = new OddsChartWindow{&parent, MatchKey{"soccer", Date, "Home", "Away"},
                                      OddsFormat::American, '.'};
    chart->showChanges({{1'797'066'900, "a", MatchOdds{price.toStdString(), "+250", "+130"}}});
    return copiedBy(*chart, *chart, [] {});
}

// brenlow-cli's tab-separated table of a feed whose only match's first team is `team`.
QString cliTable(const QByteArray& team) {
    const QTemporaryDir dir;
    QFile odds{dir.filePath(QStringLiteral("odds.xml"))};
    if (!odds.open(QIODevice::WriteOnly) || odds.write(feedWith(team)) < 0)
        return {};
    odds.close();
    const CliResult result = runCli({"--dir", dir.path(), "--format", "tsv", "soccer"});
    return ranWell(result) ? QString::fromUtf8(result.out) : QString{};
}

// brenlow-cli's tab-separated history of a match whose recorded first price is `price`: an
// Update records the feed, and the price is then put in the store as another program could.
// A feed's reader drops a CR, so only the store can hold one.
QString cliHistory(const QByteArray& price) {
    const QTemporaryDir dir;
    const QTemporaryDir config;
    const std::vector<std::pair<QString, QString>> environment{
        {QStringLiteral("XDG_CONFIG_HOME"), config.path()}};
    LoopbackHttpServer server;
    server.handle(FeedPath, test_support::answer(200, feedWith("Home").toStdString()));
    if (!ranWell(runCli({"--dir", dir.path(), "--feed-url",
                         QString::fromStdString(server.url(FeedPath)), "update"},
                        {}, environment)))
        return {};
    Database{dir.filePath(QStringLiteral("history.sqlite")).toStdString(),
             DatabaseAccess::ReadWrite, 0}
        .execute("UPDATE changes SET odds1 = CAST(X'" + price.toHex().toStdString() + "' AS TEXT)");
    const CliResult result =
        runCli({"--dir", dir.path(), "--format", "tsv", "soccer", "history"}, {}, environment);
    return ranWell(result) ? QString::fromUtf8(result.out) : QString{};
}

} // namespace

void CopiedCellsTest::cellWrittenWhole_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("cell");
    QTest::addColumn<QString>("written"); // the cell as a field of that output

    const struct {
        const char* name;
        QByteArray cell;
        QString copied;    // on the clipboard
        QString separated; // in brenlow-cli's output, which may go to a terminal
        bool inFeed;       // whether a feed can give it to a team name
    } cells[]{
        // Longer than the 4 KiB that a cell shows.
        {"long", QByteArray(5 * 1024, 'L'), QString(5 * 1024, u'L'), QString(5 * 1024, u'L'), true},
        {"lone_cr", "R\rS", "R\\rS", "R\\rS", false},
        {"control_byte", "C\x01", "C\x01", "C\\x01", true},
    };
    for (const auto& c : cells) {
        if (c.inFeed) {
            QTest::addRow("main_table, %s", c.name) << "main table" << c.cell << c.copied;
            QTest::addRow("cli_table, %s", c.name) << "cli table" << c.cell << c.separated;
        }
        QTest::addRow("history_window, %s", c.name) << "history window" << c.cell << c.copied;
        QTest::addRow("cli_history, %s", c.name) << "cli history" << c.cell << c.separated;
    }
}

void CopiedCellsTest::cellWrittenWhole() {
    QFETCH(QString, path);
    QFETCH(QByteArray, cell);
    QFETCH(QString, written);
    setUpTestApplication();

    QString text;
    if (path == QLatin1String("main table"))
        text = mainTableCopy(cell);
    else if (path == QLatin1String("history window"))
        text = historyWindowCopy(cell);
    else if (path == QLatin1String("cli table"))
        text = cliTable(cell);
    else
        text = cliHistory(cell);
    const QString field = u'\t' + written + u'\t';
    QVERIFY2(text.contains(field), qPrintable(text.left(300)));
}

QTEST_MAIN(CopiedCellsTest)
#include "copied_cells_test.moc"
