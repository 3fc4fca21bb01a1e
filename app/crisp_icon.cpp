#include "app/crisp_icon.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QImage>
#include <QImageReader>
#include <QPaintDevice>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include <algorithm>
#include <vector>

namespace {

constexpr double Scales[] = {1.25, 1.5, 2.0};

// Qt's own PNG reader alone: left to find the format, QImageReader would first load every image
// format plug-in installed to ask each whether it reads PNG.
void readPngOnly(QImageReader& reader) {
    reader.setFormat("png");
    reader.setAutoDetectImageFormat(false);
}

QPixmap readBitmap(const QString& png) {
    QImageReader reader{png};
    readPngOnly(reader);
    return QPixmap::fromImage(reader.read());
}

// Hands out the bitmaps once read and the drawings once drawn. Which picture answers a size is
// chosen among all of them, by the rule of Qt's own pixmap icon: the smallest at least as large
// as the size, else the largest. The pictures given so far sit in a QIcon of Qt's, which then
// scales the chosen one and makes the disabled look exactly as when every picture was drawn at
// start.
class CrispIconEngine : public QIconEngine {
public:
    explicit CrispIconEngine(const QList<CrispSize>& sizes) {
        for (const CrispSize& size : sizes) {
            const QSize bitmap = bitmapSize(size.png);
            add({bitmap, size.png, {}});
            for (const double scale : Scales)
                add({(QSizeF{bitmap} * scale).toSize(), {}, size.svg});
        }
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        const QPaintDevice* device = painter->device();
        const qreal scale = device ? device->devicePixelRatio() : qApp->devicePixelRatio();
        painter->drawPixmap(rect, pixmap(rect.size() * scale, mode, state));
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        const Picture* picture = bestMatch(size);
        if (!picture)
            return {};
        QSize actual = picture->size;
        if (actual.width() > size.width() || actual.height() > size.height())
            actual.scale(size, Qt::KeepAspectRatio);
        return actual;
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        Picture* picture = bestMatch(size);
        if (!picture)
            return {};
        if (!picture->given) {
            m_given.addPixmap(picture->png.isEmpty() ? drawn(*picture) : readBitmap(picture->png));
            picture->given = true;
        }
        // At a ratio of 1 the QIcon asks its engine for exactly this size.
        return m_given.pixmap(size, 1.0, mode, state);
    }

    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        QList<QSize> sizes;
        if (mode == QIcon::Normal && state == QIcon::Off) {
            for (const Picture& picture : m_pictures)
                sizes.push_back(picture.size);
        }
        return sizes;
    }

    bool isNull() override { return m_pictures.empty(); }
    QString key() const override { return QStringLiteral("CrispIconEngine"); }
    QIconEngine* clone() const override { return new CrispIconEngine{*this}; }

private:
    // A picture of one size: the bitmap `png` or the drawing of `svg`.
    struct Picture {
        QSize size;
        QString png;
        QString svg;
        bool given = false;
    };

    CrispIconEngine(const CrispIconEngine&) = default;

    void add(const Picture& picture) {
        if (picture.size.isEmpty())
            return;
        for (Picture& earlier : m_pictures) {
            if (earlier.size == picture.size) {
                earlier = picture;
                return;
            }
        }
        m_pictures.push_back(picture);
    }

    // Between two of the same area the later wins, as in Qt's.
    Picture* bestMatch(const QSize& size) {
        const auto area = [](const QSize& s) { return qint64{s.width()} * s.height(); };
        const qint64 wanted = area(size);
        Picture* best = nullptr;
        for (Picture& picture : m_pictures) {
            const qint64 later = area(picture.size);
            const qint64 earlier = best ? area(best->size) : 0;
            if (!best || (std::min(later, earlier) >= wanted ? later <= earlier : later >= earlier))
                best = &picture;
        }
        return best;
    }

    static QPixmap drawn(const Picture& picture) {
        QImage image{picture.size, QImage::Format_ARGB32_Premultiplied};
        image.fill(Qt::transparent);
        QPainter painter{&image};
        QSvgRenderer{picture.svg}.render(&painter);
        painter.end();
        return QPixmap::fromImage(image);
    }

    std::vector<Picture> m_pictures;
    // The pictures read or drawn so far.
    QIcon m_given;
};

} // namespace

QIcon crispIcon(const QList<CrispSize>& sizes) {
    return QIcon{new CrispIconEngine{sizes}};
}

QSize bitmapSize(const QString& png) {
    QImageReader reader{png};
    readPngOnly(reader);
    return reader.size();
}
