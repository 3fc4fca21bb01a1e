/*
 * Checks which address each link control of the main window hands to the desktop output, and that
 * launching a browser leaves the window and the launched process as they should be. Most tests
 * build a TestWindow and read its recording output's `shown` list, whose entries are "open: "
 * followed by an address. Clicks go through QTest, so the window's own handlers run. Where the
 * sport matters, Basketball is clicked before the link. Two tests call openInBrowser directly or
 * read /proc/self/fd to see what the started process receives and holds.
 */
#include "app_test_support.h"
#include "links/links.h"

#include "odds/string_grid.h"
#include "platform/qt/desktop_output.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <system_error>

// BET NOW, More Bets, SIGN-UP, Logon, the footer and a double click on the table.
class LinkButtonsTest : public QObject {
    Q_OBJECT
private slots:
    void addresses_data();
    void addresses();
    void doubleClickOnTable_data();
    void doubleClickOnTable();
    void failingLauncherChangesNothing();
    void launcherGetsTheExactAddress();
    void startedBrowserHoldsNoFileOfTheFeedFolder();
};

namespace {

// The addresses themselves are the links tests' concern; here, which control opens which.
const std::string BetNowFB = "open: " + links::betNowAddress("FB");
const std::string BetNowBK = "open: " + links::betNowAddress("BK");

void click(QWidget* widget) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// Sends the whole sequence a desktop sends for a double click (press, release, double-click,
// release), so a handler sees the double-click after a completed first click.
void doubleClick(QWidget* target, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mousePress(target, button, {}, at);
    QTest::mouseRelease(target, button, {}, at);
    QTest::mouseDClick(target, button, {}, at);
    QTest::mouseRelease(target, button, {}, at);
}

} // namespace

void LinkButtonsTest::addresses_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("basketball");
    QTest::addColumn<QString>("shown");
    // `shown` is a std::string because the expected text is built by concatenating with the links
    // functions.
    const struct {
        const char* name;
        const char* control;
        bool basketball;
        std::string shown;
    } rows[] = {
        {"BET NOW at start", "betNowButton", false, BetNowFB},
        {"BET NOW after Basketball", "betNowButton", true, BetNowBK},
        {"More Bets at start", "moreBetsButton", false, BetNowFB},
        {"More Bets after Basketball", "moreBetsButton", true, BetNowBK},
        {"SIGN-UP", "signUpButton", false, "open: " + links::signUpAddress()},
        {"Logon", "logonButton", true, "open: " + links::logonAddress()},
        {"footer", "footerLink", false, "open: " + links::makerAddress()},
    };
    for (const auto& row : rows)
        QTest::newRow(row.name) << QString::fromLatin1(row.control) << row.basketball
                                << QString::fromStdString(row.shown);
}

void LinkButtonsTest::addresses() {
    QFETCH(QString, control);
    QFETCH(bool, basketball);
    QFETCH(QString, shown);
    TestWindow window;
    if (basketball)
        click(window.control("basketballButton"));
    click(window.control(qPrintable(control)));
    QCOMPARE(window.output.shown, std::vector<std::string>{shown.toStdString()});
    // The counts of '?' (3 for SIGN-UP, 2 for BET NOW) pin the shape of those query strings beyond
    // the plain equality above.
    const auto questionMarks = shown.count(u'?');
    if (control == "signUpButton")
        QCOMPARE(questionMarks, 3);
    if (control == "betNowButton")
        QCOMPARE(questionMarks, 2);
}

void LinkButtonsTest::doubleClickOnTable_data() {
    QTest::addColumn<QString>("area");
    QTest::addColumn<bool>("withMatches");
    QTest::addColumn<int>("opened");
    QTest::newRow("title row") << "title" << true << 1;
    QTest::newRow("match row") << "row" << true << 1;
    QTest::newRow("empty part") << "empty" << true << 1;
    // With a feed that has no matches, a double click still opens BET NOW once; only the right
    // button and the scroll bar open nothing.
    QTest::newRow("table without matches") << "row" << false << 1;
    QTest::newRow("right button") << "right" << true << 0;
    QTest::newRow("scroll bar") << "scroll bar" << true << 0;
}

void LinkButtonsTest::doubleClickOnTable() {
    QFETCH(QString, area);
    QFETCH(bool, withMatches);
    QFETCH(int, opened);
    // This fixture text holds no matches, so the table has no rows.
    TestWindow window{withMatches ? OddsFixture : "<?xml?>\n<!-- -->\n"};
    window.window->show();
    auto* table = window.control<QTableView>("oddsGrid");
    QWidget* cells = table->viewport();
    if (area == "title")
        doubleClick(table->horizontalHeader()->viewport(), {20, 7});
    else if (area == "row")
        doubleClick(cells, {20, 7});
    else if (area == "empty")
        doubleClick(cells, {cells->width() - 5, cells->height() - 5});
    else if (area == "right")
        doubleClick(cells, {20, 7}, Qt::RightButton);
    else {
        // Widening column 5 to 900 pixels forces a horizontal scroll bar. Its visibility is
        // awaited because the layout updates later.
        table->horizontalHeader()->resizeSection(5, 900);
        QScrollBar* bar = table->horizontalScrollBar();
        QTRY_VERIFY(bar->isVisible());
        doubleClick(bar, bar->rect().center());
    }
    // Soccer is the sport at start, so each expected opening is the FB address; `opened` of 0
    // gives an empty list.
    QCOMPARE(window.output.shown, std::vector<std::string>(opened, BetNowFB));
}

