/*
 * Draws one match's prices over time as step lines, one line for each price, over a grid with a
 * legend above it and labelled axes. plot() works out the whole layout again from the widget's
 * size, font and steps on every paint and readout: first the plot's rows, then the price axis,
 * then the label width that sets the left edge, then the time ticks. Bands go through a
 * WholePixelPainter so that lines and grid fall on whole device pixels, and the text is drawn
 * afterwards with the plain painter. Pointer moves give a readout of the step in force under the
 * pointer.
 */
#include "app/history_window/odds_step_chart.h"

#include "app/history_window/price_step_model.h"
#include "app/history_window/whole_pixel_painter.h"
#include "platform/qt/shown_text.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// How each price's line is told apart: by colour (a palette that colour-blind eyes can tell
// apart), by dash and by marker.
enum class Marker { Circle, Square, Triangle };
struct LineLook {
    QColor color;
    // Dash lengths count in pen widths, as Qt counts them, so a pattern scales with the rounded
    // line width.
    QList<qreal> dashes; // in line widths; empty for a solid line
    Marker marker;
};
// Each entry pairs a colour with its own dash and marker, so the lines still differ without
// colour.
const LineLook LineLooks[PriceCount] = {
    {QColor{0x00, 0x72, 0xB2}, {}, Marker::Circle},
    {QColor{0x00, 0x9E, 0x73}, {4, 2}, Marker::Square},
    {QColor{0xD5, 0x5E, 0x00}, {1, 2}, Marker::Triangle},
};

// Sizes in logical pixels.
constexpr double LineWidth = 2;
constexpr double MarkerSize = 8;
constexpr double LegendSample = 30;
constexpr double LegendGap = 18;
// The data rect is the plot area shrunk by DataPad on three sides and by RunOnPad on the right.
constexpr double DataPad = 12;  // between the area's edge and the outermost points
constexpr double RunOnPad = 36; // where the last prices run on past the last change
// This is the least vertical room per price tick; plot() divides the data height by it to get the
// tick count.
constexpr double PriceTickSpacing = 32;
constexpr double TimeTickGap = 16;

const QColor GridColor{0xE0, 0xE0, 0xE0};
const QColor AxisColor{0x80, 0x80, 0x80};
const QColor OutOfFeedColor{0xF2, 0xF2, 0xF2};
const QColor GuideColor{0x60, 0x60, 0x60};

} // namespace

