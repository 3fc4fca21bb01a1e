#include "app/feed_folder_watch.h"
#include "app/table/odds_grid.h"
#include "app_test_support.h"
#include "cli_run.h"
#include "history/feed_matches.h"
#include "history/odds_history.h"
#include "history/sqlite_database.h"
#include "odds/odds_table.h"
#include "platform/qt/desktop_output.h"
#include "tests/support/loopback_http_server.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cstdio>
#include <string>
#include <vector>

// The window follows a feed that another program installs in its folder, as brenlow-cli's
// Update or a timer's does, and nothing else that happens there.
class FeedFolderWatchTest : public QObject {
    Q_OBJECT
private slots:
    void followsInstallElsewhere_data();
    void followsInstallElsewhere();
    void followKeepsTheMatch_data();
    void followKeepsTheMatch();
    void followedRebuildShowsItsError();
    void installWithBoxOpenShowsOnceItCloses();
    void noNewFeedNoRebuild_data();
    void noNewFeedNoRebuild();
    void followsInstallInAFolderThatNeverRests();
    void ownUpdateRebuildsOnce();
    void ownUpdateSlowAfterItsInstallRebuildsOnce();
    void folderRemovedLeavesWindowWorking();
};

namespace {

using test_support::LoopbackHttpServer;

constexpr const char* FeedPath = "/xmloddsfeed/tessarineodds.aspx";
constexpr qsizetype SmallestFeed = 64128;
// Long enough for a machine busy with other builds.
constexpr int FollowTimeout = 10000;

// `matches` Basketball matches named after `team`, under the stamp of `time`, padded to the
// smallest answer an Update installs. Without `signedOdds` the odds cannot be shown as decimals.
QByteArray basketballFeed(const char* time, const QList<int>& numbers, const char* team,
                          bool signedOdds = true) {
    QByteArray feed = QByteArray{"<?xml version=\"1.0\"?>\r\n<!--13-12-2026 "} + time +
                      " GMT-->\r\n"
                      "<Competition id=\"WNBA\" sprtyp=\"BK\" compno=\"4\" name=\"Hoops\">\r\n";
    for (const int match : numbers)
        feed += "  <Match id=\"" + QByteArray::number(match) + "\">\r\n      <Name>" + team +
                QByteArray::number(match) +
                " v Away</Name>\r\n      <Date>2026-12-15 20:00</Date>\r\n"
                "    <Bet type=\"SM\">\r\n      <line name=\"odds1\">" +
                (signedOdds ? "-150" : "150") +
                "</line>\r\n      <line name=\"odds2\">+130</line>\r\n    </Bet>\r\n"
                "  </Match>\r\n";
    feed += "</Competition>\r\n";
    while (feed.size() < SmallestFeed)
        feed += "<Filler>odds to come</Filler>\r\n";
    return feed;
}

QByteArray basketballFeed(const char* time, int matches, const char* team, bool signedOdds = true) {
    QList<int> numbers;
    for (int match = 1; match <= matches; ++match)
        numbers += match;
    return basketballFeed(time, numbers, team, signedOdds);
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file{path};
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Puts `feed` in place as an Update does: written whole beside odds.xml, then renamed over it.
void renameIntoPlace(const QTemporaryDir& dir, const QByteArray& feed) {
    const QString prepared = dir.filePath(QStringLiteral("prepared"));
    writeFile(prepared, feed);
    QCOMPARE(std::rename(QFile::encodeName(prepared).constData(),
                         QFile::encodeName(dir.filePath(QStringLiteral("odds.xml"))).constData()),
             0);
}

// brenlow-cli's Update of the folder against a server that answers with `body`.
CliResult updateElsewhere(const QString& folder, const QByteArray& body) {
    LoopbackHttpServer server;
    server.handle(FeedPath, test_support::answer(200, body.toStdString()));
    return runCli({QStringLiteral("--dir"), folder, QStringLiteral("--feed-url"),
                   QString::fromStdString(server.url(FeedPath)), QStringLiteral("update")});
}

void click(QWidget* control) {
    QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
}

std::string stamp(const MainWindow& window) {
    return std::string{window.board().stampCaption()};
}

QList<int> selectedRows(const QTableView& table) {
    QList<int> rows;
    for (const QModelIndex& index : table.selectionModel()->selectedRows())
        rows += index.row();
    return rows;
}

// Waits until the window has had the watch's next report.
void waitForReport(const MainWindow& window) {
    auto* watch = window.findChild<FeedFolderWatch*>();
    QVERIFY(watch != nullptr);
    const QSignalSpy reports{watch, &FeedFolderWatch::folderChanged};
    QTRY_VERIFY_WITH_TIMEOUT(!reports.isEmpty(), FollowTimeout);
}

} // namespace

void FeedFolderWatchTest::followsInstallElsewhere_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("matches");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("top");

