/*
 * Wraps a QPainter for one stretch of drawing in device pixels. The constructor saves the painter
 * and sets a world transform that undoes the device transform, so drawing lands on device pixels
 * directly, and the destructor restores it. Logical places are mapped through the saved transform
 * and rounded; widths are scaled by its m11 factor.
 */
#include "app/history_window/whole_pixel_painter.h"

#include <algorithm>

namespace {

// Scales read back from a transform carry rounding noise; 2 must stay 2.
constexpr double ScaleTolerance = 1e-6;

} // namespace

WholePixelPainter::WholePixelPainter(QPainter& painter)
    : m_painter{painter}, m_toDevice{painter.deviceTransform()}, m_scale{m_toDevice.m11()} {
    m_painter.save();
    m_painter.setWorldTransform(m_toDevice.inverted());
}

WholePixelPainter::~WholePixelPainter() {
    m_painter.restore();
}

int WholePixelPainter::x(double logical, int width) const {
    // Half the width is subtracted to centre the band: logical 10 at scale 1.5 maps to 15, and a
    // band 3 wide starts at qRound(13.5) = 14.
    return qRound(m_toDevice.map(QPointF{logical, 0}).x() - width / 2.0);
}

int WholePixelPainter::y(double logical, int width) const {
    return qRound(m_toDevice.map(QPointF{0, logical}).y() - width / 2.0);
}

QRect WholePixelPainter::rect(const QRectF& logical) const {
    // The far edges step back one pixel because QRect's right and bottom are inclusive: logical 0
    // to 10 at scale 1.5 covers pixels 0 to 14.
    return QRect{QPoint{x(logical.left()), y(logical.top())},
                 QPoint{x(logical.right()) - 1, y(logical.bottom()) - 1}};
}

int WholePixelPainter::width(double logical) const {
    // Truncates: 1 at scale 1.5 gives 1 and at scale 2 gives 2, and the tolerance keeps a product
    // read back as 1.9999999 at 2.
    return std::max(1, int(logical * m_scale + ScaleTolerance));
}

int WholePixelPainter::roundedWidth(double logical) const {
    // 0.6 at scale 1.5 is 0.9, which rounds to 1.
    return std::max(1, qRound(logical * m_scale));
}

void WholePixelPainter::drawBand(QPoint from, QPoint to, const QPen& pen) {
    // The line runs along the band's middle, so the pen covers whole pixels on either side.
    const double half = pen.width() / 2.0;
    m_painter.setPen(pen);
    // A horizontal band shifts down by half the pen and any other shifts right: a pen 3 wide from
    // y 10 covers rows 10 to 12.
    if (from.y() == to.y())
        m_painter.drawLine(QPointF(from.x(), from.y() + half), QPointF(to.x(), to.y() + half));
    else
        m_painter.drawLine(QPointF(from.x() + half, from.y()), QPointF(to.x() + half, to.y()));
}