namespace {

QPen linePen(const LineLook& look, int width) {
    // Flat caps end a band exactly at its end points, and the ends of horizontal runs and risers
    // are placed by hand in drawLine.
    QPen pen{look.color, double(width), Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin};
    if (!look.dashes.isEmpty())
        pen.setDashPattern(look.dashes);
    return pen;
}

void drawMarker(QPainter& painter, Marker marker, QPointF centre, double size, const QColor& fill,
                const QColor& edge) {
    // Only markers are antialiased; the hint is turned off again so the bands after it keep hard
    // pixel edges.
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The outline grows with the marker, an eighth of its size, but never gets thinner than 1.
    painter.setPen(QPen{edge, std::max(1.0, size / 8)});
    painter.setBrush(fill);
    const QRectF box{centre.x() - size / 2, centre.y() - size / 2, size, size};
    switch (marker) {
    case Marker::Circle:
        painter.drawEllipse(box);
        break;
    case Marker::Square:
        // The square is inset by a tenth of the size on each side, so it fills 80% of the box.
        painter.drawRect(box.adjusted(size / 10, size / 10, -size / 10, -size / 10));
        break;
    case Marker::Triangle:
        // The triangle's apex is at the top centre and its base is along the box's bottom.
        painter.drawPolygon(
            QPolygonF{{QPointF{centre.x(), box.top()}, box.bottomRight(), box.bottomLeft()}});
        break;
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
}

} // namespace

OddsStepChart::OddsStepChart(QWidget* parent) : QWidget{parent} {
    // Tracking gives mouseMoveEvent with no button held, so the readout follows the pointer.
    setMouseTracking(true);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
}

void OddsStepChart::setModel(const PriceStepModel& model) {
    const auto show = [this, &model] {
        showSteps(model.steps(), model.format(), model.decimalSeparator());
    };
    // The lambda keeps a reference to the model, which is read again on every reset.
    connect(&model, &QAbstractItemModel::modelReset, this, show);
    show();
}

void OddsStepChart::showSteps(std::vector<PriceStep> steps, OddsFormat format,
                              char decimalSeparator) {
    m_steps = std::move(steps);
    m_format = format;
    m_decimalSeparator = decimalSeparator;
    update();
    // Only the pointer's x is kept, so the readout is taken at the middle of the widget's height,
    // which is inside the plot's rows when the widget is tall enough.
    if (m_pointerX)
        emit readoutChanged(readoutAt(QPoint{*m_pointerX, height() / 2}));
}

QSize OddsStepChart::sizeHint() const {
    return QSize{600, 320};
}

QSize OddsStepChart::minimumSizeHint() const {
    const QFontMetricsF metrics{font()};
    double legend = 0;
    for (const char* name : PriceNames)
        legend +=
            LegendSample + 6 + metrics.horizontalAdvance(QString::fromLatin1(name)) + LegendGap;
    // The widest price label is allowed for here, plus the 12-pixel gap that plot() puts before
    // the area.
    const double labels = metrics.horizontalAdvance(QStringLiteral("-10000")) + 12;
    // There is room for two date-wide time ticks, the data padding on the left and the run-on on
    // the right.
    const double times =
        2 * (metrics.horizontalAdvance(QStringLiteral("0000-00-00")) + TimeTickGap) + DataPad +
        RunOnPad;
    // The plot's area between the legend above and the time labels below, as plot() lays out.
    const double height = metrics.height() * 4 + 8 + 2 * DataPad + 2 * PriceTickSpacing;
    return QSize{static_cast<int>(std::ceil(labels + std::max(legend, times) + 12)),
                 static_cast<int>(std::ceil(height))};
}

// This maps time linearly across the data rect; with from 0, to 100, left 50 and width 200, time
// 25 lands at 100. A single moment sits at the left edge.
double OddsStepChart::Plot::x(std::int64_t time) const {
    if (to == from)
        return data.left();
    return data.left() + double(time - from) / double(to - from) * data.width();
}

// Low is at the bottom and high at the top; priceAxis widens a range with no height, so high is
// always above low.
double OddsStepChart::Plot::y(double value) const {
    return data.bottom() - (value - prices.low) / (prices.high - prices.low) * data.height();
}

OddsStepChart::Plot OddsStepChart::plot() const {
    const QFontMetricsF metrics{font()};
    Plot plot;
    plot.area.setTop(metrics.height() * 2);
    // Two lines above hold the legend; two lines plus 8 pixels below hold the time labels and
    // their date row.
    plot.area.setBottom(height() - metrics.height() * 2 - 8);
    std::optional<double> low;
    std::optional<double> high;
    for (const PriceStep& step : m_steps)
        for (const std::optional<double>& value : step.value)
            if (value) {
                low = std::min(low.value_or(*value), *value);
                high = std::max(high.value_or(*value), *value);
            }
    // For example, an area 200 pixels high gives (200 - 24) / 32, which is 5 ticks.
    const int priceTicks = std::max(2, int((plot.area.height() - 2 * DataPad) / PriceTickSpacing));
    // The axis spans the lowest to the highest price present, with missing prices skipped.
    plot.prices = priceAxis(low.value_or(0), high.value_or(0), priceTicks, m_format);
    double labelWidth = 0;
    for (const double tick : plot.prices.ticks)
        labelWidth = std::max(labelWidth, metrics.horizontalAdvance(priceLabel(
                                              tick, plot.prices, m_format, m_decimalSeparator)));
    // The left edge has to follow the price axis, because it depends on the widest of that axis's
    // labels.
    plot.area.setLeft(std::ceil(labelWidth) + 12);
    plot.area.setRight(width() - 12);
    plot.data = plot.area.adjusted(DataPad, DataPad, -RunOnPad, -DataPad);
    if (!m_steps.empty()) {
        plot.from = m_steps.front().time;
        plot.to = m_steps.back().time;
    }
    const double tickWidth = metrics.horizontalAdvance(QStringLiteral("0000-00-00")) + TimeTickGap;
    // The time tick count comes from the data width, which is only known once the left edge is.
    plot.times = timeTicks(plot.from, plot.to, std::max(1, int(plot.data.width() / tickWidth)));
    double left = plot.area.left();
    for (int price = 0; price < PriceCount; ++price) {
        plot.legendSamples[price] =
            QRectF{left, metrics.height() / 2, LegendSample, metrics.height()};
        left += LegendSample + 6 +
                metrics.horizontalAdvance(QString::fromLatin1(PriceNames[price])) + LegendGap;
    }
    return plot;
}

QPointF OddsStepChart::pointAt(std::int64_t time, double value) const {
    const Plot p = plot();
    return QPointF{p.x(time), p.y(value)};
}

std::optional<std::int64_t> OddsStepChart::timeAt(const Plot& p, double x) const {
    // x is only accepted from the data rect's left edge to the area's right, so the run-on strip
    // after the last change is included.
    if (m_steps.empty() || x < p.data.left() || x >= p.area.right())
        return std::nullopt;
    if (p.to == p.from)
        return p.from;
    // Past the last change the prices run on, but nothing is known of the time there.
    const double across = std::min(1.0, (x - p.data.left()) / p.data.width());
    return p.from + std::llround(across * double(p.to - p.from));
}

QString OddsStepChart::readoutAt(QPoint place) const {
    const Plot p = plot();
    const std::optional<std::int64_t> time = timeAt(p, place.x());
    if (!time || place.y() < p.area.top() || place.y() >= p.area.bottom())
        return {};
    // This finds the first step after the time; the step before it is the one in force. Because x
    // is never left of the data rect, the time is never before the first step, so after is never
    // begin.
    const auto after =
        std::upper_bound(m_steps.begin(), m_steps.end(), *time,
                         [](std::int64_t t, const PriceStep& step) { return t < step.time; });
    const PriceStep& step = *(after - 1);
    const QString text = localTime(*time) + QStringLiteral(": ");
    if (!step.inFeed)
        return text + QStringLiteral("not in the feed");
    QStringList prices;
    for (int price = 0; price < PriceCount; ++price)
        prices += QString::fromLatin1(PriceNames[price]) + u' ' +
                  (step.shown[price].empty() ? QStringLiteral("none")
                                             : fromUtf8OrLatin1(shownPart(step.shown[price])));
    return text + prices.join(QStringLiteral(", "));
}

void OddsStepChart::paintEvent(QPaintEvent*) {
    QPainter painter{this};
    // An empty history gets a message instead of axes.
    if (m_steps.empty()) {
        painter.drawText(rect(), Qt::AlignCenter,
                         QStringLiteral("No odds recorded for this match"));
        return;
    }
    const Plot p = plot();
    {
        WholePixelPainter device{painter};
        drawGrid(device, p);
        for (int price = 0; price < PriceCount; ++price)
            drawLine(device, p, price);
        drawLegendSamples(device, p);
    }
    drawLabels(painter, p);
}

// The stretches out of the feed, the grid at the ticks, the pointer's time and the two axes.
void OddsStepChart::drawGrid(WholePixelPainter& device, const Plot& p) const {
    QPainter& painter = device.painter();
    const QRect area = device.rect(p.area);
    const int hairline = device.width(1);
    // Each step out of the feed is shaded from its own x up to the pixel before the next change,
    // or to the area's right edge for the last step.
    for (std::size_t i = 0; i < m_steps.size(); ++i)
        if (!m_steps[i].inFeed)
            painter.fillRect(QRect{QPoint{device.x(p.x(m_steps[i].time)), area.top()},
                                   QPoint{stepEnd(device, p, i) - 1, area.bottom()}},
                             OutOfFeedColor);
    for (const double tick : p.prices.ticks)
        painter.fillRect(area.left(), device.y(p.y(tick), hairline), area.width(), hairline,
                         GridColor);
    for (const TimeTick& tick : p.times)
        painter.fillRect(device.x(p.x(tick.time), hairline), area.top(), hairline, area.height(),
                         GridColor);
    if (m_pointerX && *m_pointerX >= p.area.left() && *m_pointerX < p.area.right())
        painter.fillRect(device.x(*m_pointerX, hairline), area.top(), hairline, area.height(),
                         GuideColor);
    // Both axes are drawn inside the area: the left edge's first column and, through bottom + 1 -
    // hairline, the bottom edge's last rows.
    painter.fillRect(area.left(), area.top(), hairline, area.height(), AxisColor);
    painter.fillRect(area.left(), area.bottom() + 1 - hairline, area.width(), hairline, AxisColor);
}

// Where step i's prices end: at the next change, or the plot's right edge for the last.
int OddsStepChart::stepEnd(const WholePixelPainter& device, const Plot& p, std::size_t i) const {
    // The last step runs to the area's right edge, past the data rect, into the run-on strip.
    return i + 1 < m_steps.size() ? device.x(p.x(m_steps[i + 1].time)) : device.x(p.area.right());
}

// One price's line: a run from each change of it to the next, a riser to the price after it,
// and a marker where it changed.
void OddsStepChart::drawLine(WholePixelPainter& device, const Plot& p, int price) const {
    QPainter& painter = device.painter();
    painter.save();
    painter.setClipRect(device.rect(p.area));
    // The line width is rounded to whole device pixels, and every band and corner below uses that
    // width.
    const int line = device.roundedWidth(LineWidth);
    const QPen pen = linePen(LineLooks[price], line);
    // A corner is the top-left pixel of a band line pixels thick, at a step's time and price.
    const auto corner = [&](std::size_t i) {
        return QPoint{device.x(p.x(m_steps[i].time), line),
                      device.y(p.y(*m_steps[i].value[price]), line)};
    };
    const auto hasPrice = [&](std::size_t i) {
        return i < m_steps.size() && m_steps[i].value[price].has_value();
    };
    // The steps are walked in runs; a step with no price breaks the line.
    for (std::size_t i = 0; i < m_steps.size();) {
        if (!hasPrice(i)) {
            ++i;
            continue;
        }
        const QPoint start = corner(i);
        std::size_t next = i + 1;
        // Steps whose price lands on the same pixel row join the run, so one band spans them and
        // its dash pattern goes on unbroken.
        while (hasPrice(next) && corner(next).y() == start.y())
            ++next;
        if (hasPrice(next)) {
            const QPoint to = corner(next);
            // The run reaches line pixels past the next corner's x, so it covers the riser's
            // column and the corner has no notch.
            device.drawBand(start, QPoint{to.x() + line, start.y()}, pen);
            device.drawBand(QPoint{to.x(), std::min(start.y(), to.y())},
                            QPoint{to.x(), std::max(start.y(), to.y()) + line}, pen);
        } else {
            // When the price stops, or the steps end, the run ends where the last step with the
            // price ends.
            device.drawBand(start, QPoint{stepEnd(device, p, next - 1), start.y()}, pen);
        }
        i = next;
    }
    // Clipping is off for markers, so a marker on the area's edge is drawn whole.
    painter.setClipping(false);
    for (std::size_t i = 0; i < m_steps.size(); ++i)
        if (hasPrice(i) && m_steps[i].changed[price])
            drawMarker(painter, LineLooks[price].marker,
                       QPointF{corner(i)} + QPointF{line / 2.0, line / 2.0},
                       device.width(MarkerSize), LineLooks[price].color,
                       palette().color(QPalette::Base));
    painter.restore();
}

// Each line's sample in the legend above the plot, its name beside it.
void OddsStepChart::drawLegendSamples(WholePixelPainter& device, const Plot& p) const {
    const int line = device.roundedWidth(LineWidth);
    for (int price = 0; price < PriceCount; ++price) {
        const QRectF sample = p.legendSamples[price];
        // The sample's band is centred on the legend line, as its marker is.
        const QPoint start{device.x(sample.left()), device.y(sample.center().y(), line)};
        device.drawBand(start, QPoint{device.x(sample.right()), start.y()},
                        linePen(LineLooks[price], line));
        drawMarker(
            device.painter(), LineLooks[price].marker,
            QPointF{device.x(sample.center().x(), line) + line / 2.0, start.y() + line / 2.0},
            device.width(MarkerSize), LineLooks[price].color, palette().color(QPalette::Base));
    }
}

// The legend's names and the ticks' labels, in the widget's own coordinates.
void OddsStepChart::drawLabels(QPainter& painter, const Plot& p) const {
    const QFontMetricsF metrics{font()};
    painter.setPen(palette().color(QPalette::Text));
    for (int price = 0; price < PriceCount; ++price) {
        const QRectF sample = p.legendSamples[price];
        // The name starts 6 pixels after the sample, the same gap that plot() leaves, and its
        // baseline is set about half an ascent below the sample's centre.
        painter.drawText(
            QPointF{sample.right() + 6, sample.center().y() + metrics.ascent() / 2 - 1},
            QString::fromLatin1(PriceNames[price]));
    }
    for (const double tick : p.prices.ticks) {
        const QString label = priceLabel(tick, p.prices, m_format, m_decimalSeparator);
        // Each label is right-aligned 6 pixels before the area, in a box two lines high centred on
        // its tick's y.
        painter.drawText(
            QRectF{0, p.y(tick) - metrics.height(), p.area.left() - 6, 2 * metrics.height()},
            Qt::AlignRight | Qt::AlignVCenter, label);
    }
    for (const TimeTick& tick : p.times) {
        const double x = p.x(tick.time);
        const double top = p.area.bottom() + 4;
        // The time label goes on the first row and the date on the second; an empty date draws
        // nothing.
        for (const auto& [text, row] : {std::pair{tick.label, 0}, std::pair{tick.date, 1}}) {
            const double half = metrics.horizontalAdvance(text) / 2;
            // The text is centred on the tick but kept inside the widget; at x 5 a 40-pixel label
            // starts at 0, not at -15.
            const double left = std::max(0.0, std::min(x - half, width() - 2 * half));
            painter.drawText(QPointF{left, top + metrics.ascent() + row * metrics.height()}, text);
        }
    }
}

void OddsStepChart::mouseMoveEvent(QMouseEvent* event) {
    pointerMoved(event->position().toPoint());
}

void OddsStepChart::leaveEvent(QEvent*) {
    pointerMoved(std::nullopt);
}

void OddsStepChart::pointerMoved(std::optional<QPoint> place) {
    // A move sets the pointer's x, and leaving (nullopt) clears it; each repaints the guide and
    // sends the readout, which is empty once the pointer has left.
    m_pointerX = place ? std::optional{place->x()} : std::nullopt;
    update();
    emit readoutChanged(place ? readoutAt(*place) : QString{});
}
