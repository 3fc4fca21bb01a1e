/*
 * Drives the watched-match notification path end to end: a WatchingWindow or a brenlow-cli run
 * fetches a feed from a LoopbackHttpServer, and the calls that reach the
 * RecordingNotificationService are checked for their count, summary, body and actions. feedWith
 * builds each feed from the fixture's two soccer matches with chosen prices, padded to
 * SmallestFeed. The window tests share one configuration folder, set as XDG_CONFIG_HOME in
 * initTestCase, and each rewrites its settings file first. Each CLI test gets a fresh CliFolder
 * whose config folder reaches the child only through its environment. Every test waits for
 * service.ready() before the first Update runs.
 */
#include "app/table/odds_grid.h"
#include "app_test_support.h"
#include "cli_run.h"
#include "recording_notification_service.h"
#include "tests/support/loopback_http_server.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <string>

// Watched matches told through the desktop's notification service, from the window's Updates and
// from brenlow-cli's, against the recording service on a private session bus.
class WatchNotificationTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void oneNotificationAnUpdate();
    void noNotification_data();
    void noNotification();
    void actionShowsTheMatch_data();
    void actionShowsTheMatch();
    void cliNotifies();
    void cliWithoutServiceKeepsItsResult_data();
    void cliWithoutServiceKeepsItsResult();
    void cliWatchOfNoMatchIsAnError();
    void cliWatchesInTheOrderGiven_data();
    void cliWatchesInTheOrderGiven();
};

namespace {

using test_support::LoopbackHttpServer;

// The one path the server answers; both the window and brenlow-cli are given server.url(FeedPath).
constexpr const char* FeedPath = "/feed";
// The smallest answer an Update takes for a feed.
constexpr qsizetype SmallestFeed = 64128;
// Match keys for --watch and --unwatch, as date|team 1|team 2, matching the fixture's dates and
// names; cliWatchOfNoMatchIsAnError changes one team so that no row matches.
constexpr const char* RedsMatch = "2026-12-13 15:00|Reds|Blues";
constexpr const char* GreensMatch = "2026-12-14 17:30|Greens|Whites";

// The fixture's soccer matches with these odds, as a feed an Update installs.
QByteArray feedWith(const char* reds1, const char* greens2) {
    // reds1 becomes the odds1 line of Reds v Blues and greens2 the odds2 line of Greens v Whites;
    // every other price stays fixed.
    QByteArray feed = QByteArray{"<?xml version=\"1.0\"?>\n<!--13-12-2026 08:00:00 GMT-->\n"
                                 "<Competition id=\"SOC\" sprtyp=\"FB\" compno=\"17\" "
                                 "name=\"League\">\n"
                                 "  <Match id=\"1\">\n      <Name>Reds v Blues</Name>\n"
                                 "      <Date>2026-12-13 15:00</Date>\n    <Bet type=\"SM\">\n"
                                 "      <line name=\"odds1\">"} +
                      reds1 +
                      "</line>\n      <line name=\"oddsdraw\">+250</line>\n"
                      "      <line name=\"odds2\">+130</line>\n    </Bet>\n  </Match>\n"
                      "  <Match id=\"2\">\n      <Name>Greens v Whites</Name>\n"
                      "      <Date>2026-12-14 17:30</Date>\n    <Bet type=\"SM\">\n"
                      "      <line name=\"odds1\">+110</line>\n"
                      "      <line name=\"oddsdraw\">+240</line>\n      <line name=\"odds2\">" +
                      greens2 + "</line>\n    </Bet>\n  </Match>\n</Competition>\n";
    // Padding brings the feed up to SmallestFeed; in window_update_test a feed one byte short gets
    // the wait message instead of being installed.
    while (feed.size() < SmallestFeed)
        feed += "<Filler>odds to come</Filler>\n";
    return feed;
}

// The fixture's own odds, and Reds' first price lengthened.
const QByteArray Unmoved = feedWith("-150", "-120");
// Reds' odds1 goes from -150 to -120, which the body reports as "longer"; GreensShorter moves only
// Greens' odds2 from -120 to -140, and that match is not watched.
const QByteArray RedsLonger = feedWith("-120", "-120");
const QByteArray GreensShorter = feedWith("-150", "-140");

// An empty file leaves notifications at their default, which oneNotificationAnUpdate shows is on;
// only the false case writes an explicit switch.
QByteArray settingsWith(bool notifies) {
    return notifies ? QByteArray{} : QByteArray{"[notifications]\nenabled=false\n"};
}

// mkpath creates the brenlow folder on first use, and Truncate makes a shorter file fully replace
// the settings a previous test wrote.
void writeSettings(const QTemporaryDir& config, const QByteArray& settings) {
    QDir{config.path()}.mkpath(QStringLiteral("brenlow"));
    QFile file{config.filePath(QStringLiteral("brenlow/brenlow.conf"))};
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(settings);
}

// A window on the fixture with Reds v Blues watched, its Updates answered by `server`, while the
// user is in another window.
struct WatchingWindow {
    // Match 1 is Reds v Blues. The other widget is then activated and awaited, because the "the
    // window is the active one" row shows that an active window sends no notification.
    explicit WatchingWindow(LoopbackHttpServer& server) : test{OddsFixture, server.url(FeedPath)} {
        test.window->show();
        test.window->watchMatch(1, true);
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
    }

