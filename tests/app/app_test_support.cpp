#include "app_test_support.h"

#include "app/application.h"

#include <QFile>
#include <QTest>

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
    if (odds)
        writeOdds(odds);
    window = std::make_unique<MainWindow>(output, feedDir(), feedUrl);
}

std::string TestWindow::feedDir() const {
    return dir.path().toStdString() + '/';
}

void TestWindow::writeOdds(const char* odds) const {
    QFile file{dir.filePath(QStringLiteral("odds.xml"))};
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(odds);
}

void TestWindow::removeOdds() const {
    QFile::remove(dir.filePath(QStringLiteral("odds.xml")));
}

void setUpTestApplication() {
    static const bool done = [] {
        setUpApplication();
        return true;
    }();
    (void)done;
}
