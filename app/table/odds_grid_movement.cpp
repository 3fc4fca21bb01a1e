#include "app/table/odds_grid.h"

#include "app/table/grid_geometry.h"
#include "app/table/string_grid_model.h"
#include "platform/qt/shown_text.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QToolTip>
#include <algorithm>
#include <cmath>

// The odds grid's marks, tints, tooltips and descriptions of the prices that moved.

using grid_geometry::FirstOddsColumn;
using grid_geometry::GridLine;
using grid_geometry::OddsColumns;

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
void drawMark(QPainter& painter, int right, int top, int height, bool up, const QColor& colour) {
    const QTransform fromDevice = painter.deviceTransform().inverted();
    const int left = right - (2 * height - 2);
    for (int line = 0; line < height; ++line) {
        const int half = up ? line : height - 1 - line;
        const QRectF device(left + height - 1 - half, top + line, 2 * half + 1, 1);
        painter.fillRect(fromDevice.mapRect(device), colour);
    }
}

// When a price changed: the time alone today, with the day before that.
QString changeTime(std::int64_t time) {
    const QDateTime changed = QDateTime::fromSecsSinceEpoch(time);
    return changed.toString(changed.date() == QDate::currentDate() ? QStringLiteral("HH:mm")
                                                                   : QStringLiteral("d MMM HH:mm"));
}

// A changed price's previous value as the table shows it.
QString previousValue(const CellMovement& movement) {
    return movement.was.empty() ? QStringLiteral("blank") : fromUtf8OrLatin1(movement.was);
}

// What a changed price's mark and tooltip tell, in words: "longer, was +200 at 14:02".
QString movementNote(const CellMovement& movement) {
    if (movement.changedAt == 0)
        return {};
    const QString was =
        QStringLiteral("was %1 at %2").arg(previousValue(movement), changeTime(movement.changedAt));
    switch (movement.move) {
    case PriceMove::Longer:
        return QStringLiteral("longer, ") + was;
    case PriceMove::Shorter:
        return QStringLiteral("shorter, ") + was;
    case PriceMove::None:
        break;
    }
    return was;
}

} // namespace

void OddsGrid::showMovement(const TableMovement& movement) {
    m_movement = &movement;
    viewport()->update();
}

void OddsGrid::setMovementShown(bool shown) {
    if (shown == m_movementShown)
        return;
    m_movementShown = shown;
    viewport()->update();
    emit movementShownChanged(shown);
}

const CellMovement* OddsGrid::movementAt(const QModelIndex& index) const {
    const int odds = index.column() - FirstOddsColumn;
    if (!m_movement || !index.isValid() || odds < 0 || odds >= OddsColumns)
        return nullptr;
    const RowMovement* row = m_movement->row(index.row() + m_model->firstRow());
    return row ? &(*row)[static_cast<std::size_t>(odds)] : nullptr;
}

QString OddsGrid::movementNoteAt(const QModelIndex& index) const {
    const CellMovement* movement = movementAt(index);
    return movement ? movementNote(*movement) : QString{};
}

template <typename Draw> void OddsGrid::forEachMovedCell(Draw&& draw) {
    if (!m_movementShown || !m_movement)
        return;
    QPainter painter{viewport()};
    for (int row = qMax(0, rowAt(0));
         row < m_model->rowCount() && rowViewportPosition(row) < viewport()->height(); ++row)
        for (int col = FirstOddsColumn; col < FirstOddsColumn + OddsColumns; ++col) {
            const QModelIndex index = m_model->index(row, col);
            const CellMovement* movement = movementAt(index);
            if (const MoveColours* colours = movement ? coloursOf(movement->move) : nullptr)
                draw(painter, index, visualRect(index).adjusted(0, 0, -GridLine, -GridLine),
                     movement->move, *colours);
        }
}

// Under the text, so that a selected row's highlight covers it and the text stays as it is.
void OddsGrid::drawMovementTints() {
    forEachMovedCell([](QPainter& painter, const QModelIndex&, const QRect& cell, PriceMove,
                        const MoveColours& colours) { painter.fillRect(cell, colours.tint); });
}

// Beside the price, at least a device pixel from its glyphs. Where the cell is too narrow for the
// whole mark, a smaller one; where not even that fits, a small one in the top right corner above
// the glyphs, or none: the tint and the tooltip still tell.
void OddsGrid::drawMovementMarks() {
    forEachMovedCell([this](QPainter& painter, const QModelIndex& index, const QRect& cell,
                            PriceMove move, const MoveColours& colours) {
        const QColor colour =
            selectionModel()->isSelected(index) ? colours.markOnSelection : colours.mark;
        const double scale = painter.deviceTransform().m11();
        const QPointF origin = painter.deviceTransform().map(QPointF{0, 0});
        const auto deviceX = [&](double x) { return origin.x() + x * scale; };
        const auto deviceY = [&](double y) { return origin.y() + y * scale; };

        // Where the glyphs are, as the style lays the cell's text out: left aligned, centred.
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        option.rect = cell;
        option.text = index.data(Qt::DisplayRole).toString();
        option.features |= QStyleOptionViewItem::HasDisplay;
        // The style draws the text this far inside its area.
        const int textMargin =
            style()->pixelMetric(QStyle::PM_FocusFrameHMargin, &option, this) + 1;
        const QRect textArea = style()
                                   ->subElementRect(QStyle::SE_ItemViewItemText, &option, this)
                                   .adjusted(textMargin, 0, -textMargin, 0);
        const QFontMetricsF metrics{font()};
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
            drawMark(painter, right, middle - height / 2, height, move == PriceMove::Longer,
                     colour);
            return;
        }
        const int top = static_cast<int>(std::lround(deviceY(cell.top()))) + 1;
        if (top + 2 < inkTop)
            drawMark(painter, right, top, 2, move == PriceMove::Longer, colour);
    });
}

// Any odds cell that changed since the history began tells its previous price.
bool OddsGrid::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const CellMovement* movement = movementAt(indexAt(help->pos()));
        if (movement && movement->changedAt != 0) {
            QToolTip::showText(help->globalPos(),
                               QStringLiteral("was %1, %2")
                                   .arg(previousValue(*movement), changeTime(movement->changedAt)),
                               viewport(), visualRect(indexAt(help->pos())));
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    return QTableView::viewportEvent(event);
}
