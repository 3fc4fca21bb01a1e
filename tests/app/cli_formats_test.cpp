/*
 * Runs the command-line program as a child process on a temporary folder and checks its output
 * byte for byte in each --format, along with --help, --version and the bash completion. runOn
 * writes the given odds as odds.xml and hands the arguments to runCli. eventLines filters standard
 * error down to the box and browser lines, so warnings Qt adds about the environment do not break
 * a comparison. completions sources the completion script in bash with COMP_WORDS set and reads
 * COMPREPLY back. The JSON check parses both documents and compares them key by key, so a failure
 * names the key that differs.
 */
#include "app_test_support.h"
#include "cli_run.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// brenlow-cli's --format, --help and --version, and its bash completion.
class CliFormatsTest : public QObject {
    Q_OBJECT
private slots:
    void formats_data();
    void formats();
    void teamNameInTextAndJson_data();
    void teamNameInTextAndJson();
    void help_data();
    void help();
    void version_data();
    void version();
    void completionParses();
    void completion_data();
    void completion();
};

namespace {

// Team names and a stamp with bytes that are not UTF-8 (0xE9), control bytes (the first, the
// last below a space, and DEL) and a backslash.
const char* const HostileFixture = "<?xml?>\n"
                                   "<!--&Stamp\x01\\ 12 Dec\tX\x7F-->\n"
                                   "<Competition id=\"SOC\" sprtyp=\"FB\">\n"
                                   "<Match>\n"
                                   "      <Name>Caf\xE9\x01\x1F\x7F\tA v B\\C</Name>\n"
                                   "</Match>\n"
                                   "</Competition>\n";

// The address the "betnow" action opens once basketball is chosen; the links row expects it as an
// open: line in tsv and as an open event in JSON.
const QByteArray BetNowBasketball =
    "http://www.tessarine.example/sportsbook/cgi-win-2/qxrefer.exe"
    "?ispref=velmar;redir=/sportsbook/cgi-win-2/qxwww.exe?scrncd=BO;sprtyp=BK";

// Runs brenlow-cli on a folder holding `odds` as odds.xml, or no odds.xml when it is empty.
CliResult runOn(const QByteArray& odds, const QStringList& arguments) {
    // The folder is removed when runOn returns, after runCli has given back its result.
    const QTemporaryDir dir;
    // An empty `odds` writes no file, which the "error box" row relies on to get "File not found".
    if (!odds.isEmpty()) {
        QFile file{dir.filePath(QStringLiteral("odds.xml"))};
        // A failed or short write returns exit code -1 with no output, which no row expects, so
        // the test fails instead of running on a wrong file.
        if (!file.open(QIODevice::WriteOnly) || file.write(odds) != odds.size())
            return {-1, {}, {}};
    }
    return runCli(QStringList{"--dir", dir.path()} + arguments);
}

// The lines of standard error that tell of a box or a browser launch; Qt may add a warning about
// the environment, such as an unset XDG_RUNTIME_DIR.
QByteArray eventLines(const QByteArray& err) {
    // Keeps each line that starts with error:, message: or open: and puts its newline back; any
    // other line, a Qt warning among them, is dropped.
    QByteArray lines;
    for (const QByteArray& line : err.split('\n'))
        if (line.startsWith("error: ") || line.startsWith("message: ") || line.startsWith("open: "))
            lines += line + '\n';
    return lines;
}

// Runs bash with the completion loaded and the command line `words` after the built program's
// path, the last word being the one completed; prints COMPREPLY one word a line.
QStringList completions(const QStringList& words, const QString& workingDir = {}) {
    QProcess bash;
    bash.setWorkingDirectory(workingDir);
    // In bash -c the word after the script is $0, here the completion file, and the rest are $@:
    // the program's path, then the words. So COMP_WORDS[0] is the program and COMP_CWORD is the
    // last index; for words {"--format", "="}, $# is 3 and COMP_CWORD is 2.
    bash.start(QStringLiteral("bash"),
               QStringList{"-c",
                           "source \"$0\" && COMP_WORDS=(\"$@\") && COMP_CWORD=$(($# - 1)) && "
                           "_brenlow_cli && printf '%s\\n' \"${COMPREPLY[@]}\"",
                           QStringLiteral(BRENLOW_CLI_COMPLETION), QStringLiteral(BRENLOW_CLI)} +
                   words);
    // The wait is capped at 30 seconds.
    bash.waitForFinished(30000);
    QStringList reply = QString::fromUtf8(bash.readAllStandardOutput()).split(u'\n');
    // Splitting leaves an empty string after the last newline, and an empty COMPREPLY still prints
    // one empty line; dropping empty entries turns both into an empty list, as "no address
    // guessed" expects.
    reply.removeAll(QString{});
    return reply;
}

// The action words that the usage message lists.
QStringList usageActions() {
    // An unknown option makes the program print its usage on standard error.
    const QString usage = QString::fromUtf8(runCli({"--no-such-option"}).err);
    const qsizetype start = usage.indexOf(QStringLiteral("actions: "));
    const qsizetype end = usage.indexOf(QStringLiteral("exit status:"));
    // The action list is the text between "actions: " and "exit status:"; the 9 is the length of
    // "actions: ", and simplified() folds line breaks and runs of spaces so that splitting on one
    // space yields one action each.
    return usage.mid(start + 9, end - start - 9).simplified().split(u' ');
}

} // namespace

