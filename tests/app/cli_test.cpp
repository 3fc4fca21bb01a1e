#include "app_test_support.h"
#include "cli_run.h"

#include <QFile>
#include <QTest>

// The built brenlow-cli, run end to end on a small feed.
class CliTest : public QObject {
    Q_OBJECT
private slots:
    void run_data();
    void run();
    void usageErrors_data();
    void usageErrors();
};

namespace {

const QByteArray BetNow = "open: http://www.tessarine.example/sportsbook/cgi-win-2/qxrefer.exe"
                          "?ispref=velmar;redir=/sportsbook/cgi-win-2/qxwww.exe?scrncd=BO;sprtyp=";

// Team names and a stamp that need escaping: a tab, a backslash, bytes 0x01, 0x7F and 0xE9.
const char* const EscapeFixture = "<?xml?>\n"
                                  "<!--&Stamp\x01\\ 12 Dec\tX\x7F-->\n"
                                  "<Competition id=\"SOC\" sprtyp=\"FB\">\n"
                                  "<Match>\n"
                                  "      <Name>Caf\xE9\tA v B\\C</Name>\n"
                                  "</Match>\n"
                                  "</Competition>\n";

} // namespace

void CliTest::run_data() {
    QTest::addColumn<QByteArray>("odds");
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<int>("exitCode");

    const QByteArray soccerRows = "grid: 3 1\n"
                                  "Date\tTeam 1\tStake\tDraw\tStake\tTeam 2\n"
                                  "2026-12-13 15:00\tReds\t-150\t+250\t+130\tBlues\n"
                                  "2026-12-14 17:30\tGreens\t+110\t+240\t-120\tWhites\n";
    const QByteArray stamp = "label: 12-12-2026\\r\\n21:30:05 GMT\n";
    QTest::newRow("start") << QByteArray(OddsFixture) << QStringList{}
                           << "selection: Soccer American\ncodes: SOC FB\n" + stamp + soccerRows
                           << 0;
    QTest::newRow("no odds.xml")
        << QByteArray() << QStringList{}
        << QByteArray("error: File not found.\nselection: Soccer American\ncodes: SOC FB\n"
                      "label: \ngrid: 2 1\n\t\t\t\t\t\n\t\t\t\t\t\n")
        << 1;
    QTest::newRow("links before and after Basketball")
        << QByteArray(OddsFixture)
        << QStringList{"betnow", "basketball", "morebets", "dblclick", "footer", "logon"}
        << BetNow + "FB\n" + BetNow + "BK\n" + BetNow + "BK\n" +
               "open: http://www.brenlow.example\n"
               "open: http://www.tessarine.example/sportsbook/cgi-win-2/qxrefer.exe"
               "?ispref=velmar;redir=/sportsbook/cgi-win-2/qxlogon.exe?sequence=1;\n"
               "selection: Basketball American\ncodes: WNBA BK\n" +
               stamp +
               "grid: 2 1\nDate\tTeam 1\tStake\tDraw\tStake\tTeam 2\n"
               "2026-12-15 20:00\tSuns\t\t\t-170\tMoons\n"
        << 0;
    QTest::newRow("decimals, an error, the new choice stays")
        << QByteArray(OddsFixture) << QStringList{"decimals", "basketball", "golf", "soccer"}
        << "error: '' is not a valid integer value.\nselection: Soccer Decimals\ncodes: SOC FB\n" +
               stamp +
               "grid: 3 1\n"
               "Date\tTeam 1\tStake\tDraw\tStake\tTeam 2\n"
               "2026-12-13 15:00\tReds\t1.7\t3.5\t2.3\tBlues\n"
               "2026-12-14 17:30\tGreens\t2.1\t3.4\t1.8\tWhites\n"
        << 1;
    QTest::newRow("escaping") << QByteArray(EscapeFixture) << QStringList{}
                              << QByteArray("selection: Soccer American\ncodes: SOC FB\n"
                                            "label: &Stamp\\x01\\\\ 1\\r\\n Dec\\tX\\x7f\n"
                                            "grid: 2 1\n"
                                            "Date\tTeam 1\tStake\tDraw\tStake\tTeam 2\n"
                                            "\tCaf\\xe9\\tA\t\t\t\tB\\\\C\n")
                              << 0;
}

void CliTest::run() {
    QFETCH(QByteArray, odds);
    QFETCH(QStringList, actions);
    QFETCH(QByteArray, expected);
    QFETCH(int, exitCode);
    const QTemporaryDir dir;
    if (!odds.isEmpty()) {
        QFile file{dir.filePath(QStringLiteral("odds.xml"))};
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(odds);
    }
    const CliResult result = runCli(QStringList{"--dir", dir.path()} + actions);
    // 1 after any error box; the exit status tells a script that the run failed.
    QCOMPARE(result.exitCode, exitCode);
    QCOMPARE(result.out, expected);

    // A relative folder with a trailing separator reads the same file.
    const CliResult relative = runCli(QStringList{"--dir", "./"} + actions, dir.path());
    QCOMPARE(relative.out, expected);
}

void CliTest::usageErrors_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("unknown action") << QStringList{"soccer", "cricket"};
    QTest::newRow("unknown option") << QStringList{"--verbose"};
    QTest::newRow("--dir without its value") << QStringList{"soccer", "--dir"};
    QTest::newRow("--feed-url without its value") << QStringList{"--feed-url"};
    QTest::newRow("Qt's own option") << QStringList{"-platform", "xcb"};
}

void CliTest::usageErrors() {
    QFETCH(QStringList, arguments);
    const CliResult result = runCli(arguments);
    QCOMPARE(result.exitCode, 2);
    QCOMPARE(result.out, QByteArray());
    QVERIFY(result.err.contains("usage: brenlow-cli"));
    QVERIFY(result.err.contains("exit status"));
}

QTEST_MAIN(CliTest)
#include "cli_test.moc"