    // The click returns only after the Update's download, since the GUI thread is blocked in it,
    // so service.calls() can be read right afterwards without waiting.
    void update() {
        QWidget* button = test.control("updateButton");
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }

    TestWindow test;
    // A plain top-level widget whose only job is to take activation away from the main window.
    QWidget other;
};

// A folder holding the fixture as odds.xml, for brenlow-cli with settings of its own.
struct CliFolder {
    // If odds.xml cannot be opened the folder is simply left empty; no check fails here.
    CliFolder() {
        QFile odds{dir.filePath(QStringLiteral("odds.xml"))};
        if (odds.open(QIODevice::WriteOnly))
            odds.write(OddsFixture);
    }

    // Only XDG_CONFIG_HOME is passed, so each run's watches and settings stay in this folder's
    // config and not the user's.
    std::vector<std::pair<QString, QString>> environment() const {
        return {{QStringLiteral("XDG_CONFIG_HOME"), config.path()}};
    }

    QTemporaryDir dir;
    QTemporaryDir config;
};

// One folder for the whole run; every window test rewrites its settings before use.
QTemporaryDir configuration;

} // namespace

void WatchNotificationTest::initTestCase() {
    QVERIFY(configuration.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configuration.path()));
}

// The Update that lengthened Reds' first price sends one notification naming the match, with
// the move in the table's format and an action back to the window; an Update that fails sends
// none, nor does the next one, which moves nothing.
void WatchNotificationTest::oneNotificationAnUpdate() {
    // Empty settings clear any enabled=false that noNotification left in the shared file.
    writeSettings(configuration, {});
    RecordingNotificationService service;
    QVERIFY(service.ready());
    LoopbackHttpServer server;
    server.handle(FeedPath, test_support::answer(200, RedsLonger.toStdString()));
    WatchingWindow window{server};
    window.update();
    QCOMPARE(window.test.output.shown, std::vector<std::string>{});
    const QList<QJsonObject> calls = service.calls();
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls[0]["app_name"].toString(), QStringLiteral("Brenlow"));
    QCOMPARE(calls[0]["summary"].toString(), QStringLiteral("Reds v Blues"));
    // The window shows American prices; cliNotifies passes "decimals" and gets 1.7 → 1.8 for the
    // same move.
    QCOMPARE(calls[0]["body"].toString(), QStringLiteral("Team 1 -150 \u2192 -120, longer"));
    QCOMPARE(calls[0]["actions"].toArray(), (QJsonArray{"default", "Show"}));

    // One that fails, an error page of a feed's size, sends none.
    server.handle(FeedPath, test_support::answer(500, std::string(SmallestFeed, 'e')));
    window.update();
    QCOMPARE(window.test.output.shown, std::vector<std::string>{"error: File not found."});
    QVERIFY(service.settle());
    QCOMPARE(service.calls().size(), 1);

    // The table already holds -120 from the first Update, so the same feed moves nothing and
    // nothing is sent.
    server.handle(FeedPath, test_support::answer(200, RedsLonger.toStdString()));
    window.update();
    QVERIFY(service.settle());
    QCOMPARE(service.calls().size(), 1);
}

