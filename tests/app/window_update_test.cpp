#include "app_test_support.h"
#include "cli_run.h"
#include "odds/string_grid.h"
#include "platform/qt/desktop_output.h"
#include "tests/support/loopback_http_server.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <functional>
#include <future>
#include <mutex>
#include <qpa/qwindowsysteminterface.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <utility>
#include <vector>

// Update end to end: brenlow-cli against a loopback feed server, and the "Updating...." panel
// in the window.
class WindowUpdateTest : public QObject {
    Q_OBJECT
private slots:
    void cliUpdate_data();
    void cliUpdate();
    void panelShownWhileDownloading();
    void inputWaitsForDownload_data();
    void inputWaitsForDownload();
    void closeBeforeDownload();
    void closeDuringDownload();
    void closeDuringWaitMessage();
    void startedBrowserHoldsNothingOfTheUpdate();
    void terminationSignalDuringDownload_data();
    void terminationSignalDuringDownload();
};

namespace {

using test_support::HttpConnection;
using test_support::HttpRequest;
using test_support::LoopbackHttpServer;

constexpr const char* FeedPath = "/xmloddsfeed/tessarineodds.aspx";
constexpr qsizetype SmallestFeed = 64128;

// A feed with a new stamp and one new Soccer match, padded to the smallest size installed.
QByteArray newFeed() {
    QByteArray feed = "<?xml version=\"1.0\"?>\r\n"
                      "<!--13-12-2026 08:00:00 GMT-->\r\n"
                      "<Competition id=\"SOC\" sprtyp=\"FB\" compno=\"17\" name=\"League\">\r\n"
                      "  <Match id=\"9\">\r\n"
                      "      <Name>Ambers v Greys</Name>\r\n"
                      "      <Date>2026-12-20 14:00</Date>\r\n"
                      "    <Bet type=\"SM\">\r\n"
                      "      <line name=\"odds1\">+105</line>\r\n"
                      "      <line name=\"oddsdraw\">+220</line>\r\n"
                      "      <line name=\"odds2\">-115</line>\r\n"
                      "    </Bet>\r\n"
                      "  </Match>\r\n"
                      "</Competition>\r\n";
    while (feed.size() < SmallestFeed)
        feed += "<Filler>odds to come</Filler>\r\n";
    return feed;
}

const QByteArray OldState = "selection: Soccer American\ncodes: SOC FB\n"
                            "label: 12-12-2026\\r\\n21:30:05 GMT\n"
                            "grid: 3 1\n"
                            "Date\tTeam 1\tStake\tDraw\tStake\tTeam 2\n"
                            "2026-12-13 15:00\tReds\t-150\t+250\t+130\tBlues\n"
                            "2026-12-14 17:30\tGreens\t+110\t+240\t-120\tWhites\n";

const QByteArray NewState = "selection: Soccer American\ncodes: SOC FB\n"
                            "label: 13-12-2026\\r\\n08:00:00 GMT\n"
                            "grid: 2 1\n"
                            "Date\tTeam 1\tStake\tDraw\tStake\tTeam 2\n"
                            "2026-12-20 14:00\tAmbers\t+105\t+220\t-115\tGreys\n";

QByteArray readOdds(const QTemporaryDir& dir) {
    QFile file{dir.filePath(QStringLiteral("odds.xml"))};
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray{"(no odds.xml)"};
}

// Records, in order, when the panel shows, first paints and hides.
class PanelWatcher : public QObject {
public:
    explicit PanelWatcher(std::function<void(std::string)> record) : m_record{std::move(record)} {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show)
            m_record("panel shown");
        else if (event->type() == QEvent::Paint && !m_painted)
            m_record("panel painted");
        else if (event->type() == QEvent::Hide)
            m_record("panel hidden");
        m_painted = m_painted || event->type() == QEvent::Paint;
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(std::string)> m_record;
    bool m_painted{};
};

} // namespace

