/*
 * Runs the built brenlow-cli and brenlow programs as child processes on a small feed written as
 * odds.xml in a temporary folder, and checks their exit status, standard output and standard error
 * byte for byte. Each data function builds rows of arguments, environment changes and expected
 * output, and its test writes the feed, runs the program through runCli or runWithoutDisplay and
 * compares. IdleListener supplies a local port that never answers, so a test can prove that no
 * connection was even tried. LoopbackHttpServer records the requests it got, so a test can check
 * the path a download asked for.
 */
#include "app_test_support.h"
#include "cli_run.h"
#include "tests/support/loopback_http_server.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>
#include <cstring>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

// The built brenlow-cli, run end to end on a small feed.
class CliTest : public QObject {
    Q_OBJECT
private slots:
    void run_data();
    void run();
    void usageErrors_data();
    void usageErrors();
    void otherFeedSchemes_data();
    void otherFeedSchemes();
    void commandLines_data();
    void commandLines();
    void argumentsKeptByteForByte_data();
    void argumentsKeptByteForByte();
    void programsShareOneFolder();
    void settingsFileNotRegular_data();
    void settingsFileNotRegular();
};

namespace {

using test_support::LoopbackHttpServer;

// Every betting link starts with this text and ends with the sport's code after sprtyp=; the run
// rows append FB or BK to it.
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

// A listener on 127.0.0.1 that accepts nothing itself, so a connection made to it stays pending.
class IdleListener {
public:
    // Non-blocking, so that accept in connected() returns at once instead of waiting;
    // close-on-exec, so that the programs started by a test do not inherit the listening socket.
    IdleListener() : m_socket{::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)} {
        sockaddr_in address{};
        // The zeroed address leaves sin_port at 0, so bind takes any free port, and getsockname
        // then reads the chosen one back into the same structure.
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        auto* generic = reinterpret_cast<sockaddr*>(&address);
        // If any of the three calls fails, m_port stays 0, which otherFeedSchemes rejects before
        // it uses the port.
        if (::bind(m_socket, generic, length) == 0 && ::listen(m_socket, 4) == 0 &&
            ::getsockname(m_socket, generic, &length) == 0)
            m_port = ntohs(address.sin_port);
    }
    // Closing the socket also drops any connection still waiting in its queue.
    ~IdleListener() { ::close(m_socket); }
    IdleListener(const IdleListener&) = delete;
    IdleListener& operator=(const IdleListener&) = delete;

    int port() const { return m_port; }
    // The handshake is done by the kernel even though nothing accepts, so a client's attempt waits
    // in the backlog; on the non-blocking socket accept returns -1 at once when the queue is
    // empty. Each call takes off at most one waiting connection.
    bool connected() const {
        const int connection = ::accept(m_socket, nullptr, nullptr);
        if (connection >= 0)
            ::close(connection);
        return connection >= 0;
    }

private:
    // Holds -1 when socket() failed; the later calls then fail too and the port stays 0.
    int m_socket;
    int m_port{};
};

} // namespace