    QTest::newRow("brenlow_cli_update") << "cli" << 40 << 12 << 9;
    QTest::newRow("rename_into_place") << "rename" << 40 << 12 << 9;
    QTest::newRow("update_through_a_link") << "link" << 40 << 12 << 9;
    // Nothing changes in the window's own folder: only the link's target is replaced.
    QTest::newRow("update_in_the_link_targets_folder") << "target" << 40 << 12 << 9;
    QTest::newRow("shorter_table_keeps_its_last_row") << "rename" << 5 << 4 << 0;
}

// The new feed shows in the sport and odds form chosen, with the current row and the scroll
// position where the user left them.
void FeedFolderWatchTest::followsInstallElsewhere() {
    QFETCH(QString, how);
    QFETCH(int, matches);
    QFETCH(int, row);
    QFETCH(int, top);

    setUpTestApplication();
    const QTemporaryDir dir;
    const QTemporaryDir elsewhere;
    const QString odds = dir.filePath(QStringLiteral("odds.xml"));
    const QByteArray oldFeed = basketballFeed("08:00:00", 40, "Old");
    if (how == QLatin1String("link") || how == QLatin1String("target")) {
        const QString target = elsewhere.filePath(QStringLiteral("odds.xml"));
        writeFile(target, oldFeed);
        QVERIFY(QFile::link(target, odds));
    } else {
        writeFile(odds, oldFeed);
    }
    RecordingOutput output;
    MainWindow window{output, {dir.path().toStdString(), "http://127.0.0.1:9/unused"}};
    window.show();
    const WindowControls& controls = window.controls();
    auto* basketball = window.findChild<QToolButton*>(QStringLiteral("basketballButton"));
    click(basketball);
    click(controls.decimalOption);
    QTableView* table = controls.oddsGrid;
    table->setCurrentIndex(table->model()->index(12, 1));
    table->selectRow(12);
    table->verticalScrollBar()->setValue(9);
    QCOMPARE(table->verticalScrollBar()->value(), 9);

    const QByteArray newFeed = basketballFeed("09:30:00", matches, "New");
    if (how == QLatin1String("rename")) {
        renameIntoPlace(dir, newFeed);
    } else {
        const CliResult result = updateElsewhere(
            how == QLatin1String("target") ? elsewhere.path() : dir.path(), newFeed);
        QVERIFY(ranWell(result));
    }

    QTRY_COMPARE_WITH_TIMEOUT(stamp(window), std::string{"13-12-2026\r\n09:30:00 GMT"},
                              FollowTimeout);
    QCOMPARE(output.shown, std::vector<std::string>{});
    QCOMPARE(window.board().grid().rowCount(), matches + 1);
    QCOMPARE(window.board().grid().cell(1, matches), "New" + std::to_string(matches));
    QVERIFY(basketball->isChecked());
    QVERIFY(controls.decimalOption->isChecked());
    QCOMPARE(window.board().oddsFormat(), OddsFormat::Decimals);
    QCOMPARE(table->currentIndex().row(), row);
    QCOMPARE(selectedRows(*table), QList<int>{row});
    QCOMPARE(table->verticalScrollBar()->value(), top);
}

void FeedFolderWatchTest::followKeepsTheMatch_data() {
    QTest::addColumn<QList<int>>("matches");
    QTest::addColumn<QString>("current");
    QTest::addColumn<int>("moved");

    QList<int> withoutThird;
    QList<int> withFirstTwice{1};
    QList<int> withoutCurrent;
    for (int match = 1; match <= 40; ++match) {
        if (match != 3)
            withoutThird += match;
        withFirstTwice += match;
        if (match != 21)
            withoutCurrent += match;
    }
    QTest::newRow("a_match_above_left") << withoutThird << "Old21" << -1;
    QTest::newRow("a_match_came_above") << withFirstTwice << "Old21" << 1;
    // Gone from the feed, the current match leaves its row number current.
    QTest::newRow("the_match_left") << withoutCurrent << "Old22" << 0;
}