void WindowUpdateTest::cliUpdate_data() {
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<QByteArray>("odds");
    QTest::addColumn<int>("exitCode");

    const QByteArray feed = newFeed();
    const QByteArray wait = "message: Please wait at least 2 min between updates\n";
    const QByteArray notFound = "error: File not found.\n";
    const QByteArray old{OddsFixture};
    QTest::newRow("a feed of the smallest size installed")
        << true << 200 << feed << NewState << feed << 0;
    QTest::newRow("a short answer")
        << true << 200 << QByteArray("<html>busy</html>") << wait + OldState << old << 0;
    QTest::newRow("one byte short")
        << true << 200 << feed.left(SmallestFeed - 1) << wait + OldState << old << 0;
    QTest::newRow("an error page")
        << true << 404 << QByteArray("Not Found") << wait + OldState << old << 0;
    QTest::newRow("an error page of a feed's size")
        << true << 500 << QByteArray(SmallestFeed, 'e') << notFound + OldState << old << 1;
    QTest::newRow("an unreachable server")
        << false << 0 << QByteArray() << notFound + OldState << old << 1;
}

void WindowUpdateTest::cliUpdate() {
    QFETCH(bool, reachable);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, expected);
    QFETCH(QByteArray, odds);
    QFETCH(int, exitCode);

    const QTemporaryDir dir;
    QFile file{dir.filePath(QStringLiteral("odds.xml"))};
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(OddsFixture);
    file.close();

    LoopbackHttpServer server;
    server.handle(FeedPath, test_support::answer(status, body.toStdString()));
    const std::string url = reachable ? server.url(FeedPath) : test_support::refusedUrl(FeedPath);

    const CliResult result =
        runCli({"--dir", dir.path(), "--feed-url", QString::fromStdString(url), "update"});
    QCOMPARE(result.exitCode, exitCode);
    QCOMPARE(result.out, expected);
    QCOMPARE(readOdds(dir), odds);
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("temp"))));
}

// The server notes the download among the panel's events: the GUI thread is blocked in the
// download while it answers, so the order is fixed.
void WindowUpdateTest::panelShownWhileDownloading() {
    std::mutex mutex;
    std::vector<std::string> events;
    const auto record = [&](std::string event) {
        const std::lock_guard lock{mutex};
        events.push_back(std::move(event));
    };
    const std::string feed = newFeed().toStdString();
    LoopbackHttpServer server;
    server.handle(FeedPath, [&](const HttpRequest&, HttpConnection& connection) {
        record("download");
        connection.send(test_support::httpResponse(200, feed));
    });

    TestWindow window{OddsFixture, server.url(FeedPath)};
    window.window->show();
    QWidget* panel = window.control("updatingPanel");
    PanelWatcher watcher{record};
    panel->installEventFilter(&watcher);
    QWidget* update = window.control("updateButton");
    QTest::mouseClick(update, Qt::LeftButton, {}, update->rect().center());

    const std::lock_guard lock{mutex};
    const std::vector<std::string> expected{"panel shown", "panel painted", "download",
                                            "panel hidden"};
    QCOMPARE(events, expected);
    QVERIFY(!panel->isVisible());
    QCOMPARE(window.output.shown, std::vector<std::string>{});
    QCOMPARE(std::string{window.window->board().stampCaption()},
             std::string{"13-12-2026\r\n08:00:00 GMT"});
    QCOMPARE(window.window->board().grid().rowCount(), 2);
}

