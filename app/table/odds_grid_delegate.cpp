#include "app/table/odds_grid_delegate.h"

#include "app/table/grid_geometry.h"
#include "app/table/string_grid_model.h"
#include "board/odds_movement.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <algorithm>
#include <cmath>

using grid_geometry::GridLine;

namespace {

// A moved price: a pale tint under its text on the table's white, and a mark that reads on the
// white and on the selection's dark blue alike.
struct MoveColours {
    QColor tint;
    QColor mark;
    QColor markOnSelection;
};
constexpr MoveColours LongerColours{{0xD9, 0xF2, 0xD9}, {0x1A, 0x7F, 0x37}, {0x8C, 0xF5, 0x9E}};
constexpr MoveColours ShorterColours{{0xFA, 0xDB, 0xD8}, {0xC0, 0x26, 0x1F}, {0xFF, 0xA3, 0x9B}};

PriceMove moveOf(const QModelIndex& index) {
    return static_cast<PriceMove>(index.data(StringGridModel::MoveRole).toInt());
}

const MoveColours* coloursOf(PriceMove move) {
    switch (move) {
    case PriceMove::Longer:
        return &LongerColours;
    case PriceMove::Shorter:
        return &ShorterColours;
    case PriceMove::None:
        break;
    }
    return nullptr;
}

// The mark's height in logical pixels, and its gap to the cell's right edge.
constexpr double MarkHeight = 4;
constexpr int MarkGap = 2;

// An upward (longer) or downward (shorter) triangle `height` device pixels high and 2 x height - 1
// wide, whose rightmost column and top row are the device pixels `right` and `top`, drawn row by
// row in whole device pixels, so that it is as crisp at 1.5 as at 1.
void drawTriangle(QPainter& painter, int right, int top, int height, bool up,
                  const QColor& colour) {
    const QTransform fromDevice = painter.deviceTransform().inverted();
    const int left = right - (2 * height - 2);
    for (int line = 0; line < height; ++line) {
        const int half = up ? line : height - 1 - line;
        const QRectF device(left + height - 1 - half, top + line, 2 * half + 1, 1);
        painter.fillRect(fromDevice.mapRect(device), colour);
    }
}

// A watched match's star: amber, at 3:1 or more on the table's white and on the selection.
const QColor StarColour{0xA8, 0x6E, 0x00};
const QColor StarOnSelection{0xFF, 0xC8, 0x3D};
// The star's width in logical pixels.
constexpr double StarSize = 9;

// A cell in device pixels, as the painter maps it, and where the glyphs of its text lie.
struct DeviceCell {
    double scale;
    QPointF origin;
    QRect cell; // in logical pixels, without the grid line that the view draws over its last ones
    int glyphsEnd; // the first device column right of the glyphs, a pixel apart from them
    int inkTop;    // the glyphs' top device row

    double x(double logical) const { return origin.x() + logical * scale; }
    double y(double logical) const { return origin.y() + logical * scale; }
};

// Where the glyphs are, as the style lays the cell's text out: left aligned, centred.
DeviceCell deviceCell(const QPainter& painter, QStyleOptionViewItem option) {
    DeviceCell device{painter.deviceTransform().m11(), painter.deviceTransform().map(QPointF{}),
                      option.rect.adjusted(0, 0, -GridLine, -GridLine), 0, 0};
    option.rect = device.cell;
    const QWidget* view = option.widget;
    QStyle* style = view ? view->style() : QApplication::style();
    // The style draws the text this far inside its area.
    const int textMargin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, &option, view) + 1;
    const QRect textArea = style->subElementRect(QStyle::SE_ItemViewItemText, &option, view)
                               .adjusted(textMargin, 0, -textMargin, 0);
    const QFontMetricsF metrics{option.font};
    const QRectF ink = metrics.tightBoundingRect(option.text);
    const double baseline =
        textArea.top() + (textArea.height() - metrics.height()) / 2 + metrics.ascent();
    device.glyphsEnd =
        option.text.isEmpty()
            ? static_cast<int>(device.x(device.cell.left()))
            : static_cast<int>(std::ceil(device.x(textArea.left() + ink.right()))) + 1;
    device.inkTop = static_cast<int>(std::floor(device.y(baseline + ink.top())));
    return device;
}