void CliFormatsTest::formats_data() {
    QTest::addColumn<QByteArray>("odds");
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("tsvOut");
    QTest::addColumn<QByteArray>("tsvErr");
    QTest::addColumn<QByteArray>("json");

    // Six columns, so every tsv row below has five tabs.
    const QByteArray title = "Date\tTeam 1\tStake\tDraw\tStake\tTeam 2\n";
    // No actions: soccer in American odds is the default selection. The expected label has CR LF
    // where the stamp's eleventh character stood, here the space between date and time.
    QTest::newRow("soccer") << QByteArray(OddsFixture) << QStringList{} << 0
                            << title + "2026-12-13 15:00\tReds\t-150\t+250\t+130\tBlues\n"
                                       "2026-12-14 17:30\tGreens\t+110\t+240\t-120\tWhites\n"
                            << QByteArray() << QByteArray(R"({
        "events": [],
        "selection": {"sport": "soccer", "format": "american"},
        "codes": {"competitionId": "SOC", "sportCode": "FB"},
        "label": "12-12-2026\r\n21:30:05 GMT",
        "rows": [
            {"date": "2026-12-13 15:00", "team1": "Reds", "odds1": "-150", "draw": "+250",
             "odds2": "+130", "team2": "Blues"},
            {"date": "2026-12-14 17:30", "team1": "Greens", "odds1": "+110", "draw": "+240",
             "odds2": "-120", "team2": "Whites"}]})");
    // The window copies a cell that is not UTF-8 as Latin-1 and a cell's tab and backslash
    // escaped; tsv writes a control byte as \xHH. JSON has the characters the window shows.
    QTest::newRow("hostile bytes") << QByteArray(HostileFixture) << QStringList{"decimals"} << 0
                                   << title + "\tCaf\xC3\xA9\\x01\\x1f\\x7f\\tA\t\t\t\tB\\\\C\n"
                                   << QByteArray() << QByteArray(R"({
        "events": [],
        "selection": {"sport": "soccer", "format": "decimals"},
        "codes": {"competitionId": "SOC", "sportCode": "FB"},
        "label": "&Stamp\u0001\\ 1\r\n Dec\tX\u007f",
        "rows": [{"date": "", "team1": "Caf\u00e9\u0001\u001f\u007f\tA", "odds1": "", "draw": "", "odds2": "",
                  "team2": "B\\C"}]})");
    // Only the title row: no fixed row, and no match to list.
    QTest::newRow("a sport with no match") << QByteArray(OddsFixture) << QStringList{"tennis"} << 0
                                           << title << QByteArray() << QByteArray(R"({
        "events": [],
        "selection": {"sport": "tennis", "format": "american"},
        "codes": {"competitionId": "TN", "sportCode": "TN"},
        "label": "12-12-2026\r\n21:30:05 GMT",
        "rows": []})");
    // No odds.xml: the run exits 1 and the error is on standard error in tsv and in the events
    // array in JSON. tsv prints two rows of six empty cells and no title, while JSON has one empty
    // row.
    QTest::newRow("error box") << QByteArray() << QStringList{} << 1
                               << QByteArray("\t\t\t\t\t\n\t\t\t\t\t\n")
                               << QByteArray("error: File not found.\n") << QByteArray(R"({
        "events": [{"kind": "error", "text": "File not found."}],
        "selection": {"sport": "soccer", "format": "american"},
        "codes": {"competitionId": "SOC", "sportCode": "FB"},
        "label": "",
        "rows": [{"date": "", "team1": "", "odds1": "", "draw": "", "odds2": "", "team2": ""}]})");
    // Actions run in order: basketball chooses the sport, then betnow and footer each open an
    // address, giving two open: lines in that order. The match's unsigned first odds shows as an
    // empty cell in both forms.
    QTest::newRow("links") << QByteArray(OddsFixture)
                           << QStringList{"basketball", "betnow", "footer"} << 0
                           << title + "2026-12-15 20:00\tSuns\t\t\t-170\tMoons\n"
                           << "open: " + BetNowBasketball + "\nopen: http://www.brenlow.example\n"
                           << R"({
        "events": [{"kind": "open", "text": ")" +
                                  BetNowBasketball + R"("},
                   {"kind": "open", "text": "http://www.brenlow.example"}],
        "selection": {"sport": "basketball", "format": "american"},
        "codes": {"competitionId": "WNBA", "sportCode": "BK"},
        "label": "12-12-2026\r\n21:30:05 GMT",
        "rows": [{"date": "2026-12-15 20:00", "team1": "Suns", "odds1": "", "draw": "",
                  "odds2": "-170", "team2": "Moons"}]})";
}

