#include "app/application.h"
#include "app/crisp_icon.h"
#include "app_test_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr double Scales[] = {1.0, 1.25, 1.5, 2.0};
constexpr QIcon::Mode Modes[] = {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected};

// Every drawing drawn up front into Qt's own pixmap icon, as the window once did at start: what
// the icon drawn on demand must hand out, pixel for pixel.
QIcon drawnUpFront(const QList<CrispSize>& sizes) {
    QIcon icon;
    for (const CrispSize& size : sizes) {
        const QPixmap bitmap{size.png};
        icon.addPixmap(bitmap);
        QSvgRenderer renderer{size.svg};
        for (const double scale : {1.25, 1.5, 2.0}) {
            QImage image{(QSizeF{bitmap.size()} * scale).toSize(),
                         QImage::Format_ARGB32_Premultiplied};
            image.fill(Qt::transparent);
            QPainter painter{&image};
            renderer.render(&painter);
            painter.end();
            icon.addPixmap(QPixmap::fromImage(image));
        }
    }
    return icon;
}

// The window icon's sizes: 16 and 32 have sources of their own.
QList<CrispSize> applicationSizes() {
    return {{":/icons/brenlow-16.png", ":/icons/brenlow-16.svg"},
            {":/icons/brenlow-24.png", ":/icons/brenlow.svg"},
            {":/icons/brenlow-32.png", ":/icons/brenlow-32.svg"},
            {":/icons/brenlow-48.png", ":/icons/brenlow.svg"}};
}

QImage imageOf(const QPixmap& pixmap) {
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// What `icon` paints into a picture of `size` at `scale`.
QImage painted(const QIcon& icon, const QSize& size, double scale, QIcon::Mode mode) {
    QImage image{(QSizeF{size} * scale).toSize(), QImage::Format_ARGB32_Premultiplied};
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter{&image};
    icon.paint(&painter, QRect{QPoint{}, size}, Qt::AlignCenter, mode);
    painter.end();
    return image;
}

} // namespace

Q_DECLARE_METATYPE(QList<CrispSize>)

class CrispIconTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void sameAsDrawnUpFront_data();
    void sameAsDrawnUpFront();
    void windowIconSameAsDrawnUpFront();
    void drawsOnlyWhenAsked();
};

void CrispIconTest::initTestCase() {
    setUpTestApplication();
}

void CrispIconTest::sameAsDrawnUpFront_data() {
    QTest::addColumn<QList<CrispSize>>("sizes");
    const QStringList glyphs =
        QDir{QStringLiteral(":/glyphs")}.entryList({QStringLiteral("*.png")}, QDir::Files);
    QVERIFY(!glyphs.isEmpty());
    for (const QString& glyph : glyphs) {
        QString svg = glyph;
        svg.replace(QStringLiteral(".png"), QStringLiteral(".svg"));
        QTest::newRow(qPrintable(glyph))
            << QList<CrispSize>{{":/glyphs/" + glyph, ":/glyphs/" + svg}};
    }
    QTest::newRow("application") << applicationSizes();
}

// At every scale, size and mode, in the order a window would ask, the same pixmap, size and
// painting as when everything was drawn at start: the hand-tuned bitmap where it fits, a
// drawing of the right size elsewhere, and never a blown-up bitmap.
void CrispIconTest::sameAsDrawnUpFront() {
    QFETCH(QList<CrispSize>, sizes);
    const QIcon expected = drawnUpFront(sizes);
    const QIcon icon = crispIcon(sizes);
    QCOMPARE(icon.isNull(), expected.isNull());
    for (const QIcon::Mode mode : Modes)
        QCOMPARE(icon.availableSizes(mode), expected.availableSizes(mode));

    QList<QSize> asked;
    for (const CrispSize& size : sizes)
        asked.push_back(QPixmap{size.png}.size());
    asked += {QSize{8, 8}, QSize{20, 20}, QSize{40, 24}, QSize{64, 64}, QSize{200, 200}};
    for (const double scale : Scales) {
        for (const QSize& size : asked) {
            for (const QIcon::Mode mode : Modes) {
                const QString where = QStringLiteral("scale %1, %2x%3, mode %4")
                                          .arg(scale)
                                          .arg(size.width())
                                          .arg(size.height())
                                          .arg(mode);
                const QPixmap pixmap = icon.pixmap(size, scale, mode);
                const QPixmap wanted = expected.pixmap(size, scale, mode);
                QVERIFY2(imageOf(pixmap) == imageOf(wanted), qPrintable(where));
                QVERIFY2(pixmap.devicePixelRatio() == wanted.devicePixelRatio(), qPrintable(where));
                QVERIFY2(icon.actualSize(size, mode) == expected.actualSize(size, mode),
                         qPrintable(where));
                QVERIFY2(painted(icon, size, scale, mode) == painted(expected, size, scale, mode),
                         qPrintable(where));
            }
        }
    }
}

// The icon the application hands to the desktop has the window icon's sources at each size.
void CrispIconTest::windowIconSameAsDrawnUpFront() {
    const QIcon expected = drawnUpFront(applicationSizes());
    const QIcon icon = QApplication::windowIcon();
    QCOMPARE(icon.availableSizes(), expected.availableSizes());
    for (const QSize& size : expected.availableSizes())
        QVERIFY2(imageOf(icon.pixmap(size, 1.0)) == imageOf(expected.pixmap(size, 1.0)),
                 qPrintable(QString::number(size.width())));
}

// A drawing is drawn when a pixmap of its size is first asked for, not when the icon is made:
// the source, written only after the icon handed out its bitmap, is what shows at scale 2.
void CrispIconTest::drawsOnlyWhenAsked() {
    QTemporaryDir dir;
    const QString png = QStringLiteral(":/glyphs/soccer.png");
    const QString svg = dir.filePath(QStringLiteral("soccer.svg"));
    const QIcon icon = crispIcon({{png, svg}});
    const QSize size = QPixmap{png}.size();
    QCOMPARE(imageOf(icon.pixmap(size, 1.0)), imageOf(QPixmap{png}));

    QVERIFY(QFile::copy(QStringLiteral(":/glyphs/soccer.svg"), svg));
    const QIcon expected = drawnUpFront({{png, QStringLiteral(":/glyphs/soccer.svg")}});
    QCOMPARE(imageOf(icon.pixmap(size, 2.0)), imageOf(expected.pixmap(size, 2.0)));
}

QTEST_MAIN(CrispIconTest)
#include "crisp_icon_test.moc"