// Each row gives the bytes of odds.xml (empty means no file is written), the action words, the
// exact standard output and the exit status.
void CliTest::run_data() {
    QTest::addColumn<QByteArray>("odds");
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<int>("exitCode");

    // "grid: 3 1" goes with a header row and two match rows; the rows with no matches further down
    // print "grid: 2 1".
    const QByteArray soccerRows = "grid: 3 1\n"
                                  "Date\tTeam 1\tStake\tDraw\tStake\tTeam 2\n"
                                  "2026-12-13 15:00\tReds\t-150\t+250\t+130\tBlues\n"
                                  "2026-12-14 17:30\tGreens\t+110\t+240\t-120\tWhites\n";
    // The label repeats the feed's comment stamp, with its line break shown as the escaped text
    // \r\n.
    const QByteArray stamp = "label: 12-12-2026\\r\\n21:30:05 GMT\n";
    QTest::newRow("start") << QByteArray(OddsFixture) << QStringList{}
                           << "selection: Soccer American\ncodes: SOC FB\n" + stamp + soccerRows
                           << 0;
    // With no odds.xml the error comes first, and the table is still printed, with an empty label
    // and two rows of empty cells; the status is then 1.
    QTest::newRow("no odds.xml")
        << QByteArray() << QStringList{}
        << QByteArray("error: File not found.\nselection: Soccer American\ncodes: SOC FB\n"
                      "label: \ngrid: 2 1\n\t\t\t\t\t\n\t\t\t\t\t\n")
        << 1;
    // The three betting links take the sport chosen at that moment: FB before basketball, BK after
    // it.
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
    // Decimal prices come from the American ones: -150 gives 1 + 100/150 = 1.67, shown as 1.7;
    // +250 gives 3.5; -120 gives 1.83, shown as 1.8. One action fails, yet later actions still
    // run, so the run ends on Soccer in decimals with status 1.
    QTest::newRow("decimals, an error, the new choice stays")
        << QByteArray(OddsFixture) << QStringList{"decimals", "basketball", "golf", "soccer"}
        << "error: '' is not a valid integer value.\nselection: Soccer Decimals\ncodes: SOC FB\n" +
               stamp +
               "grid: 3 1\n"
               "Date\tTeam 1\tStake\tDraw\tStake\tTeam 2\n"
               "2026-12-13 15:00\tReds\t1.7\t3.5\t2.3\tBlues\n"
               "2026-12-14 17:30\tGreens\t2.1\t3.4\t1.8\tWhites\n"
        << 1;
    // The name splits at " v " into Caf\xe9\tA and B\\C; the tab and the backslash are escaped,
    // and 0x01, 0x7F and 0xE9 are written as lowercase \x escapes. There is no Date element, so
    // the date cell is empty.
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
    // An empty fixture leaves the folder without odds.xml, for the "File not found." row.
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

namespace {

// The fixture's feed as odds.xml in `dir`.
void writeOddsFixture(const QTemporaryDir& dir) {
    QFile odds{dir.filePath(QStringLiteral("odds.xml"))};
    QVERIFY(odds.open(QIODevice::WriteOnly));
    // The write must report every byte of the fixture, or the helper fails.
    QCOMPARE(odds.write(OddsFixture), qint64(std::strlen(OddsFixture)));
}

// The action words in the usage text fill each line to at most 72 columns after their indent,
// and a line breaks only where the next word would not have fitted.
void expectActionsWrapped(const QByteArray& usage) {
    // Continuation lines are taken to have the same nine-column indent as "actions: ".
    constexpr qsizetype Width = 72;
    constexpr qsizetype Indent = 9; // "actions: "
    const qsizetype start = usage.indexOf("actions: ");
    // The checked block ends just before the line that starts with "exit status".
    const qsizetype end = usage.indexOf("\nexit status");
    QVERIFY(start >= 0 && end > start);
    const QList<QByteArray> lines = usage.mid(start, end - start).split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray words = lines[i].mid(Indent);
        QVERIFY2(words.size() <= Width, words.constData());
        if (i + 1 < lines.size()) {
            const QByteArray next = lines[i + 1].mid(Indent).split(' ').first();
            // Each line but the last must be full: at 68 characters with a next word of 3, 68 + 1
            // + 3 = 72 fits, so breaking there fails; at 70, 70 + 1 + 3 = 74 passes.
            QVERIFY2(words.size() + 1 + next.size() > Width, words.constData());
        }
    }
}

} // namespace

void CliTest::usageErrors_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("unknown action") << QStringList{"soccer", "cricket"};
    QTest::newRow("empty action") << QStringList{"soccer", ""};
    QTest::newRow("unknown option") << QStringList{"--verbose"};
    QTest::newRow("--dir without its value") << QStringList{"soccer", "--dir"};
    QTest::newRow("--feed-url without its value") << QStringList{"--feed-url"};
    // A Qt option such as -platform is refused like any other unknown option instead of reaching
    // Qt.
    QTest::newRow("Qt's own option") << QStringList{"-platform", "xcb"};
    QTest::newRow("unknown format") << QStringList{"--format", "yaml", "soccer"};
    QTest::newRow("--format without its value") << QStringList{"soccer", "--format"};
}