void CliFormatsTest::formats() {
    QFETCH(QByteArray, odds);
    QFETCH(QStringList, actions);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, tsvOut);
    QFETCH(QByteArray, tsvErr);
    QFETCH(QByteArray, json);

    // text is the default, byte for byte.
    const CliResult plain = runOn(odds, actions);
    const CliResult text = runOn(odds, QStringList{"--format", "text"} + actions);
    QCOMPARE(text.exitCode, exitCode);
    QCOMPARE(text.out, plain.out);
    QCOMPARE(text.err, plain.err);

    // tsv's standard output is compared whole, its standard error only through eventLines.
    const CliResult tsv = runOn(odds, QStringList{"--format", "tsv"} + actions);
    QCOMPARE(tsv.exitCode, exitCode);
    QCOMPARE(tsv.out, tsvOut);
    QCOMPARE(eventLines(tsv.err), tsvErr);

    // The = form of the option is tested here. Standard error must carry no event lines, since
    // JSON puts the events inside the document.
    const CliResult jsonRun = runOn(odds, QStringList{"--format=json"} + actions);
    QCOMPARE(jsonRun.exitCode, exitCode);
    QCOMPARE(eventLines(jsonRun.err), QByteArray());
    // No control character raw in a string, which a lenient reader would let pass.
    for (const char byte : jsonRun.out)
        QVERIFY2(byte == '\n' || static_cast<unsigned char>(byte) >= 0x20,
                 qPrintable(QStringLiteral("raw byte 0x%1").arg(int(byte), 2, 16, QChar{u'0'})));
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(jsonRun.out, &error);
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
    // The same error object is refilled by this second parse, so the check after it is about the
    // expected text.
    const QJsonObject expected = QJsonDocument::fromJson(json, &error).object();
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
    const QJsonObject actual = document.object();
    // Keys first, then each value on its own, so a failure prints the key and its actual value in
    // compact JSON instead of two whole documents.
    QCOMPARE(actual.keys(), expected.keys());
    for (const QString& key : expected.keys())
        QVERIFY2(actual.value(key) == expected.value(key),
                 qPrintable(
                     key + QStringLiteral(": ") +
                     QString::fromUtf8(QJsonDocument{QJsonObject{{key, actual.value(key)}}}.toJson(
                         QJsonDocument::Compact))));
}

