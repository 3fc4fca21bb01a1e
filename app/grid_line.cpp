#include "app/grid_line.h"

#include <QPainter>
#include <cmath>
#include <utility>

namespace {

// Scales read back from a transform carry rounding noise; 1 must stay 1.
constexpr double ScaleTolerance = 1e-6;

// The device pixels [begin, end) of one axis. A thin axis ends where the next cell begins and is
// as many pixels as one logical pixel can round to, so no background shows between a cell and
// its line; a long axis keeps its rounded ends.
std::pair<int, int> devicePixels(double begin, double end, double scale, bool thin) {
    const int last = qRound(end);
    if (!thin)
        return {qRound(begin), last};
    return {last - int(std::ceil(scale - ScaleTolerance)), last};
}

} // namespace

void fillGridLine(QPainter& painter, const QRect& line, const QColor& color) {
    const QTransform toDevice = painter.deviceTransform();
    const QRectF device = toDevice.mapRect(QRectF{line});
    const auto [left, right] =
        devicePixels(device.left(), device.right(), toDevice.m11(), line.width() == 1);
    const auto [top, bottom] =
        devicePixels(device.top(), device.bottom(), toDevice.m22(), line.height() == 1);
    const QRectF snapped{QPointF(left, top), QPointF(right, bottom)};
    painter.fillRect(toDevice.inverted().mapRect(snapped), color);
}