void WatchNotificationTest::noNotification_data() {
    QTest::addColumn<QByteArray>("feed");
    QTest::addColumn<bool>("active");
    QTest::addColumn<bool>("notifies");
    // Each row removes one condition needed for a notification: a watched match that moved, an
    // inactive window, or notifications switched on.
    QTest::newRow("only an unwatched match moved") << GreensShorter << false << true;
    QTest::newRow("the window is the active one") << RedsLonger << true << true;
    QTest::newRow("notifications turned off") << RedsLonger << false << false;
}

void WatchNotificationTest::noNotification() {
    QFETCH(QByteArray, feed);
    QFETCH(bool, active);
    QFETCH(bool, notifies);
    writeSettings(configuration, settingsWith(notifies));
    RecordingNotificationService service;
    QVERIFY(service.ready());
    LoopbackHttpServer server;
    server.handle(FeedPath, test_support::answer(200, feed.toStdString()));
    WatchingWindow window{server};
    // Activation is awaited so the window is really active when the Update ends.
    if (active) {
        window.test.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.test.window.get()));
    }
    window.update();
    // settle is called before counting, since no call is expected and an immediate read could miss
    // a late one.
    QVERIFY(service.settle());
    QCOMPARE(service.calls().size(), 0);
    QCOMPARE(window.test.output.shown, std::vector<std::string>{});
}

void WatchNotificationTest::actionShowsTheMatch_data() {
    QTest::addColumn<bool>("otherSport");
    QTest::addColumn<bool>("bothMoved");
    QTest::newRow("after going to another sport") << true << false;
    QTest::newRow("after going to another match") << false << false;
    // Match 2 is also watched and both prices move, so one notification covers both, with the
    // summary "2 watched matches moved".
    QTest::newRow("of two watched matches moved") << true << true;
}

// The notification's action brings the window back on the match it told of, the first where it
// told of more, in its sport, after the user went to another sport or to another match of its own.
void WatchNotificationTest::actionShowsTheMatch() {
    QFETCH(bool, otherSport);
    QFETCH(bool, bothMoved);
    writeSettings(configuration, {});
    RecordingNotificationService service;
    QVERIFY(service.ready());
    LoopbackHttpServer server;
    server.handle(FeedPath,
                  test_support::answer(200, bothMoved ? feedWith("-120", "-140").toStdString()
                                                      : RedsLonger.toStdString()));
    WatchingWindow window{server};
    if (bothMoved)
        window.test.window->watchMatch(2, true);
    window.update();
    QCOMPARE(service.calls().size(), 1);
    QCOMPARE(service.calls()[0]["summary"].toString(),
             bothMoved ? QStringLiteral("2 watched matches moved")
                       : QStringLiteral("Reds v Blues"));
    auto* grid = window.test.control<OddsGrid>("oddsGrid");
    if (otherSport) {
        // Leaving soccer for basketball means the action must switch the sport back as well as
        // select the row.
        window.test.control<QAbstractButton>("basketballButton")->click();
        QCOMPARE(std::string{window.test.window->board().sport().word}, std::string{"basketball"});
    } else {
        // Row 2 is Greens v Whites; the action must move the selection back to row 1.
        grid->selectMatchRow(2);
        QCOMPARE(grid->currentMatchRow(), 2);
    }

    // The id comes from the recorded call, and "default" is the key offered first in its actions
    // array.
    service.invokeAction(static_cast<quint32>(service.calls()[0]["id"].toInteger()),
                         QStringLiteral("default"));
    // The action arrives over the bus after this call returns, so each effect is polled for rather
    // than checked at once.
    QVERIFY(QTest::qWaitFor(
        [&] { return window.test.window->board().sport().word == std::string_view{"soccer"}; }));
    // Row 1 is Reds v Blues, the first of the matches the notification told of when both moved.
    QVERIFY(QTest::qWaitFor([&] { return grid->currentMatchRow() == 1; }));
    QVERIFY(QTest::qWaitForWindowActive(window.test.window.get()));
}