namespace {

// Queues a click as the window system delivers it, to run when the program next handles user
// input.
void queueClick(QWidget* control) {
    QWindow* window = control->window()->windowHandle();
    const QPointF local = control->mapTo(control->window(), control->rect().center());
    const QPointF global = control->mapToGlobal(control->rect().center());
    using Async = QWindowSystemInterface::AsynchronousDelivery;
    QWindowSystemInterface::handleMouseEvent<Async>(window, local, global, Qt::LeftButton,
                                                    Qt::LeftButton, QEvent::MouseButtonPress);
    QWindowSystemInterface::handleMouseEvent<Async>(window, local, global, Qt::NoButton,
                                                    Qt::LeftButton, QEvent::MouseButtonRelease);
}

// A key pressed and released in the window, as the desktop delivers it to the focus.
void queueKey(QWidget* control, int key) {
    QWindow* window = control->window()->windowHandle();
    using Async = QWindowSystemInterface::AsynchronousDelivery;
    QWindowSystemInterface::handleKeyEvent<Async>(window, QEvent::KeyPress, key, Qt::NoModifier);
    QWindowSystemInterface::handleKeyEvent<Async>(window, QEvent::KeyRelease, key, Qt::NoModifier);
}

// Notes each key press that reaches the watched control.
class KeyWatcher : public QObject {
public:
    explicit KeyWatcher(std::function<void()> pressed) : m_pressed{std::move(pressed)} {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress)
            m_pressed();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_pressed;
};

// Notes each paint of the panel from the moment it is asked to repaint.
class RepaintWatcher : public QObject {
public:
    explicit RepaintWatcher(std::function<void()> painted) : m_painted{std::move(painted)} {}
    void expectPaint() { m_expected = true; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && std::exchange(m_expected, false))
            m_painted();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_painted;
    bool m_expected{};
};

} // namespace

// While the server holds the answer back, the window repaints the panel, and a click on Golf
// waits: it runs once the Update has rebuilt the table.
void WindowUpdateTest::inputWaitsForDownload_data() {
    QTest::addColumn<bool>("key");
    QTest::newRow("click_on_a_sport") << false;
    QTest::newRow("key_in_the_table") << true;
}

void WindowUpdateTest::inputWaitsForDownload() {
    QFETCH(bool, key);
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> events;
    const auto record = [&](std::string event) {
        const std::lock_guard lock{mutex};
        events.push_back(std::move(event));
        changed.notify_all();
    };
    const std::string feed = newFeed().toStdString();
    LoopbackHttpServer server;
    TestWindow window{OddsFixture, server.url(FeedPath)};
    window.window->show();
    QWidget* panel = window.control("updatingPanel");
    auto* golf = window.control<QToolButton>("golfButton");
    RepaintWatcher watcher{[&] { record("panel repainted"); }};
    panel->installEventFilter(&watcher);
    connect(golf, &QAbstractButton::clicked, [&] { record("input handled"); });
    QWidget* table = window.control("oddsGrid");
    KeyWatcher keys{[&] { record("input handled"); }};
    table->installEventFilter(&keys);
    server.handle(FeedPath, [&](const HttpRequest&, HttpConnection& connection) {
        record("download started");
        QMetaObject::invokeMethod(panel, [&] {
            if (key)
                queueKey(table, Qt::Key_Down);
            else
                queueClick(golf);
            watcher.expectPaint();
            panel->update();
        });
        // Bounded so that a window which handles nothing during the download fails the test
        // instead of hanging it.
        std::unique_lock lock{mutex};
        changed.wait_for(lock, std::chrono::seconds{10},
                         [&] { return events.back() == "panel repainted"; });
        lock.unlock();
        connection.send(test_support::httpResponse(200, feed));
    });

    QWidget* update = window.control("updateButton");
    QTest::mouseClick(update, Qt::LeftButton, {}, update->rect().center());
    record("update ended");
    QCoreApplication::processEvents();

    const std::lock_guard lock{mutex};
    const std::vector<std::string> expected{"download started", "panel repainted", "update ended",
                                            "input handled"};
    QCOMPARE(events, expected);
    QCOMPARE(std::string{window.window->board().stampCaption()},
             std::string{"13-12-2026\r\n08:00:00 GMT"});
}

