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
void OddsGridDelegate::drawMark(QPainter& painter, QStyleOptionViewItem option, bool longer) const {
    const MoveColours& colours = longer ? LongerColours : ShorterColours;
    const QColor colour =
        option.state.testFlag(QStyle::State_Selected) ? colours.markOnSelection : colours.mark;
    const double scale = painter.deviceTransform().m11();
    const QPointF origin = painter.deviceTransform().map(QPointF{0, 0});
    const auto deviceX = [&](double x) { return origin.x() + x * scale; };
    const auto deviceY = [&](double y) { return origin.y() + y * scale; };
    // The cell without the grid line that the view draws over its last pixels.
    option.rect.adjust(0, 0, -GridLine, -GridLine);
    const QRect& cell = option.rect;

    // Where the glyphs are, as the style lays the cell's text out: left aligned, centred.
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
    const int inkRight = static_cast<int>(std::ceil(deviceX(textArea.left() + ink.right())));
    const int inkTop = static_cast<int>(std::floor(deviceY(baseline + ink.top())));

    const int fullHeight = std::max(3, static_cast<int>(std::lround(MarkHeight * scale)));
    const int glyphsEnd =
        option.text.isEmpty() ? static_cast<int>(deviceX(cell.left())) : inkRight + 1;
    // The height that fits between the glyphs, a pixel apart, and `right`.
    const auto fitting = [&](int right) {
        return std::min(fullHeight, (right - glyphsEnd + 1) / 2);
    };
    int right = static_cast<int>(std::lround(deviceX(cell.right() + 1 - MarkGap))) - 1;
    // Short of room, the mark takes all but the cell's last pixel column.
    if (fitting(right) < fullHeight)
        right = static_cast<int>(std::lround(deviceX(cell.right() + 1))) - 2;
    const int height = fitting(right);
    const int middle = static_cast<int>(std::lround(deviceY(cell.center().y() + 1)));
    if (height >= 2) {
        drawTriangle(painter, right, middle - height / 2, height, longer, colour);
        return;
    }
    const int top = static_cast<int>(std::lround(deviceY(cell.top()))) + 1;
    if (top + 2 < inkTop)
        drawTriangle(painter, right, top, 2, longer, colour);
}