// Every usage error ends with status 2, prints nothing on standard output and prints the whole
// usage, with its wrapped action list, on standard error.
void CliTest::usageErrors() {
    QFETCH(QStringList, arguments);
    const CliResult result = runCli(arguments);
    QCOMPARE(result.exitCode, 2);
    QCOMPARE(result.out, QByteArray());
    QVERIFY(result.err.contains("usage: brenlow-cli"));
    QVERIFY(result.err.contains("exit status"));
    expectActionsWrapped(result.err);
}

// Both programs refuse a feed address of another scheme before anything is fetched.
void CliTest::otherFeedSchemes_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("brenlow-cli, ftp")
        << QStringLiteral(BRENLOW_CLI)
        << QStringList{"--feed-url", "ftp://127.0.0.1:%1/feed", "update"};
    QTest::newRow("brenlow-cli, no scheme")
        << QStringLiteral(BRENLOW_CLI) << QStringList{"--feed-url", "127.0.0.1:%1/feed", "update"};
    QTest::newRow("brenlow, gopher") << QStringLiteral(BRENLOW_WINDOW)
                                     << QStringList{"--feed-url", "gopher://127.0.0.1:%1/feed"};
    // A scheme without its two slashes is no http or https address.
    QTest::newRow("brenlow-cli, https without its slashes")
        << QStringLiteral(BRENLOW_CLI)
        << QStringList{"--feed-url", "https:127.0.0.1:%1/feed", "update"};
    QTest::newRow("brenlow, http without its slashes")
        << QStringLiteral(BRENLOW_WINDOW) << QStringList{"--feed-url", "http:127.0.0.1:%1/feed"};
}

// Each %1 in the row's address is replaced by the idle port, so a program that did try to fetch
// would reach the listener.
void CliTest::otherFeedSchemes() {
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    const IdleListener listener;
    QVERIFY(listener.port() != 0);
    const QTemporaryDir dir;
    writeOddsFixture(dir);
    for (QString& argument : arguments)
        argument.replace(QStringLiteral("%1"), QString::number(listener.port()));

    QProcess process;
    process.setWorkingDirectory(dir.path());
    process.start(program, arguments);
    // The window would otherwise stay open.
    if (!process.waitForFinished(10000))
        process.kill();
    process.waitForFinished();

    // A killed process ends with a crash exit, so NormalExit shows the program ended by itself.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 2);
    QVERIFY(process.readAllStandardError().contains(
        "--feed-url must be an http:// or https:// address\n"));
    // No connection waits in the listener's queue, so the address was refused before any fetch.
    QVERIFY(!listener.connected());
}

namespace {

// Runs `program` in `dir` with the environment less DISPLAY and WAYLAND_DISPLAY, changed by
// `environment` ("NAME=VALUE" sets, "NAME" alone removes); a program that opened its window
// instead of ending is killed after ten seconds and reported as a crash.
CliResult runWithoutDisplay(const QString& program, const QStringList& arguments,
                            const QStringList& environment, const QString& dir) {
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    variables.remove(QStringLiteral("DISPLAY"));
    variables.remove(QStringLiteral("WAYLAND_DISPLAY"));
    variables.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    for (const QString& change : environment) {
        // A change with "=" sets the variable, even to an empty value as "QT_QPA_PLATFORM=" does;
        // a bare name removes it.
        const qsizetype equals = change.indexOf(u'=');
        if (equals < 0)
            variables.remove(change);
        else
            variables.insert(change.left(equals), change.mid(equals + 1));
    }
    QProcess process;
    process.setProcessEnvironment(variables);
    process.setWorkingDirectory(dir);
    process.start(program, arguments);
    if (!process.waitForFinished(10000))
        process.kill();
    process.waitForFinished();
    // A killed or crashed program gives -1, which matches no row's expected status.
    const int exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return {exitCode, process.readAllStandardOutput(), process.readAllStandardError()};
}

} // namespace

