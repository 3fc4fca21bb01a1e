/*
 * Builds the window fixture the app tests share. Each TestWindow owns a fresh temporary folder,
 * writes the odds fixture into it as odds.xml unless given null, and only then builds the
 * MainWindow on that folder, with a RecordingOutput in place of real boxes and browser launches.
 * The one-time application setup runs before the first window. A separate helper swaps the desktop
 * URL opener for a shell script that lists its own open descriptors, so a test can see which files
 * a started browser inherits.
 */
#include "app_test_support.h"

#include "app/application.h"
#include "platform/qt/desktop_output.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <thread>

// The XML comment after the declaration is the stamp that becomes the window's label.
const char* const OddsFixture = R"(<?xml version="1.0"?>
<!--12-12-2026 21:30:05 GMT-->
<Competition id="SOC" sprtyp="FB" compno="17" name="League">
  <Match id="1">
      <Name>Reds v Blues</Name>
      <Date>2026-12-13 15:00</Date>
    <Bet type="SM">
      <line name="odds1">-150</line>
      <line name="oddsdraw">+250</line>
      <line name="odds2">+130</line>
    </Bet>
  </Match>
  <Match id="2">
      <Name>Greens v Whites</Name>
      <Date>2026-12-14 17:30</Date>
    <Bet type="SM">
      <line name="odds1">+110</line>
      <line name="oddsdraw">+240</line>
      <line name="odds2">-120</line>
    </Bet>
  </Match>
</Competition>
<Competition id="WNBA" sprtyp="BK" compno="4" name="Hoops">
  <Match id="3">
      <Name>Suns v Moons</Name>
      <Date>2026-12-15 20:00</Date>
    <Bet type="SM">
      <line name="odds1">150</line>
      <line name="odds2">-170</line>
    </Bet>
  </Match>
</Competition>
)";

TestWindow::TestWindow(const char* odds, const std::string& feedUrl) {
    setUpTestApplication();
    // A null `odds` leaves the folder without odds.xml, which is how tests reach the start's "File
    // not found".
    if (odds)
        writeOdds(odds);
    // Built last, so the window starts on a folder that already holds any odds written above.
    window = std::make_unique<MainWindow>(output, feed(feedUrl));
}

FeedLocation TestWindow::feed(const std::string& feedUrl) const {
    return {dir.path().toStdString(), feedUrl};
}

void TestWindow::writeOdds(const char* odds) const {
    // Truncate makes a second write replace the earlier odds whole instead of leaving old bytes
    // past the new end.
    QFile file{dir.filePath(QStringLiteral("odds.xml"))};
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(odds);
}

void TestWindow::removeOdds() const {
    QFile::remove(dir.filePath(QStringLiteral("odds.xml")));
}

void setUpTestApplication() {
    // The static's initializer runs on the first call only, so each later TestWindow skips
    // setUpApplication.
    static const bool done = [] {
        setUpApplication();
        return true;
    }();
    (void)done;
}

std::vector<std::string> descriptorsOfStartedBrowser() {
    QTemporaryDir scratch;
    const QString opener = scratch.filePath(QStringLiteral("opener"));
    const QString report = scratch.filePath(QStringLiteral("descriptors"));
    QFile script{opener};
    if (!script.open(QIODevice::WriteOnly))
        return {};
    // The last descriptor listed may be the listing's own, gone by the time it is read.
    script.write(("#!/bin/sh\nfor fd in /proc/$$/fd/*; do readlink \"$fd\"; done > \"" + report +
                  ".part\"\nmv \"" + report + ".part\" \"" + report + "\"\n")
                     .toUtf8());
    // Closed before the permissions change and the launch, so the script's bytes are on disk when
    // the opener runs it.
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The script goes in as the opener, so the launch runs it instead of a browser; it writes a
    // .part file and renames it, so once the report exists it is whole.
    openInBrowser("http://127.0.0.1/", opener);
    QFile result{report};
    // Polls at most 200 times, 50 ms apart, about ten seconds; a report that never appears fails
    // the open below and gives an empty list.
    for (int wait = 0; wait < 200 && !result.exists(); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds{50});
    std::vector<std::string> paths;
    if (!result.open(QIODevice::ReadOnly))
        return paths;
    for (const QByteArray& line : result.readAll().split('\n'))
        if (!line.isEmpty())
            paths.push_back(line.toStdString());
    return paths;
}