// A recording output whose launches go to an opener that does not exist.
class FailingLauncher : public RecordingOutput {
public:
    void openUrl(const std::string& url) override {
        // The opener path does not exist, so every launch through this output fails.
        openInBrowser(url, QStringLiteral("/nonexistent/opener"));
    }
};

void LinkButtonsTest::failingLauncherChangesNothing() {
    TestWindow files;
    FailingLauncher output;
    MainWindow window{output, files.feed("http://127.0.0.1:9/unused")};
    // The grid's revision is captured so that the comparison below proves no rebuild followed a
    // failed launch.
    const unsigned long long revision = window.board().grid().revision();
    for (const char* name :
         {"betNowButton", "moreBetsButton", "signUpButton", "logonButton", "footerLink"})
        click(window.findChild<QWidget*>(QString::fromLatin1(name)));
    doubleClick(window.findChild<QTableView*>(QStringLiteral("oddsGrid"))->viewport(), {20, 7});
    // Nothing is recorded, and the board's revision, sport and stamp caption stay as they were.
    QVERIFY(output.shown.empty());
    QCOMPARE(window.board().grid().revision(), revision);
    QCOMPARE(window.board().sport().sportCode, "FB");
    QCOMPARE(std::string{window.board().stampCaption()}, std::string{"12-12-2026\r\n21:30:05 GMT"});
}

// The opener is started directly, with the address as its one argument: no shell sees it.
void LinkButtonsTest::launcherGetsTheExactAddress() {
    const QTemporaryDir dir;
    const QString opener = dir.filePath(QStringLiteral("opener"));
    QFile script{opener};
    QVERIFY(script.open(QIODevice::WriteOnly));
    // The script writes the argument count and $1 to a .part file, then renames it to .out. The
    // .out file therefore only appears complete, which is what the wait below relies on.
    script.write(
        "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"$0.part\" && mv \"$0.part\" \"$0.out\"\n");
    script.close();
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    // The address carries shell metacharacters. If a shell read it, "$(touch pwned)" would create
    // "pwned" in the working directory, which the last check rules out. The output "1\n" plus the
    // address proves it arrived as one verbatim argument.
    const std::string url = "http://h/a.exe?x=1;redir=/b.exe?c=d;e&f $(touch pwned) 'q' \"r\" *";
    openInBrowser(url, opener);
    QFile out{opener + QStringLiteral(".out")};
    QTRY_VERIFY_WITH_TIMEOUT(out.exists(), 10000);
    QVERIFY(out.open(QIODevice::ReadOnly));
    QCOMPARE(out.readAll().toStdString(), "1\n" + url + "\n");
    QVERIFY(!QFile::exists(QStringLiteral("pwned")));
}

namespace {

// Counts paths with `folder` as a string prefix.
int descriptorsUnder(const std::vector<std::string>& paths, const std::string& folder) {
    return static_cast<int>(std::ranges::count_if(
        paths, [&](const std::string& path) { return path.starts_with(folder); }));
}

// Each entry under /proc/self/fd is a symlink to an open file. Errors go to `error`, so an
// unreadable directory yields an empty list and an unreadable link an empty path.
std::vector<std::string> ownDescriptors() {
    std::vector<std::string> paths;
    std::error_code error;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", error))
        paths.push_back(std::filesystem::read_symlink(fd.path(), error).string());
    return paths;
}

} // namespace

// A rebuild that stops with an error keeps odds.xml open until the next one; a browser started
// meanwhile, which may run for hours, must not hold it too.
void LinkButtonsTest::startedBrowserHoldsNoFileOfTheFeedFolder() {
    TestWindow window;
    // These clicks leave at least one entry in `shown` and, as checked below, a descriptor open
    // under the feed folder.
    click(window.control("basketballButton"));
    click(window.control("decimalOption"));
    QVERIFY(!window.output.shown.empty());
    // The canonical path matches the resolved targets that /proc reports.
    const std::string folder = QDir{window.dir.path()}.canonicalPath().toStdString();
    QVERIFY(descriptorsUnder(ownDescriptors(), folder) > 0);

    // Whatever the test itself holds under the folder, the started browser must hold none of it.
    const std::vector<std::string> browser = descriptorsOfStartedBrowser();
    QVERIFY(!browser.empty());
    QCOMPARE(descriptorsUnder(browser, folder), 0);
}

QTEST_MAIN(LinkButtonsTest)
#include "link_buttons_test.moc"