// A five-pointed star `size` device pixels wide whose rightmost column is device pixel `right`,
// centred on device row `middle`, filled without smoothing so that its edges are whole pixels.
void drawStarShape(QPainter& painter, int right, int middle, int size, const QColor& colour) {
    const double radius = size / 2.0;
    const QPointF centre{right + 1 - radius, middle + 0.5};
    QPolygonF star;
    for (int point = 0; point < 10; ++point) {
        const double reach = point % 2 == 0 ? radius : radius * 0.45;
        const double angle = -M_PI / 2 + point * M_PI / 5;
        star << centre + QPointF{reach * std::cos(angle), reach * std::sin(angle) + radius * 0.1};
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPolygon(painter.deviceTransform().inverted().map(star));
}

} // namespace

// The tint is the cell's background, so that a selected row's highlight covers it and the text
// stays as it is.
void OddsGridDelegate::initStyleOption(QStyleOptionViewItem* option,
                                       const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    if (!m_movementShown)
        return;
    if (const MoveColours* colours = coloursOf(moveOf(index)))
        option->backgroundBrush = colours->tint;
}

void OddsGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    QStyledItemDelegate::paint(painter, option, index);
    if (index.data(StringGridModel::WatchedRole).toBool()) {
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        painter->save();
        drawStar(*painter, cell);
        painter->restore();
        return;
    }
    const PriceMove move = moveOf(index);
    if (!m_movementShown || move == PriceMove::None)
        return;
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    painter->save();
    drawMark(*painter, cell, move == PriceMove::Longer);
    painter->restore();
}

// Beside the price, at least a device pixel from its glyphs. Where the cell is too narrow for the
// whole mark, a smaller one; where not even that fits, a small one in the top right corner above
// the glyphs, or none: the tint and the tooltip still tell.
void OddsGridDelegate::drawMark(QPainter& painter, const QStyleOptionViewItem& option,
                                bool longer) const {
    const MoveColours& colours = longer ? LongerColours : ShorterColours;
    const QColor colour =
        option.state.testFlag(QStyle::State_Selected) ? colours.markOnSelection : colours.mark;
    const DeviceCell device = deviceCell(painter, option);
    const QRect& cell = device.cell;
    const int fullHeight = std::max(3, static_cast<int>(std::lround(MarkHeight * device.scale)));
    // The height that fits between the glyphs, a pixel apart, and `right`.
    const auto fitting = [&](int right) {
        return std::min(fullHeight, (right - device.glyphsEnd + 1) / 2);
    };
    int right = static_cast<int>(std::lround(device.x(cell.right() + 1 - MarkGap))) - 1;
    // Short of room, the mark takes all but the cell's last pixel column.
    if (fitting(right) < fullHeight)
        right = static_cast<int>(std::lround(device.x(cell.right() + 1))) - 2;
    const int height = fitting(right);
    const int middle = static_cast<int>(std::lround(device.y(cell.center().y() + 1)));
    if (height >= 2) {
        drawTriangle(painter, right, middle - height / 2, height, longer, colour);
        return;
    }
    const int top = static_cast<int>(std::lround(device.y(cell.top()))) + 1;
    if (top + 2 < device.inkTop)
        drawTriangle(painter, right, top, 2, longer, colour);
}

// At the date's right, a device pixel or more from its glyphs; smaller where the column is short
// of room, and none where even that does not fit: the description still tells.
void OddsGridDelegate::drawStar(QPainter& painter, const QStyleOptionViewItem& option) const {
    const DeviceCell device = deviceCell(painter, option);
    const int right =
        static_cast<int>(std::lround(device.x(device.cell.right() + 1 - MarkGap))) - 1;
    const int size =
        std::min(static_cast<int>(std::lround(StarSize * device.scale)), right - device.glyphsEnd);
    if (size < 5)
        return;
    const int middle = static_cast<int>(std::lround(device.y(device.cell.center().y() + 0.5)));
    drawStarShape(painter, right, middle, size,
                  option.state.testFlag(QStyle::State_Selected) ? StarOnSelection : StarColour);
}