// After an outside install the current match stays current and at the same height on screen.
void FeedFolderWatchTest::followKeepsTheMatch() {
    QFETCH(QList<int>, matches);
    QFETCH(QString, current);
    QFETCH(int, moved);

    QList<int> all;
    for (int match = 1; match <= 40; ++match)
        all += match;
    TestWindow window{basketballFeed("08:00:00", all, "Old").constData()};
    window.window->show();
    click(window.control("basketballButton"));
    auto* table = window.control<QTableView>("oddsGrid");
    table->setCurrentIndex(table->model()->index(20, 1));
    table->selectRow(20);
    table->verticalScrollBar()->setValue(9);
    const int height = table->visualRect(table->currentIndex()).top();

    renameIntoPlace(window.dir, basketballFeed("09:30:00", matches, "Old"));
    QTRY_COMPARE_WITH_TIMEOUT(stamp(*window.window), std::string{"13-12-2026\r\n09:30:00 GMT"},
                              FollowTimeout);
    const QModelIndex now = table->currentIndex();
    QCOMPARE(now.row(), 20 + moved);
    QCOMPARE(table->model()->index(now.row(), Team1Column).data().toString(), current);
    QCOMPARE(selectedRows(*table), QList<int>{20 + moved});
    QCOMPARE(table->visualRect(now).top(), height);
}

// A feed that stops the rebuild shows its error in the error box, as after any other rebuild.
void FeedFolderWatchTest::followedRebuildShowsItsError() {
    const QByteArray oldFeed = basketballFeed("08:00:00", 3, "Old");
    TestWindow window{oldFeed.constData()};
    click(window.control("basketballButton"));
    click(window.control("decimalOption"));
    renameIntoPlace(window.dir, basketballFeed("09:30:00", 3, "New", false));
    QTRY_COMPARE_WITH_TIMEOUT(stamp(*window.window), std::string{"13-12-2026\r\n09:30:00 GMT"},
                              FollowTimeout);
    QCOMPARE(window.output.shown,
             std::vector<std::string>{"error: '' is not a valid integer value."});
}

// A feed installed while the window has a box open shows once the box is closed, however long
// the box stayed open.
void FeedFolderWatchTest::installWithBoxOpenShowsOnceItCloses() {
    const TestWindow folder{basketballFeed("08:00:00", 3, "Old").constData()};
    DesktopOutput desktop;
    MainWindow window{desktop, folder.feed("http://127.0.0.1:9/unused")};
    window.show();

    // The next rebuild finds no odds.xml and shows its error box; the new feed comes while the
    // box is open, and the box closes only after the watch has reported it.
    folder.removeOdds();
    bool boxWasOpen = false;
    bool reported = false;
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        boxWasOpen = box != nullptr;
        if (!box)
            return;
        auto* watch = window.findChild<FeedFolderWatch*>();
        const QSignalSpy reports{watch, &FeedFolderWatch::folderChanged};
        renameIntoPlace(folder.dir, basketballFeed("09:30:00", 4, "New"));
        reported = QTest::qWaitFor([&] { return !reports.isEmpty(); }, FollowTimeout);
        box->close();
    });
    click(window.findChild<QToolButton*>(QStringLiteral("basketballButton")));
    QVERIFY(boxWasOpen);
    QVERIFY(reported);

    QTRY_COMPARE_WITH_TIMEOUT(stamp(window), std::string{"13-12-2026\r\n09:30:00 GMT"},
                              FollowTimeout);
    QCOMPARE(window.board().grid().rowCount(), 5);
    QCOMPARE(window.board().grid().cell(1, 4), std::string{"New4"});
}

void FeedFolderWatchTest::noNewFeedNoRebuild_data() {
    QTest::addColumn<QString>("change");
    QTest::newRow("another_file_in_the_folder") << "other file";
    QTest::newRow("update_answered_with_the_wait_message") << "refused update";
    QTest::newRow("odds_xml_removed") << "removed";
}

// What happens in the folder without a new odds.xml leaves the table as it is.
void FeedFolderWatchTest::noNewFeedNoRebuild() {
    QFETCH(QString, change);
    TestWindow window;
    const QSignalSpy rebuilds{window.control<QTableView>("oddsGrid")->model(),
                              &QAbstractItemModel::dataChanged};
    if (change == QLatin1String("other file")) {
        writeFile(window.dir.filePath(QStringLiteral("notes.txt")), "notes");
    } else if (change == QLatin1String("refused update")) {
        const CliResult result = updateElsewhere(window.dir.path(), "<html>busy</html>");
        QVERIFY(ranWell(result));
        QVERIFY(result.out.startsWith("message: Please wait at least 2 min between updates\n"));
    } else {
        window.removeOdds();
    }
    waitForReport(*window.window);
    QCOMPARE(rebuilds.count(), 0);
    QCOMPARE(window.output.shown, std::vector<std::string>{});
}