// Each row gives a name's raw bytes, whether they are well-formed UTF-8, and the text form
// expected; the row names mark the boundary being tried.
void CliFormatsTest::teamNameInTextAndJson_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("utf8");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << false
                               << QByteArray("\\xed\\xa0\\x80");
    QTest::newRow("last before the surrogates")
        << QByteArray("\xED\x9F\xBF") << true << QByteArray("\\xed\\x9f\\xbf");
    QTest::newRow("overlong two bytes")
        << QByteArray("\xC1\xBF") << false << QByteArray("\\xc1\\xbf");
    QTest::newRow("overlong three bytes")
        << QByteArray("\xE0\x9F\xBF") << false << QByteArray("\\xe0\\x9f\\xbf");
    QTest::newRow("overlong four bytes")
        << QByteArray("\xF0\x8F\xBF\xBF") << false << QByteArray("\\xf0\\x8f\\xbf\\xbf");
    QTest::newRow("first of four bytes")
        << QByteArray("\xF0\x90\x80\x80") << true << QByteArray("\\xf0\\x90\\x80\\x80");
    QTest::newRow("last character")
        << QByteArray("\xF4\x8F\xBF\xBF") << true << QByteArray("\\xf4\\x8f\\xbf\\xbf");
    QTest::newRow("above the last character")
        << QByteArray("\xF4\x90\x80\x80") << false << QByteArray("\\xf4\\x90\\x80\\x80");
    QTest::newRow("cut short") << QByteArray("x\xE2\x82") << false << QByteArray("x\\xe2\\x82");
    // The literal is split because a hex escape takes every hex digit after it, and "\xC3A" would
    // read as one escape with the A inside it.
    QTest::newRow("second of two bytes") << QByteArray("Bad\xC3"
                                                       "A")
                                         << false << QByteArray("Bad\\xc3A");
    QTest::newRow("second of three bytes") << QByteArray("Bad\xE2"
                                                         "A\x82")
                                           << false << QByteArray("Bad\\xe2A\\x82");
    QTest::newRow("third of three bytes") << QByteArray("Bad\xE2\x82"
                                                        "A")
                                          << false << QByteArray("Bad\\xe2\\x82A");
    QTest::newRow("second of four bytes") << QByteArray("Bad\xF0"
                                                        "A\x98\x80")
                                          << false << QByteArray("Bad\\xf0A\\x98\\x80");
    QTest::newRow("third of four bytes") << QByteArray("Bad\xF0\x9F"
                                                       "A\x80")
                                         << false << QByteArray("Bad\\xf0\\x9fA\\x80");
    QTest::newRow("fourth of four bytes") << QByteArray("Bad\xF0\x9F\x98"
                                                        "A")
                                          << false << QByteArray("Bad\\xf0\\x9f\\x98A");
    QTest::newRow("whole of each length")
        << QByteArray("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80") << true
        << QByteArray("\\xc3\\xa9\\xe2\\x82\\xac\\xf0\\x9f\\x98\\x80");
}

// A team name's every byte survives: the text form writes each byte from 0x80 up as \xHH,
// whether or not it belongs to a well-formed UTF-8 character; the JSON document holds the
// characters the window shows, well-formed UTF-8 as such and anything else byte for byte as
// Latin-1, so a backslash in it is always the name's own.
void CliFormatsTest::teamNameInTextAndJson() {
    QFETCH(QByteArray, name);
    QFETCH(bool, utf8);
    QFETCH(QByteArray, text);
    // The name stands as team 1 against "B", in the one match of a soccer competition.
    const QByteArray odds = "<?xml?>\n<!--stamp-->\n<Competition id=\"SOC\" sprtyp=\"FB\">\n"
                            "<Match>\n      <Name>" +
                            name + " v B</Name>\n</Match>\n</Competition>\n";

    // No arguments, so the default text form.
    const CliResult textRun = runOn(odds, {});
    QVERIFY(ranWell(textRun));
    // The one match's row: no date, the name, no odds, then "B".
    QVERIFY2(textRun.out.contains("\n\t" + text + "\t\t\t\tB\n"), textRun.out.constData());

    const CliResult run = runOn(odds, {"--format", "json"});
    QVERIFY(ranWell(run));
    const QJsonObject document = QJsonDocument::fromJson(run.out).object();
    const QJsonArray rows = document.value(QStringLiteral("rows")).toArray();
    // One match gives one row, whatever bytes its name holds.
    QCOMPARE(rows.size(), 1);
    // Decoded as UTF-8 only where the row says the bytes are well-formed; otherwise each byte is
    // one Latin-1 character.
    QCOMPARE(rows[0].toObject().value(QStringLiteral("team1")).toString(),
             utf8 ? QString::fromUtf8(name) : QString::fromLatin1(name));
}

void CliFormatsTest::help_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("--help") << QStringList{"--help"};
    // -h wins even placed among actions, so neither action runs.
    QTest::newRow("-h among actions") << QStringList{"soccer", "-h", "update"};
}

