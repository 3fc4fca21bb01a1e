#include "app/table/odds_grid.h"
#include "app_test_support.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

// The settings file is used only when it is a regular file or a link to one. Anything else in its
// place keeps the defaults, is one warning and is never written. A FIFO would hold the window in
// open for ever: ctest's time limit ends this test if it does.
class SettingsFileTest : public QObject {
    Q_OBJECT
private slots:
    void settingsFile_data();
    void settingsFile();
};

namespace {

enum class Planted { Fifo, Folder, LinkToFifo, LinkToDevice, File, LinkToFile };

// Settings that differ from the defaults, so that a window that read them shows it.
const QByteArray MovementOff = "[history]\nshowMovement=false\n";

bool plant(Planted kind, const QString& path, const QString& elsewhere) {
    const QByteArray target = QFile::encodeName(elsewhere);
    const auto written = [](const QString& file) {
        QFile out{file};
        return out.open(QIODevice::WriteOnly) && out.write(MovementOff) == MovementOff.size();
    };
    const auto linked = [&](const char* to) {
        return ::symlink(to, QFile::encodeName(path).constData()) == 0;
    };
    switch (kind) {
    case Planted::Fifo:
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    case Planted::Folder:
        return QDir{}.mkdir(path);
    case Planted::LinkToFifo:
        return ::mkfifo(target.constData(), 0600) == 0 && linked(target.constData());
    case Planted::LinkToDevice:
        return linked("/dev/null");
    case Planted::File:
        return written(path);
    case Planted::LinkToFile:
        return written(elsewhere) && linked(target.constData());
    }
    return false;
}

// The kind of file at `path` itself, and what a link there names.
QString identity(const QString& path) {
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return QStringLiteral("missing");
    return QString::number(status.st_mode & S_IFMT, 8) + u' ' + QFile::symLinkTarget(path);
}

} // namespace

void SettingsFileTest::settingsFile_data() {
    QTest::addColumn<Planted>("kind");
    QTest::addColumn<bool>("used");
    QTest::newRow("FIFO") << Planted::Fifo << false;
    QTest::newRow("folder") << Planted::Folder << false;
    QTest::newRow("link to a FIFO") << Planted::LinkToFifo << false;
    QTest::newRow("link to a device") << Planted::LinkToDevice << false;
    QTest::newRow("file") << Planted::File << true;
    QTest::newRow("link to a file") << Planted::LinkToFile << true;
}

// A file that is used gives its settings and keeps the user's next choice; anything else gives
// the defaults and one warning, on the "Last Updated" tooltip and to the output, also after a
// choice, and stays as it was.
void SettingsFileTest::settingsFile() {
    QFETCH(Planted, kind);
    QFETCH(bool, used);
    const QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    QVERIFY(QDir{config.path()}.mkdir(QStringLiteral("brenlow")));
    const QString path = config.filePath(QStringLiteral("brenlow/brenlow.conf"));
    QVERIFY(plant(kind, path, config.filePath(QStringLiteral("elsewhere"))));
    const QString before = identity(path);
    const QString warning =
        QStringLiteral("Settings file not used: %1 is not a regular file").arg(path);
    const std::vector<std::string> warned =
        used ? std::vector<std::string>{} : std::vector{"warning: " + warning.toStdString()};

    {
        TestWindow test;
        auto* grid = test.control<OddsGrid>("oddsGrid");
        QCOMPARE(grid->movementShown(), !used);
        QCOMPARE(test.control<QWidget>("lastUpdatedLabel")->toolTip(), used ? QString{} : warning);
        grid->setMovementShown(used);
        QCOMPARE(test.output.shown, warned);
    }
    QCOMPARE(identity(path).section(u' ', 1), before.section(u' ', 1));
    if (!used)
        QCOMPARE(identity(path), before);

    // The choice was kept only where the file was used; the defaults otherwise.
    TestWindow next;
    QCOMPARE(next.control<OddsGrid>("oddsGrid")->movementShown(), true);
    QCOMPARE(next.output.shown, warned);
}

QTEST_MAIN(SettingsFileTest)
#include "settings_file_test.moc"