// A close that waits among the events before the download ends the Update there: nothing is
// requested, the window is closed and still answers.
void WindowUpdateTest::closeBeforeDownload() {
    LoopbackHttpServer server;
    server.handle(FeedPath, test_support::answer(200, newFeed().toStdString()));
    TestWindow window{OddsFixture, server.url(FeedPath)};
    window.window->show();
    QMetaObject::invokeMethod(window.window.get(), "close", Qt::QueuedConnection);
    QWidget* update = window.control("updateButton");
    QTest::mouseClick(update, Qt::LeftButton, {}, update->rect().center());

    QVERIFY(server.requests().empty());
    QVERIFY(!window.window->isVisible());
    QVERIFY(!window.control("updatingPanel")->isVisible());
    QCOMPARE(window.output.shown, std::vector<std::string>{});
    QCOMPARE(std::string{window.window->board().stampCaption()},
             std::string{"12-12-2026\r\n21:30:05 GMT"});
    QTest::mouseClick(window.control("golfButton"), Qt::LeftButton);
    QCOMPARE(window.window->board().grid().rowCount(), 1);
}

namespace {

// Answers the feed's request with its headers and then nothing, until the client goes; tells
// when the request has arrived.
void holdTheAnswer(LoopbackHttpServer& server, std::promise<void>& requested) {
    server.handle(FeedPath, [&](const HttpRequest&, HttpConnection& connection) {
        connection.send("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\nsome");
        requested.set_value();
        connection.holdUntilClientCloses();
    });
}

QStringList filesIn(const QTemporaryDir& dir) {
    return QDir{dir.path()}.entryList(QDir::Files | QDir::System | QDir::Hidden);
}

// Notes the feed folder's files when the watched window hides.
class FilesAtHide : public QObject {
public:
    explicit FilesAtHide(const QTemporaryDir& dir) : m_dir{dir} {}

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Hide)
            files = filesIn(m_dir);
        return false;
    }

    QStringList files;

private:
    const QTemporaryDir& m_dir;
};

} // namespace

// The window manager's close during a download that the server holds: the transfer ends, the
// window closes within a second, with no box and nothing left but the old odds.xml. It stays
// until then, so that a program started again at once finds the folder free.
void WindowUpdateTest::closeDuringDownload() {
    LoopbackHttpServer server;
    std::promise<void> requested;
    holdTheAnswer(server, requested);
    TestWindow window{OddsFixture, server.url(FeedPath)};
    window.window->show();
    FilesAtHide atHide{window.dir};
    window.window->installEventFilter(&atHide);
    const QByteArray oddsBefore = readOdds(window.dir);
    std::chrono::steady_clock::time_point closed;
    std::thread closer{[&] {
        requested.get_future().wait();
        QMetaObject::invokeMethod(window.window.get(), [&] {
            closed = std::chrono::steady_clock::now();
            QWindowSystemInterface::handleCloseEvent(window.window->windowHandle());
        });
    }};

    QWidget* update = window.control("updateButton");
    QTest::mouseClick(update, Qt::LeftButton, {}, update->rect().center());
    const auto ended = std::chrono::steady_clock::now();
    closer.join();

    QVERIFY(ended - closed < std::chrono::seconds{1});
    QVERIFY(!window.window->isVisible());
    QCOMPARE(atHide.files, QStringList{QStringLiteral("odds.xml")});
    QCOMPARE(window.output.shown, std::vector<std::string>{});
    QCOMPARE(readOdds(window.dir), oddsBefore);
    QCOMPARE(filesIn(window.dir), QStringList{QStringLiteral("odds.xml")});
}

// A close while the wait message shows takes the message away at once, and the window closes
// once the Update has ended. The window shows its boxes as on the desktop here.
void WindowUpdateTest::closeDuringWaitMessage() {
    LoopbackHttpServer server;
    server.handle(FeedPath, test_support::answer(200, "too soon"));
    const TestWindow folder{OddsFixture, server.url(FeedPath)};
    DesktopOutput desktop;
    MainWindow window{desktop, folder.feed(server.url(FeedPath))};
    window.show();
    int messages = 0;
    bool messageStayed = false;
    QTimer poll;
    connect(&poll, &QTimer::timeout, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box)
            return;
        ++messages;
        window.close();
        if (QApplication::activeModalWidget() == box) {
            messageStayed = true;
            box->close();
        }
    });
    poll.start(10);

    auto* update = window.findChild<QWidget*>(QStringLiteral("updateButton"));
    QTest::mouseClick(update, Qt::LeftButton, {}, update->rect().center());

    QCOMPARE(messages, 1);
    QVERIFY(!messageStayed);
    QVERIFY(!window.isVisible());
}