// --help answers on standard output and ends before the window is built or an action runs.
void CliFormatsTest::help() {
    QFETCH(QStringList, arguments);
    const CliResult result = runCli(arguments);
    QVERIFY(ranWell(result));
    QCOMPARE(result.err, QByteArray());
    const QString out = QString::fromUtf8(result.out);
    QVERIFY(out.startsWith(QStringLiteral("usage: brenlow-cli ")));
    for (const char* option :
         {"--dir <dir>", "--feed-url <url>", "--format <format>", "-h, --help", "-v, --version"})
        QVERIFY2(out.contains(QLatin1String{option}), option);
    // The list of formats that --format takes.
    QVERIFY(out.contains(QStringLiteral("text, tsv, json")));
    // The actions and exit statuses, as the usage message lists them.
    const QString usage = QString::fromUtf8(runCli({"--no-such-option"}).err);
    // The help's tail must equal the usage message from "actions: " on, so the two lists of
    // actions and exit statuses cannot drift apart.
    QVERIFY(out.endsWith(usage.mid(usage.indexOf(QStringLiteral("actions: ")))));
}

void CliFormatsTest::version_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("--version") << QStringList{"--version"};
    // -v after an action still only prints the version.
    QTest::newRow("-v after an action") << QStringList{"golf", "-v"};
}

void CliFormatsTest::version() {
    QFETCH(QStringList, arguments);
    const CliResult result = runCli(arguments);
    QVERIFY(ranWell(result));
    // The version macro joins the string literals at compile time.
    QCOMPARE(result.out, QByteArray("brenlow-cli " BRENLOW_VERSION "\n"));
    QCOMPARE(result.err, QByteArray());
}

void CliFormatsTest::completionParses() {
    QProcess check;
    // bash -n reads the script without running it; a syntax error shows on standard error and in a
    // nonzero exit.
    check.start(QStringLiteral("bash"), {"-n", QStringLiteral(BRENLOW_CLI_COMPLETION)});
    QVERIFY(check.waitForFinished(30000));
    QCOMPARE(check.readAllStandardError(), QByteArray());
    QCOMPARE(check.exitCode(), 0);
}

void CliFormatsTest::completion_data() {
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("an option") << QStringList{"--for"} << QStringList{"--format"};
    QTest::newRow("every option") << QStringList{"-"}
                                  << QStringList{"--dir",     "--feed-url", "--format", "--watch",
                                                 "--unwatch", "--help",     "--version"};
    // An empty last word after --format lists every format.
    QTest::newRow("the formats") << QStringList{"--format", ""}
                                 << QStringList{"text", "tsv", "json"};
    // These rows mimic how bash splits "--format=j" at = into three words, = being one of its word
    // breaks.
    QTest::newRow("the formats after =")
        << QStringList{"--format", "="} << QStringList{"text", "tsv", "json"};
    QTest::newRow("a format after =") << QStringList{"--format", "=", "j"} << QStringList{"json"};
    QTest::newRow("an action") << QStringList{"soccer", "upd"} << QStringList{"update"};
    QTest::newRow("the history action") << QStringList{"update", "hist"} << QStringList{"history"};
    // Nothing is offered, so COMPREPLY stays empty.
    QTest::newRow("no address guessed") << QStringList{"--feed-url", ""} << QStringList{};
    // Compared with the usage message's list, so the completion offers the same actions in the
    // same order.
    QTest::newRow("every action") << QStringList{""} << usageActions();
    // The folder beside it holds a folder "feeds" and a file "feed.xml".
    QTest::newRow("a folder for --dir") << QStringList{"--dir", "fe"} << QStringList{"feeds"};
}

void CliFormatsTest::completion() {
    QFETCH(QStringList, words);
    QFETCH(QStringList, expected);
    const QTemporaryDir dir;
    // Each row gets a fresh folder holding the folder "feeds" and the file "feed.xml", so the
    // --dir row shows that only folders are offered.
    QVERIFY(QDir{dir.path()}.mkdir(QStringLiteral("feeds")));
    QFile file{dir.filePath(QStringLiteral("feed.xml"))};
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // bash runs in that folder, so the relative "fe" is completed against its entries.
    QCOMPARE(completions(words, dir.path()), expected);
}

// QTEST_MAIN starts a full QApplication for the test process; the program under test runs in its
// own process either way.
QTEST_MAIN(CliFormatsTest)
#include "cli_formats_test.moc"