// The window's own Update rebuilds once, though it changes the folder as any Update does; an
// install elsewhere after it is followed again.
// A folder where another program keeps changing something, never resting as long as the watch
// waits for calm, still gets its new feeds shown.
void FeedFolderWatchTest::followsInstallInAFolderThatNeverRests() {
    TestWindow window{basketballFeed("08:00:00", 3, "Old").constData()};
    const QString busy = window.dir.filePath(QStringLiteral("busy.log"));
    QTimer busyProgram;
    QObject::connect(&busyProgram, &QTimer::timeout, [&busy] {
        if (QFile::exists(busy))
            QFile::remove(busy);
        else
            writeFile(busy, "busy");
    });
    busyProgram.start(50);

    renameIntoPlace(window.dir, basketballFeed("09:30:00", 3, "New"));

    QTRY_COMPARE_WITH_TIMEOUT(stamp(*window.window), std::string{"13-12-2026\r\n09:30:00 GMT"},
                              FollowTimeout);
    QVERIFY(busyProgram.isActive());
    QCOMPARE(window.output.shown, std::vector<std::string>{});
}

void FeedFolderWatchTest::ownUpdateRebuildsOnce() {
    LoopbackHttpServer server;
    server.handle(FeedPath,
                  test_support::answer(200, basketballFeed("09:30:00", 3, "Own").toStdString()));
    TestWindow window{OddsFixture, server.url(FeedPath)};
    window.window->show();
    const QSignalSpy rebuilds{window.control<QTableView>("oddsGrid")->model(),
                              &QAbstractItemModel::dataChanged};
    click(window.control("updateButton"));
    QCOMPARE(stamp(*window.window), std::string{"13-12-2026\r\n09:30:00 GMT"});
    QCOMPARE(rebuilds.count(), 1);
    waitForReport(*window.window);
    QCOMPARE(rebuilds.count(), 1);

    renameIntoPlace(window.dir, basketballFeed("10:00:00", 3, "Other"));
    QTRY_COMPARE_WITH_TIMEOUT(stamp(*window.window), std::string{"13-12-2026\r\n10:00:00 GMT"},
                              FollowTimeout);
    QCOMPARE(rebuilds.count(), 2);
    QCOMPARE(window.output.shown, std::vector<std::string>{});
}

// Another program holds the odds history while the window's own Update records its feed, long
// after the install's report has settled: the report waits for the Update, whose own rebuild
// already shows the feed, so there is still one rebuild.
void FeedFolderWatchTest::ownUpdateSlowAfterItsInstallRebuildsOnce() {
    LoopbackHttpServer server;
    server.handle(FeedPath,
                  test_support::answer(200, basketballFeed("09:30:00", 3, "Own").toStdString()));
    TestWindow window{OddsFixture, server.url(FeedPath)};
    const std::string store = window.dir.filePath(QStringLiteral("history.sqlite")).toStdString();
    OddsHistory{store}.record(
        readFeedRecord(window.dir.filePath(QStringLiteral("odds.xml")).toStdString(), 0));
    window.window->show();
    const QSignalSpy rebuilds{window.control<QTableView>("oddsGrid")->model(),
                              &QAbstractItemModel::dataChanged};
    Database other{store, DatabaseAccess::ReadWrite, 0};
    other.execute("BEGIN IMMEDIATE");
    // A timer of this test's own, so that it goes with the test however the test ends.
    QTimer release;
    release.setSingleShot(true);
    QObject::connect(&release, &QTimer::timeout, [&other] { other.execute("COMMIT"); });
    release.start(1500);

    click(window.control("updateButton"));
    QCOMPARE(stamp(*window.window), std::string{"13-12-2026\r\n09:30:00 GMT"});
    QCOMPARE(window.window->board().historyWarning(), std::nullopt);
    QCOMPARE(rebuilds.count(), 1);
    waitForReport(*window.window);
    QCOMPARE(rebuilds.count(), 1);
}

// A folder that goes away is no longer followed, and the window goes on as without the watch:
// its rebuilds report the missing file, and they work again once the folder is back.
void FeedFolderWatchTest::folderRemovedLeavesWindowWorking() {
    TestWindow window;
    window.removeOdds();
    QVERIFY(QDir{}.rmdir(window.dir.path()));
    waitForReport(*window.window);
    QCOMPARE(window.output.shown, std::vector<std::string>{});
    click(window.control("baseballButton"));
    QCOMPARE(window.output.shown, std::vector<std::string>{"error: File not found."});

    QVERIFY(QDir{}.mkdir(window.dir.path()));
    window.writeOdds(OddsFixture);
    click(window.control("soccerButton"));
    QCOMPARE(window.output.shown.size(), std::size_t{1});
    QCOMPARE(window.window->board().grid().rowCount(), 3);
}

QTEST_MAIN(FeedFolderWatchTest)
#include "feed_folder_watch_test.moc"