// The timer's run: brenlow-cli watches the match, then its Update tells the desktop, with no
// action, as no window stays to show it; its JSON rows say which match is watched.
void WatchNotificationTest::cliNotifies() {
    RecordingNotificationService service;
    QVERIFY(service.ready());
    const CliFolder folder;
    const QTemporaryDir& dir = folder.dir;
    const std::vector<std::pair<QString, QString>> environment = folder.environment();
    // This first run only stores the watch, in the CliFolder's own folders.
    QVERIFY(
        ranWell(runCli({"--dir", dir.path(), "--watch", RedsMatch, "soccer"}, {}, environment)));

    LoopbackHttpServer server;
    server.handle(FeedPath, test_support::answer(200, RedsLonger.toStdString()));
    const CliResult result =
        runCli({"--dir", dir.path(), "--feed-url", QString::fromStdString(server.url(FeedPath)),
                "--format", "json", "soccer", "decimals", "update"},
               {}, environment);
    QVERIFY(ranWell(result));
    const QList<QJsonObject> calls = service.calls();
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls[0]["summary"].toString(), QStringLiteral("Reds v Blues"));
    QCOMPARE(calls[0]["body"].toString(), QStringLiteral("Team 1 1.7 \u2192 1.8, longer"));
    // An empty actions array: no window remains to bring back.
    QCOMPARE(calls[0]["actions"].toArray(), QJsonArray{});

    const QJsonArray rows = QJsonDocument::fromJson(result.out)["rows"].toArray();
    // Only the watched row carries a "watched" key; the unwatched one has none at all, not false.
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0]["watched"], QJsonValue{true});
    QVERIFY(rows[1]["watched"].isUndefined());
    // No events means the notification went out with no warning.
    QCOMPARE(QJsonDocument::fromJson(result.out)["events"].toArray(), QJsonArray{});

    QVERIFY(
        ranWell(runCli({"--dir", dir.path(), "--unwatch", RedsMatch, "soccer"}, {}, environment)));
    const CliResult after =
        runCli({"--dir", dir.path(), "--format", "json", "soccer"}, {}, environment);
    // After --unwatch the key is gone again rather than set to false.
    QVERIFY(QJsonDocument::fromJson(after.out)["rows"][0]["watched"].isUndefined());
}

void WatchNotificationTest::cliWithoutServiceKeepsItsResult_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("bus");
    // An empty bus keeps the test's private session bus, which has no service running, while the
    // other rows point the child at a socket path that does not exist.
    QTest::newRow("json, a bus without the service") << "json" << QString{};
    QTest::newRow("json, no bus at all") << "json"
                                         << "unix:path=/nonexistent/bus";
    QTest::newRow("text, no bus at all") << "text"
                                         << "unix:path=/nonexistent/bus";
}

