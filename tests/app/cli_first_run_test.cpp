#include "cli_run.h"
#include "feed_generator.h"
#include "tests/support/loopback_http_server.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// brenlow-cli in a folder without odds.xml, as the timer's first run after an install finds it.
class CliFirstRunTest : public QObject {
    Q_OBJECT
private slots:
    void emptyFolder_data();
    void emptyFolder();
    void qtDiagnosticsStayOut();
};

namespace {

constexpr const char* FeedPath = "/xmloddsfeed/tessarineodds.aspx";
const QByteArray FileNotFound = "error: File not found.\n";

} // namespace

void CliFirstRunTest::emptyFolder_data() {
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("installed");

    const QByteArray feed = QByteArray::fromStdString(generateFeed({.targetBytes = 100'000}));
    QTest::newRow("an Update that installs a feed") << QStringList{"update"} << feed << 0 << true;
    QTest::newRow("an Update turned away")
        << QStringList{"update"} << QByteArray("<html>wait</html>") << 1 << false;
    QTest::newRow("a view without an Update") << QStringList{"soccer"} << feed << 1 << false;
}

// The start's "File not found" is always printed; it fails the run unless an Update of the same
// run installed the feed.
void CliFirstRunTest::emptyFolder() {
    QFETCH(QStringList, actions);
    QFETCH(QByteArray, answer);
    QFETCH(int, exitCode);
    QFETCH(bool, installed);

    const QTemporaryDir dir;
    test_support::LoopbackHttpServer server;
    server.handle(FeedPath, test_support::answer(200, answer.toStdString()));
    const CliResult result =
        runCli(QStringList{"--dir", dir.path(), "--feed-url",
                           QString::fromStdString(server.url(FeedPath)), "--format", "tsv"} +
               actions);
    QCOMPARE(result.exitCode, exitCode);
    QVERIFY2(result.err.startsWith(FileNotFound), result.err.constData());
    QCOMPARE(QFile::exists(dir.filePath(QStringLiteral("odds.xml"))), installed);
}

// Under cron or a timer XDG_RUNTIME_DIR is often unset, and Qt says so; the program's own
// errors still come through.
void CliFirstRunTest::qtDiagnosticsStayOut() {
    const QTemporaryDir dir;
    const CliResult result =
        runCli({"--dir", dir.path(), "--format", "tsv", "soccer"}, {}, {{"XDG_RUNTIME_DIR", ""}});
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(!result.err.contains("QStandardPaths"), result.err.constData());
    QCOMPARE(result.err, FileNotFound + FileNotFound);
}

QTEST_GUILESS_MAIN(CliFirstRunTest)
#include "cli_first_run_test.moc"
