#include "cli_run.h"
#include "history/odds_history.h"
#include "tests/support/loopback_http_server.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

// brenlow-cli's Updates recorded in the folder's odds history, and what it prints of it.
class CliHistoryTest : public QObject {
    Q_OBJECT
private slots:
    void movementInJson_data();
    void movementInJson();
    void historyAction_data();
    void historyAction();
    void leavingInHistory_data();
    void leavingInHistory();
    void tableOutputUnchangedByHistory_data();
    void tableOutputUnchangedByHistory();
    void unusableHistoryIsOneWarning_data();
    void unusableHistoryIsOneWarning();
    void historyTakesOddsXmlsOwnerAndMode();
    void keepDaysSetting_data();
    void keepDaysSetting();
};

namespace {

using test_support::LoopbackHttpServer;

constexpr const char* FeedPath = "/xmloddsfeed/tessarineodds.aspx";
constexpr qsizetype SmallestFeed = 64128;
// When the feed already in the folder was written: 2026-12-13 10:00:00 UTC.
constexpr qint64 OldFeedTime = 1797156000;

// Two Soccer matches, padded to a size that an Update installs; Reds' first price is `redsOdds`.
QByteArray feedWith(const char* redsOdds, const char* stamp) {
    QByteArray feed = QByteArray{"<?xml version=\"1.0\"?>\r\n<!--"} + stamp +
                      "-->\r\n"
                      "<Competition id=\"SOC\" sprtyp=\"FB\" compno=\"17\" name=\"League\">\r\n"
                      "  <Match id=\"1\">\r\n"
                      "      <Name>Reds v Blues</Name>\r\n"
                      "      <Date>2026-12-20 15:00</Date>\r\n"
                      "    <Bet type=\"SM\">\r\n"
                      "      <line name=\"odds1\">" +
                      redsOdds +
                      "</line>\r\n"
                      "      <line name=\"oddsdraw\">+250</line>\r\n"
                      "      <line name=\"odds2\">+130</line>\r\n"
                      "    </Bet>\r\n"
                      "  </Match>\r\n"
                      "  <Match id=\"2\">\r\n"
                      "      <Name>Ambers v Greys</Name>\r\n"
                      "      <Date>2026-12-21 14:00</Date>\r\n"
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

const QByteArray OldFeed = feedWith("-150", "13-12-2026 10:00:00 GMT");
const QByteArray NewFeed = feedWith("-120", "13-12-2026 10:05:00 GMT");

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file{path};
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A folder holding the old feed as odds.xml, written at OldFeedTime, and a configuration folder
// of its own, so that no setting of the machine's user reaches the program.
struct HistoryFolder {
    HistoryFolder() {
        const QString odds = oddsPath();
        writeFile(odds, OldFeed);
        const utimbuf times{OldFeedTime, OldFeedTime};
        utime(QFile::encodeName(odds).constData(), &times);
    }

    QString oddsPath() const { return dir.filePath(QStringLiteral("odds.xml")); }
    QString historyPath() const { return dir.filePath(QStringLiteral("history.sqlite")); }

    // Runs `arguments` in the folder, with `timeZone` as TZ when one is given.
    CliResult run(const QStringList& arguments, const QString& timeZone = {}) const {
        std::vector<std::pair<QString, QString>> environment{
            {QStringLiteral("XDG_CONFIG_HOME"), config.path()}};
        if (!timeZone.isEmpty())
            environment.emplace_back(QStringLiteral("TZ"), timeZone);
        return runCli(QStringList{"--dir", dir.path()} + arguments, {}, environment);
    }
    // Installs `feed` from a loopback server, then runs `arguments`.
    CliResult update(const QByteArray& feed, const QStringList& arguments,
                     const QString& timeZone = {}) const {
        LoopbackHttpServer server;
        server.handle(FeedPath, test_support::answer(200, feed.toStdString()));
        return run(
            QStringList{"--feed-url", QString::fromStdString(server.url(FeedPath)), "update"} +
                arguments,
            timeZone);
    }

    QTemporaryDir dir;
    QTemporaryDir config;
};

QJsonObject jsonOf(const CliResult& result) {
    return QJsonDocument::fromJson(result.out).object();
}

QString isoTime(qint64 time) {
    return QDateTime::fromSecsSinceEpoch(time, QTimeZone::utc()).toString(Qt::ISODate);
}

QString localTime(qint64 time) {
    return QDateTime::fromSecsSinceEpoch(time).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

std::string sqlite(const QString& file, const char* sql) {
    sqlite3* database = nullptr;
    std::string result;
    if (sqlite3_open(QFile::encodeName(file).constData(), &database) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(database, sql, -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            result = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        sqlite3_finalize(statement);
    }
    sqlite3_close(database);
    return result;
}

} // namespace

void CliHistoryTest::movementInJson_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("previousOdds");
    QTest::newRow("american") << "american"
                              << "-150";
    QTest::newRow("decimals") << "decimals"
                              << "1.7";
}

// The first Update of a folder records the feed it had, so the moved price shows at once; only
// the moved column has a previous value. When it changed is UTC wherever the program runs, here
// in a zone off UTC by hours and minutes.
void CliHistoryTest::movementInJson() {
    QFETCH(QString, format);
    QFETCH(QString, previousOdds);
    const HistoryFolder folder;
    const QString zone = QStringLiteral("Asia/Kathmandu");
    const CliResult result = folder.update(NewFeed, {format, "--format", "json"}, zone);
    QVERIFY(ranWell(result));
    const qint64 recorded =
        QString::fromStdString(sqlite(folder.historyPath(), "SELECT max(recorded_at) FROM updates"))
            .toLongLong();
    const QJsonObject document = jsonOf(result);
    QCOMPARE(document["events"].toArray().size(), 0);

    const QJsonArray rows = document["rows"].toArray();
    QCOMPARE(rows.size(), 2);
    const QJsonObject reds = rows[0].toObject();
    QCOMPARE(reds["team1"].toString(), QStringLiteral("Reds"));
    const QJsonObject previous = reds["previous"].toObject();
    QCOMPARE(previous.keys(), QStringList{"odds1"});
    QCOMPARE(previous["odds1"]["odds"].toString(), previousOdds);
    QCOMPARE(previous["odds1"]["changed"].toString(), isoTime(recorded));
    QVERIFY(!rows[1].toObject().contains(QStringLiteral("previous")));

    // A second run reads the same without an Update.
    const QJsonArray again =
        jsonOf(folder.run({format, "--format", "json"}, zone))["rows"].toArray();
    QCOMPARE(again, rows);
}

void CliHistoryTest::historyAction_data() {
    QTest::addColumn<QString>("format");
    QTest::newRow("tsv") << "tsv";
    QTest::newRow("json") << "json";
    QTest::newRow("text") << "text";
}

// Every recorded change of every match of the final table: Reds twice, Ambers once.
void CliHistoryTest::historyAction() {
    QFETCH(QString, format);
    const HistoryFolder folder;
    QVERIFY(ranWell(folder.update(NewFeed, {})));
    const QString now = QString::fromStdString(
        sqlite(folder.historyPath(), "SELECT max(recorded_at) FROM updates"));
    const CliResult result = folder.run({"soccer", "decimals", "history", "--format", format});
    QVERIFY(ranWell(result));

    if (format == QLatin1String{"tsv"}) {
        const QString expected = "soccer\t2026-12-20 15:00\tReds\tBlues\t" +
                                 localTime(OldFeedTime) +
                                 "\t1.7\t3.5\t2.3\n"
                                 "soccer\t2026-12-20 15:00\tReds\tBlues\t" +
                                 localTime(now.toLongLong()) +
                                 "\t1.8\t3.5\t2.3\n"
                                 "soccer\t2026-12-21 14:00\tAmbers\tGreys\t" +
                                 localTime(OldFeedTime) + "\t2.05\t3.2\t1.9\n";
        QCOMPARE(QString::fromUtf8(result.out), expected);
    } else if (format == QLatin1String{"json"}) {
        const QJsonArray history = jsonOf(result)["history"].toArray();
        QCOMPARE(history.size(), 2);
        const QJsonObject reds = history[0].toObject();
        QCOMPARE(reds["team2"].toString(), QStringLiteral("Blues"));
        const QJsonArray changes = reds["changes"].toArray();
        QCOMPARE(changes.size(), 2);
        QCOMPARE(changes[0].toObject(), (QJsonObject{{"time", isoTime(OldFeedTime)},
                                                     {"odds1", "1.7"},
                                                     {"draw", "3.5"},
                                                     {"odds2", "2.3"}}));
        QCOMPARE(changes[1]["odds1"].toString(), QStringLiteral("1.8"));
        QCOMPARE(history[1]["changes"].toArray().size(), 1);
        // The table itself is still there.
        QCOMPARE(jsonOf(result)["rows"].toArray().size(), 2);
    } else {
        const QByteArray text = result.out;
        QVERIFY(text.contains("history: Reds v Blues, 2026-12-20 15:00\n  " +
                              localTime(OldFeedTime).toUtf8() + "  1.7 / 3.5 / 2.3\n  " +
                              localTime(now.toLongLong()).toUtf8() + "  1.8 / 3.5 / 2.3\n"));
        QVERIFY(text.contains("history: Ambers v Greys"));
        QVERIFY(text.startsWith("selection: "));
    }
}

void CliHistoryTest::leavingInHistory_data() {
    QTest::addColumn<QString>("format");
    QTest::newRow("tsv") << "tsv";
    QTest::newRow("json") << "json";
    QTest::newRow("text") << "text";
}

// A match that left the feed and came back has its leaving among its changes, with no odds.
void CliHistoryTest::leavingInHistory() {
    QFETCH(QString, format);
    const HistoryFolder folder;
    constexpr qint64 Left = OldFeedTime - 60;
    {
        const MatchKey reds{"soccer", "2026-12-20 15:00", "Reds", "Blues"};
        const MatchOdds odds{"-150", "+250", "+130"};
        OddsHistory history{folder.historyPath().toStdString()};
        history.record({"a", OldFeedTime - 120, {{reds, odds}}});
        history.record({"b", Left, {}});
        history.record({"c", OldFeedTime, {{reds, odds}}});
    }
    const CliResult result = folder.run({"soccer", "history", "--format", format});
    QVERIFY(ranWell(result));
    if (format == QLatin1String{"json"}) {
        const QJsonArray changes = jsonOf(result)["history"][0]["changes"].toArray();
        QCOMPARE(changes.size(), 3);
        QCOMPARE(changes[1].toObject(), (QJsonObject{{"time", isoTime(Left)}, {"left", true}}));
    } else if (format == QLatin1String{"tsv"}) {
        QVERIFY(result.out.contains("\nsoccer\t2026-12-20 15:00\tReds\tBlues\t" +
                                    localTime(Left).toUtf8() + "\t\t\t\n"));
    } else {
        QVERIFY(result.out.contains("\n  " + localTime(Left).toUtf8() + "  left the feed\n"));
    }
}

void CliHistoryTest::tableOutputUnchangedByHistory_data() {
    QTest::addColumn<QString>("format");
    QTest::newRow("tsv") << "tsv";
    QTest::newRow("text") << "text";
}

// The table's own forms print byte for byte the same with or without a history beside odds.xml.
void CliHistoryTest::tableOutputUnchangedByHistory() {
    QFETCH(QString, format);
    const HistoryFolder folder;
    QVERIFY(ranWell(folder.update(NewFeed, {})));
    QVERIFY(QFile::exists(folder.historyPath()));
    const CliResult withHistory = folder.run({"decimals", "--format", format});

    const HistoryFolder bare;
    QVERIFY(writeFile(bare.oddsPath(), NewFeed));
    const CliResult without = bare.run({"decimals", "--format", format});
    QVERIFY(!QFile::exists(bare.historyPath()));
    QVERIFY(ranWell(withHistory));
    QCOMPARE(withHistory.out, without.out);
}

void CliHistoryTest::unusableHistoryIsOneWarning_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("spoil");
    QTest::addColumn<QStringList>("warnings");
    QTest::addColumn<bool>("withHistory");
    const QString unavailable = QStringLiteral("Odds history unavailable: ");
    for (const char* format : {"text", "json"}) {
        // The window's first rebuild moves it aside; the Update starts a new one.
        QTest::addRow("%s, bytes that are no database", format)
            << format << "bytes" << QStringList{"The odds history was damaged; it was moved to "}
            << false;
        // The same trouble at the first rebuild, the Update and the rebuild after it: once.
        QTest::addRow("%s, a newer schema", format)
            << format << "newer" << QStringList{unavailable} << false;
        QTest::addRow("%s, a folder in its place", format)
            << format << "folder" << QStringList{unavailable} << false;
        // The history action's reading meets it once more.
        QTest::addRow("%s, a newer schema, with the history action", format)
            << format << "newer" << QStringList{unavailable} << true;
    }
}

// The Update installs the feed and succeeds all the same; the history's trouble is a warning,
// each one once.
void CliHistoryTest::unusableHistoryIsOneWarning() {
    QFETCH(QString, format);
    QFETCH(QString, spoil);
    QFETCH(QStringList, warnings);
    QFETCH(bool, withHistory);
    const HistoryFolder folder;
    if (spoil == QLatin1String{"bytes"})
        QVERIFY(writeFile(folder.historyPath(), QByteArray(8192, '\x5A')));
    else if (spoil == QLatin1String{"newer"})
        QCOMPARE(sqlite(folder.historyPath(), "PRAGMA user_version = 99; SELECT 1"), "");
    else
        QVERIFY(QDir{folder.dir.path()}.mkdir(QStringLiteral("history.sqlite")));

    const CliResult result =
        folder.update(NewFeed, QStringList{"--format", format} +
                                   (withHistory ? QStringList{"history"} : QStringList{}));
    QVERIFY(ranWell(result));
    QFile odds{folder.oddsPath()};
    QVERIFY(odds.open(QIODevice::ReadOnly));
    QCOMPARE(odds.readAll(), NewFeed);

    QStringList shown;
    if (format == QLatin1String{"json"}) {
        for (const QJsonValue event : jsonOf(result)["events"].toArray()) {
            QCOMPARE(event["kind"].toString(), QStringLiteral("warning"));
            shown += event["text"].toString();
        }
    } else {
        for (const QByteArray& line : result.out.split('\n'))
            if (line.startsWith("warning: "))
                shown += QString::fromUtf8(line.mid(9));
        QVERIFY(result.out.contains("\nlabel: 13-12-2026\\r\\n10:05:00 GMT\n"));
    }
    QVERIFY2(shown.size() == warnings.size(), qPrintable(shown.join(u'|')));
    for (qsizetype place = 0; place < shown.size(); ++place)
        QVERIFY2(shown[place].startsWith(warnings[place]), qPrintable(shown[place]));
    if (spoil == QLatin1String{"bytes"}) {
        const QStringList aside = QDir{folder.dir.path()}.entryList({"history.sqlite.damaged-*"});
        QCOMPARE(aside.size(), 1);
        QVERIFY(shown.last().contains(aside[0]));
        QVERIFY(QFile::exists(folder.historyPath()));
    }
}

// The history is no more open than the feed it records and belongs to the feed's owner, also
// when root runs the Update.
void CliHistoryTest::historyTakesOddsXmlsOwnerAndMode() {
    const HistoryFolder folder;
    const QByteArray odds = QFile::encodeName(folder.oddsPath());
    QCOMPARE(chmod(odds.constData(), 0640), 0);
    const bool root = geteuid() == 0;
    if (root)
        QCOMPARE(chown(odds.constData(), 65534, 65534), 0);
    QVERIFY(ranWell(folder.update(NewFeed, {})));

    // The log goes with the last connection; where it stays, it is as closed as the store.
    for (const QString& name : {folder.historyPath(), folder.historyPath() + "-wal"}) {
        struct stat status {};
        if (stat(QFile::encodeName(name).constData(), &status) != 0 && name.endsWith("-wal"))
            continue;
        QCOMPARE(status.st_mode & 07777, 0640u);
        if (root)
            QCOMPARE(status.st_uid, 65534u);
    }
}

void CliHistoryTest::keepDaysSetting_data() {
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<int>("changesKept");
    QTest::newRow("no setting") << QByteArray{} << 4;
    QTest::newRow("a day") << QByteArray{"[history]\nkeepDays=1\n"} << 3;
    QTest::newRow("no number") << QByteArray{"[history]\nkeepDays=soon\n"} << 4;
    QTest::newRow("none at all") << QByteArray{"[history]\nkeepDays=0\n"} << 3;
}

// Reds' price of thirty days ago goes at the first recording once it is past the kept days, as
// the price after it is also past them; Ambers' one price stays, as the odds at the cut-off.
void CliHistoryTest::keepDaysSetting() {
    QFETCH(QByteArray, settings);
    QFETCH(int, changesKept);
    const HistoryFolder folder;
    QVERIFY(QDir{folder.config.path()}.mkpath(QStringLiteral("brenlow")));
    QVERIFY(writeFile(folder.config.filePath(QStringLiteral("brenlow/brenlow.conf")), settings));
    {
        constexpr std::int64_t Day = 24 * 60 * 60;
        const std::int64_t now = QDateTime::currentSecsSinceEpoch();
        const auto feed = [](const char* redsOdds, std::int64_t time) {
            return FeedRecord{
                "stamp",
                time,
                {{{"soccer", "2026-12-20 15:00", "Reds", "Blues"}, {redsOdds, "+250", "+130"}},
                 {{"soccer", "2026-12-21 14:00", "Ambers", "Greys"}, {"+105", "+220", "-115"}}}};
        };
        OddsHistory history{folder.historyPath().toStdString()};
        // Its last prices are those of odds.xml, which the Update therefore records no more.
        history.record(feed("-140", now - 30 * Day));
        history.record(feed("-150", now - 29 * Day));
    }
    QVERIFY(ranWell(folder.update(NewFeed, {})));
    QCOMPARE(sqlite(folder.historyPath(), "SELECT count(*) FROM changes"),
             std::to_string(changesKept));
}

QTEST_MAIN(CliHistoryTest)
#include "cli_history_test.moc"