// Without a service the Update installs and exits 0 as ever; only JSON's events say, in one
// warning, that the desktop was not told.
void WatchNotificationTest::cliWithoutServiceKeepsItsResult() {
    QFETCH(QString, format);
    QFETCH(QString, bus);
    QVERIFY(waitForNoNotificationService());
    const CliFolder folder;
    const QTemporaryDir& dir = folder.dir;
    std::vector<std::pair<QString, QString>> environment = folder.environment();
    if (!bus.isEmpty())
        environment.emplace_back(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus);
    QVERIFY(
        ranWell(runCli({"--dir", dir.path(), "--watch", RedsMatch, "soccer"}, {}, environment)));

    LoopbackHttpServer server;
    server.handle(FeedPath, test_support::answer(200, RedsLonger.toStdString()));
    const CliResult result =
        runCli({"--dir", dir.path(), "--feed-url", QString::fromStdString(server.url(FeedPath)),
                "--format", format, "soccer", "update"},
               {}, environment);
    QVERIFY(ranWell(result));
    // Nothing goes to stderr either; the missing service shows only as the JSON event.
    QCOMPARE(result.err, QByteArray{});
    if (format == QStringLiteral("json")) {
        const QJsonArray events = QJsonDocument::fromJson(result.out)["events"].toArray();
        QCOMPARE(events.size(), 1);
        QCOMPARE(events[0]["kind"].toString(), QStringLiteral("warning"));
        QVERIFY(events[0]["text"].toString().startsWith(QStringLiteral("Notification not sent: ")));
    } else {
        // "otification" matches both "Notification" and "notification"; -120 proves the new feed
        // was installed and printed.
        QVERIFY(!result.out.contains("otification"));
        QVERIFY(result.out.contains("-120"));
    }
}

void WatchNotificationTest::cliWatchOfNoMatchIsAnError() {
    const CliFolder folder;
    const QTemporaryDir& dir = folder.dir;
    const CliResult result =
        runCli({"--dir", dir.path(), "--watch", "2026-12-13 15:00|Reds|Greys", "soccer"}, {},
               folder.environment());
    // A watch naming no shown match fails with exit code 1, prints its error to stdout and leaves
    // no history.sqlite behind.
    QCOMPARE(result.exitCode, 1);
    QVERIFY(
        result.out.contains("error: The table shows no match Reds v Greys on 2026-12-13 15:00."));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("history.sqlite"))));
}

void WatchNotificationTest::cliWatchesInTheOrderGiven_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("redsWatched");
    QTest::addColumn<bool>("greensWatched");
    QTest::newRow("two watches") << QStringList{"--watch", RedsMatch, "--watch", GreensMatch}
                                 << true << true;
    QTest::newRow("a watch then its unwatch")
        << QStringList{"--watch", RedsMatch, "--unwatch", RedsMatch} << false << false;
    // The last option per match wins: Reds ends watched and Greens unwatched.
    QTest::newRow("unwatches and watches between each other")
        << QStringList{"--watch", GreensMatch, "--unwatch", RedsMatch,
                       "--watch", RedsMatch,   "--unwatch", GreensMatch}
        << true << false;
}

// Each --watch and --unwatch names its own match, and the last one of a match holds.
void WatchNotificationTest::cliWatchesInTheOrderGiven() {
    QFETCH(QStringList, options);
    QFETCH(bool, redsWatched);
    QFETCH(bool, greensWatched);
    const CliFolder folder;
    const CliResult result = runCli(QStringList{"--dir", folder.dir.path(), "--format", "json"} +
                                        options + QStringList{"soccer"},
                                    {}, folder.environment());
    QVERIFY(ranWell(result));
    const QJsonArray rows = QJsonDocument::fromJson(result.out)["rows"].toArray();
    QCOMPARE(rows.size(), 2);
    // toBool() gives false for an absent key, so an unwatched row compares equal to false here.
    QCOMPARE(rows[0]["watched"].toBool(), redsWatched);
    QCOMPARE(rows[1]["watched"].toBool(), greensWatched);
}

QTEST_MAIN(WatchNotificationTest)
#include "watch_notification_test.moc"