// Both programs' command lines on a terminal without a display: help and version on standard
// output with status 0, every usage error with the usage on standard error and status 2, and
// brenlow-cli on the offscreen platform whatever the environment names.
void CliTest::commandLines_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("out"); // the start of standard output
    QTest::addColumn<QByteArray>("err"); // the start of standard error

    const QString window = QStringLiteral(BRENLOW_WINDOW);
    const QString cli = QStringLiteral(BRENLOW_CLI);
    // Removing QT_QPA_PLATFORM keeps a platform inherited from the shell that runs the tests from
    // deciding the outcome.
    const QStringList noPlatform{"QT_QPA_PLATFORM"};
    const QByteArray windowUsage = "usage: brenlow [--feed-url URL]\n";
    const QByteArray tsvRows = "Date\tTeam 1\tStake\tDraw\tStake\tTeam 2\n"
                               "2026-12-15 20:00\tSuns\t\t\t-170\tMoons\n";

    // Help and version go to standard output with status 0; only the start of each stream is
    // compared.
    QTest::newRow("brenlow --help") << window << QStringList{"--help"} << noPlatform << 0
                                    << windowUsage + "Shows a sportsbook's current odds.\n"
                                    << QByteArray();
    QTest::newRow("brenlow --version")
        << window << QStringList{"--version"} << noPlatform << 0
        << QByteArray("Brenlow " BRENLOW_VERSION "\n") << QByteArray();
    QTest::newRow("brenlow -v, on an inherited platform")
        << window << QStringList{"-v"} << QStringList{"QT_QPA_PLATFORM=xcb"} << 0
        << QByteArray("Brenlow " BRENLOW_VERSION "\n") << QByteArray();
    QTest::newRow("brenlow-cli --help")
        << cli << QStringList{"--help"} << noPlatform << 0
        << QByteArray("usage: brenlow-cli [--dir DIR]") << QByteArray();
    QTest::newRow("brenlow-cli --version")
        << cli << QStringList{"--version"} << noPlatform << 0
        << QByteArray("brenlow-cli " BRENLOW_VERSION "\n") << QByteArray();
    // Usage errors of the window program start with "brenlow: " and the reason, then its one-line
    // usage, all on standard error.
    QTest::newRow("brenlow, a stray word")
        << window << QStringList{"foo"} << noPlatform << 2 << QByteArray()
        << "brenlow: unexpected argument foo\n" + windowUsage;
    QTest::newRow("brenlow, a stray word after the address")
        << window << QStringList{"--feed-url", "http://127.0.0.1:1/feed", "foo"} << noPlatform << 2
        << QByteArray() << "brenlow: unexpected argument foo\n" + windowUsage;
    QTest::newRow("brenlow, an unknown option")
        << window << QStringList{"--verbose"} << noPlatform << 2 << QByteArray()
        << "brenlow: Unknown option 'verbose'.\n" + windowUsage;
    QTest::newRow("brenlow, --feed-url without its value")
        << window << QStringList{"--feed-url"} << noPlatform << 2 << QByteArray()
        << "brenlow: Missing value after '--feed-url'.\n" + windowUsage;
    QTest::newRow("brenlow, Qt's own option")
        << window << QStringList{"-platform", "offscreen"} << noPlatform << 2 << QByteArray()
        << "brenlow: Unknown option 'platform'.\n" + windowUsage;
    // brenlow-cli takes its long options with one dash too; "-dir ." works because the program
    // runs inside the folder, and commandLines adds no --dir of its own for this row.
    QTest::newRow("brenlow-cli, single-dash words")
        << cli << QStringList{"-dir", ".", "-format", "tsv", "basketball"} << noPlatform << 0
        << tsvRows << QByteArray();
    QTest::newRow("brenlow-cli, no platform variable")
        << cli << QStringList{"--format", "tsv", "basketball"} << noPlatform << 0 << tsvRows
        << QByteArray();
    QTest::newRow("brenlow-cli, an empty platform variable")
        << cli << QStringList{"--format", "tsv", "basketball"} << QStringList{"QT_QPA_PLATFORM="}
        << 0 << tsvRows << QByteArray();
    // Without DISPLAY or WAYLAND_DISPLAY these platforms could not start, yet brenlow-cli still
    // prints its table.
    QTest::newRow("brenlow-cli, xcb inherited without a display")
        << cli << QStringList{"--format", "tsv", "basketball"} << QStringList{"QT_QPA_PLATFORM=xcb"}
        << 0 << tsvRows << QByteArray();
    QTest::newRow("brenlow-cli, wayland inherited without a display")
        << cli << QStringList{"--format", "tsv", "basketball"}
        << QStringList{"QT_QPA_PLATFORM=wayland"} << 0 << tsvRows << QByteArray();
}

