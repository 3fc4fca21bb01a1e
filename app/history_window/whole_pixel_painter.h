#pragma once

#include <QPainter>
#include <QTransform>

// Draws in whole device pixels: a line as a band of them, equally thick wherever it lies, so
// that no line blurs at scales such as 1.25 and 1.5. While it lives, the painter's coordinates
// are the device's own; the places it gives are device pixels of logical places.
class WholePixelPainter {
public:
    explicit WholePixelPainter(QPainter& painter);
    ~WholePixelPainter();
    WholePixelPainter(const WholePixelPainter&) = delete;
    WholePixelPainter& operator=(const WholePixelPainter&) = delete;

    QPainter& painter() { return m_painter; }
    // The device pixel where a band of `width` pixels centred on the logical place starts.
    int x(double logical, int width = 0) const;
    int y(double logical, int width = 0) const;
    // The device pixels a logical rectangle covers.
    QRect rect(const QRectF& logical) const;
    // A logical width in whole device pixels, never more than it scales to: a hairline stays
    // one pixel up to scale 2.
    int width(double logical) const;
    // A logical width in whole device pixels, rounded.
    int roundedWidth(double logical) const;

    // A band from (x1, y) to (x2, y) or from (x, y1) to (x, y2), `pen.width()` pixels thick to
    // the right of or below the line, its dashes starting at its first end.
    void drawBand(QPoint from, QPoint to, const QPen& pen);

private:
    QPainter& m_painter;
    const QTransform m_toDevice;
    const double m_scale;
};
