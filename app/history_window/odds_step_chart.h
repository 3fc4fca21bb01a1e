#pragma once

#include "app/history_window/chart_axes.h"
#include "app/history_window/price_steps.h"

#include <QWidget>
#include <array>
#include <optional>
#include <vector>

// A step chart of a match's three prices over time, drawn with QPainter: local time across,
// the price in the selected format up. The lines differ in colour, dash and marker alike, so
// that none needs colour to be told apart, and lie on whole device pixels at any scale. A line
// ends where its price is no number or the match left the feed. The pointer's time and the
// prices then are the readout.
class PriceStepModel;
class WholePixelPainter;

class OddsStepChart : public QWidget {
    Q_OBJECT
public:
    explicit OddsStepChart(QWidget* parent);

    // Draws the steps of `model`, which must outlive the chart, and again whenever it is reset.
    void setModel(const PriceStepModel& model);
    void showSteps(std::vector<PriceStep> steps, OddsFormat format, char decimalSeparator);
    // Where a price at a time lies, in the widget's own pixels.
    QPointF pointAt(std::int64_t time, double value) const;
    // The readout for the pointer at `place`: the time there and each price then; empty off the
    // plot or before the first change.
    QString readoutAt(QPoint place) const;
    QSize sizeHint() const override;
    // Room for the whole legend, two time ticks and two price ticks, so that the chart stays
    // legible however small its window is made.
    QSize minimumSizeHint() const override;

signals:
    void readoutChanged(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // The plot's scales and where its parts lie in the widget.
    struct Plot {
        QRectF area; // inside the axes
        QRectF data; // where the first and last times and the lowest and highest prices lie
        std::int64_t from{};
        std::int64_t to{};
        PriceAxis prices;
        std::vector<TimeTick> times;
        std::array<QRectF, PriceCount> legendSamples;

        double x(std::int64_t time) const;
        double y(double value) const;
    };

    Plot plot() const;
    std::optional<std::int64_t> timeAt(const Plot& plot, double x) const;
    void drawGrid(WholePixelPainter& device, const Plot& plot) const;
    int stepEnd(const WholePixelPainter& device, const Plot& plot, std::size_t step) const;
    void drawLine(WholePixelPainter& device, const Plot& plot, int price) const;
    void drawLegendSamples(WholePixelPainter& device, const Plot& plot) const;
    void drawLabels(QPainter& painter, const Plot& plot) const;
    void pointerMoved(std::optional<QPoint> place);

    std::vector<PriceStep> m_steps;
    OddsFormat m_format = OddsFormat::American;
    char m_decimalSeparator = '.';
    std::optional<int> m_pointerX;
};