void CliTest::commandLines() {
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, environment);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    const QTemporaryDir dir;
    writeOddsFixture(dir);
    // The other brenlow-cli rows get the folder's absolute path in front of their own arguments.
    if (program == QStringLiteral(BRENLOW_CLI) && !arguments.contains(QStringLiteral("-dir")))
        arguments = QStringList{"--dir", dir.path()} + arguments;

    const CliResult result = runWithoutDisplay(program, arguments, environment, dir.path());
    QCOMPARE(result.exitCode, exitCode);
    QVERIFY2(result.out.startsWith(out), result.out.constData());
    QVERIFY2(result.err.startsWith(err), result.err.constData());
    // A usage error leaves standard output wholly empty, not just starting with the expected
    // nothing.
    if (exitCode == 2)
        QCOMPARE(result.out, QByteArray());
}

// Names beyond ASCII reach both programs byte for byte, whatever the locale and whether the
// bytes are UTF-8 or not: a folder of that name, a feed address with it in its path, and a stray
// word that the window echoes.
void CliTest::argumentsKeptByteForByte_data() {
    QTest::addColumn<QString>("use");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("locale");

    const struct {
        const char* row;
        QByteArray bytes;
    } names[]{{"utf-8", "caf\xc3\xa9"}, {"latin-1", "caf\xe9"}};
    // Two locales, two spellings of the name and three uses give twelve rows.
    for (const char* locale : {"C", "C.UTF-8"}) {
        for (const auto& name : names) {
            for (const char* use : {"brenlow-cli --dir", "brenlow-cli --feed-url", "brenlow"})
                QTest::addRow("%s, %s, %s", use, name.row, locale)
                    << QString::fromLatin1(use) << name.bytes << QString::fromLatin1(locale);
        }
    }
}

void CliTest::argumentsKeptByteForByte() {
    QFETCH(QString, use);
    QFETCH(QByteArray, name);
    QFETCH(QString, locale);
    const QTemporaryDir dir;
    writeOddsFixture(dir);
    // Its only request shows the path that brenlow-cli's Update asked for.
    LoopbackHttpServer server;
    // A QString cannot carry bytes that are no UTF-8, so the shell makes the name from octal
    // escapes, and removes the folder it made.
    QString escaped;
    // Each byte becomes a three-digit octal escape that the shell's printf turns back into that
    // byte: 'c', 0x63, gives \143 and 0xE9 gives \351.
    for (const char byte : name)
        escaped += QStringLiteral("\\%1").arg(static_cast<unsigned char>(byte), 3, 8, QChar{u'0'});
    QString program = QStringLiteral(BRENLOW_CLI);
    QString script;
    if (use == QLatin1String("brenlow-cli --dir")) {
        // $0 is the program, $1 the escaped name and $2 the server's base address. The status is
        // saved before rm, so removing the folder does not hide a failed run.
        script =
            QStringLiteral("name=$(printf \"$1\") && mkdir \"$name\" && cp odds.xml \"$name\" && "
                           "{ \"$0\" --dir \"$PWD/$name\" --format tsv basketball; status=$?; "
                           "rm -r \"$name\"; exit $status; }");
    } else if (use == QLatin1String("brenlow-cli --feed-url")) {
        script = QStringLiteral("name=$(printf \"$1\") && "
                                "exec \"$0\" --dir \"$PWD\" --feed-url \"$2/$name\" update");
    } else {
        program = QStringLiteral(BRENLOW_WINDOW);
        script = QStringLiteral("name=$(printf \"$1\") && "
                                "exec \"$0\" --feed-url \"$2/$name\" \"$name\"");
    }
    // The program path comes after the script, so sh takes it as $0.
    const CliResult result =
        runWithoutDisplay(QStringLiteral("/bin/sh"),
                          {"-c", script, program, escaped, QString::fromStdString(server.url(""))},
                          {"LC_ALL=" + locale, "QT_QPA_PLATFORM=offscreen"}, dir.path());

    if (use == QLatin1String("brenlow-cli --dir")) {
        QVERIFY(ranWell(result));
        QCOMPARE(result.out, QByteArray{"Date\tTeam 1\tStake\tDraw\tStake\tTeam 2\n"
                                        "2026-12-15 20:00\tSuns\t\t\t-170\tMoons\n"});
    } else if (use == QLatin1String("brenlow-cli --feed-url")) {
        QVERIFY(ranWell(result));
        // Exactly one request shows that the Update fetched once, from the address built by the
        // script.
        const std::vector<test_support::HttpRequest> requests = server.requests();
        QCOMPARE(requests.size(), std::size_t{1});
        // The download may write the bytes beyond ASCII as percent escapes.
        QCOMPARE(
            QByteArray::fromPercentEncoding(QByteArray::fromStdString(requests.front().target)),
            "/" + name);
    } else {
        // The window echoes the stray name on standard error with status 2; its --feed-url is a
        // valid http address, so only the stray word is refused.
        QCOMPARE(result.exitCode, 2);
        QVERIFY2(result.err.startsWith("brenlow: unexpected argument " + name + "\n"),
                 result.err.constData());
    }
}