// A browser started while an Update holds its folder locked and its download open must hold
// neither, or a later Update would find the folder locked for as long as the browser runs.
void WindowUpdateTest::startedBrowserHoldsNothingOfTheUpdate() {
    LoopbackHttpServer server;
    std::promise<void> requested;
    holdTheAnswer(server, requested);
    TestWindow window{OddsFixture, server.url(FeedPath)};
    window.window->show();
    const std::string folder = QDir{window.dir.path()}.canonicalPath().toStdString();
    std::vector<std::string> browser;
    std::thread starter{[&] {
        requested.get_future().wait();
        browser = descriptorsOfStartedBrowser();
        QMetaObject::invokeMethod(window.window.get(), [&] {
            QWindowSystemInterface::handleCloseEvent(window.window->windowHandle());
        });
    }};

    QWidget* update = window.control("updateButton");
    QTest::mouseClick(update, Qt::LeftButton, {}, update->rect().center());
    starter.join();

    QVERIFY(!browser.empty());
    for (const std::string& path : browser)
        QVERIFY2(!path.starts_with(folder), path.c_str());
}

void WindowUpdateTest::terminationSignalDuringDownload_data() {
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<bool>("partStored");
    const std::pair<const char*, int> endings[] = {
        {"terminate", SIGTERM}, {"interrupt", SIGINT}, {"hang_up", SIGHUP}};
    for (const auto& [name, number] : endings) {
        QTest::newRow(name) << number << false;
        QTest::addRow("%s_with_part_of_the_body_stored", name) << number << true;
    }
}

// A logout's signal during a held download: brenlow-cli cleans up and then ends as the signal
// would have ended it.
void WindowUpdateTest::terminationSignalDuringDownload() {
    QFETCH(int, signalNumber);
    QFETCH(bool, partStored);
    LoopbackHttpServer server;
    std::promise<void> requested;
    holdTheAnswer(server, requested);
    QTemporaryDir dir;
    QFile odds{dir.filePath(QStringLiteral("odds.xml"))};
    QVERIFY(odds.open(QIODevice::WriteOnly));
    odds.write(OddsFixture);
    odds.close();
    const std::string url = server.url(FeedPath);
    const std::string folder = dir.path().toStdString();
    const char* arguments[] = {BRENLOW_CLI, "--dir",  folder.c_str(), "--feed-url",
                               url.c_str(), "update", nullptr};
    pid_t child = 0;
    QCOMPARE(::posix_spawn(&child, BRENLOW_CLI, nullptr, nullptr,
                           const_cast<char* const*>(arguments), environ),
             0);
    requested.get_future().wait();
    // Once the download has a file, only an Update that stops before it ends leaves none.
    if (partStored)
        QTRY_VERIFY(QFile::exists(dir.filePath(QStringLiteral("temp"))));
    const auto signalled = std::chrono::steady_clock::now();
    ::kill(child, signalNumber);
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);

    QVERIFY(std::chrono::steady_clock::now() - signalled < std::chrono::seconds{2});
    QVERIFY(WIFSIGNALED(status));
    QCOMPARE(WTERMSIG(status), signalNumber);
    QCOMPARE(readOdds(dir), QByteArray{OddsFixture});
    QCOMPARE(filesIn(dir), QStringList{QStringLiteral("odds.xml")});
}

QTEST_MAIN(WindowUpdateTest)
#include "window_update_test.moc"
