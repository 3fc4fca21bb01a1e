#include "app/crisp_icon.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace {
constexpr double Scales[] = {1.25, 1.5, 2.0};
} // namespace

void addCrispSizes(QIcon& icon, const QString& png, const QString& svg) {
    const QPixmap bitmap{png};
    icon.addPixmap(bitmap);
    QSvgRenderer renderer{svg};
    for (const double scale : Scales) {
        QImage image{(QSizeF{bitmap.size()} * scale).toSize(), QImage::Format_ARGB32_Premultiplied};
        image.fill(Qt::transparent);
        QPainter painter{&image};
        renderer.render(&painter);
        painter.end();
        icon.addPixmap(QPixmap::fromImage(image));
    }
}

QIcon crispIcon(const QString& png, const QString& svg) {
    QIcon icon;
    addCrispSizes(icon, png, svg);
    return icon;
}