// In a build both programs keep odds.xml beside themselves, so they must share one folder for
// the window to show what brenlow-cli fetched.
void CliTest::programsShareOneFolder() {
    // Compares the folders holding the two built programs, not their file names.
    QCOMPARE(QFileInfo{QStringLiteral(BRENLOW_WINDOW)}.absolutePath(),
             QFileInfo{QStringLiteral(BRENLOW_CLI)}.absolutePath());
}

void CliTest::settingsFileNotRegular_data() {
    QTest::addColumn<bool>("fifo");
    QTest::newRow("FIFO") << true;
    QTest::newRow("folder") << false;
}

// A FIFO or a folder in the settings file's place is never opened: the run ends as usual, with
// one warning that says so, in each format, and leaves it as it was.
void CliTest::settingsFileNotRegular() {
    QFETCH(bool, fifo);
    const QTemporaryDir dir;
    writeOddsFixture(dir);
    const QTemporaryDir config;
    QVERIFY(QDir{config.path()}.mkdir(QStringLiteral("brenlow")));
    const QString settings = config.filePath(QStringLiteral("brenlow/brenlow.conf"));
    // Opening a FIFO for reading blocks until something writes to it, so a program that tried to
    // open it here would hang until runCli's one-minute kill.
    if (fifo)
        QCOMPARE(::mkfifo(QFile::encodeName(settings).constData(), 0600), 0);
    else
        QVERIFY(QDir{}.mkdir(settings));
    const QString warning =
        QStringLiteral("Settings file not used: %1 is not a regular file").arg(settings);
    // XDG_CONFIG_HOME points at the temporary configuration folder, so the warning names a path
    // inside it.
    const auto run = [&](const char* format) {
        return runCli({"--dir", dir.path(), "--format", format, "soccer"}, {},
                      {{QStringLiteral("XDG_CONFIG_HOME"), config.path()}});
    };

    const CliResult text = run("text");
    QVERIFY(ranWell(text));
    QVERIFY2(text.out.startsWith("warning: " + warning.toUtf8() + "\nselection: Soccer American\n"),
             text.out.constData());
    // The warning appears once, before the table, and nowhere else.
    QCOMPARE(text.out.count("warning: "), 1);

    const CliResult json = run("json");
    QVERIFY(ranWell(json));
    const QJsonArray events = QJsonDocument::fromJson(json.out).object()[u"events"].toArray();
    // In JSON the one warning is the only entry in events, with the same text as in the text form.
    QCOMPARE(events, (QJsonArray{QJsonObject{{"kind", "warning"}, {"text", warning}}}));

    struct stat left {};
    // lstat reads the entry itself, without following it, so the check sees the same FIFO or
    // folder that was made, still in place.
    QCOMPARE(::lstat(QFile::encodeName(settings).constData(), &left), 0);
    QCOMPARE(left.st_mode & S_IFMT, fifo ? S_IFIFO : S_IFDIR);
}

QTEST_MAIN(CliTest)
#include "cli_test.moc"
