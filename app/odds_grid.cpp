#include "app/odds_grid.h"

#include "app/grid_line.h"
#include "app/separated_text.h"
#include "app/string_grid_model.h"
#include "platform/qt/shown_text.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QShortcut>
#include <QStyleOptionViewItem>
#include <QToolTip>
#include <algorithm>
#include <cmath>

namespace {
// Like the classic grid, each cell's grid line lies outside its size: a column of width 110
// takes 111 pixels, a row of height 15 takes 16. Qt's sections hold both.
constexpr int ColumnWidths[] = {110, 129, 40, 36, 37, 121};
constexpr int RowHeight = 15;
constexpr int GridLine = 1;
constexpr int RowPitch = RowHeight + GridLine;
// The odds columns, first team, draw and second team, as the grid's columns.
constexpr int FirstOddsColumn = 2;
constexpr int OddsColumns = 3;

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

OddsGrid::OddsGrid(QWidget* parent, const StringGrid& grid) : QTableView{parent}, m_grid{grid} {
    m_model = new StringGridModel{m_grid, this};
    m_model->setCellNote([this](const QModelIndex& index) {
        const CellMovement* movement = movementAt(index);
        return movement ? movementNote(*movement) : QString{};
    });
    setModel(m_model);
    setUpColumns();
    setUpRows();
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // The grid keeps its pixel between cells, but drawGridLines() paints it.
    setGridStyle(Qt::NoPen);
    viewport()->installEventFilter(this);
    horizontalHeader()->viewport()->installEventFilter(this);
    // Wherever the focus is in the window, the key asks for the current match's history.
    auto* history = new QShortcut{HistoryKey, this};
    history->setContext(Qt::WindowShortcut);
    connect(history, &QShortcut::activated, this, &OddsGrid::requestHistory);
}

void OddsGrid::setUpColumns() {
    QHeaderView* header = horizontalHeader();
    header->setMinimumSectionSize(1);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(false);
    header->setSectionsClickable(false);
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setFixedHeight(RowPitch);
    // A double click on a column border would fit the column to its contents; widths change
    // only by dragging.
    disconnect(header, &QHeaderView::sectionHandleDoubleClicked, this,
               &QTableView::resizeColumnToContents);
    for (int col = 0; col < m_grid.colCount(); ++col)
        setColumnWidth(col, ColumnWidths[col] + GridLine);
}

void OddsGrid::setUpRows() {
    QHeaderView* rows = verticalHeader();
    rows->hide();
    rows->setMinimumSectionSize(RowPitch);
    rows->setDefaultSectionSize(RowPitch);
    rows->setSectionResizeMode(QHeaderView::Fixed);
}

void OddsGrid::refresh() {
    // The movement may change with the grid unchanged: the same feed recorded again.
    viewport()->update();
    if (!m_model->refresh())
        return;
    horizontalHeader()->setVisible(m_model->firstRow() > 0);
    const int current = m_grid.row() - m_model->firstRow();
    if (current >= 0 && current < m_model->rowCount()) {
        setCurrentIndex(m_model->index(current, m_grid.col()));
        selectRow(current);
    }
    verticalScrollBar()->setValue(m_grid.topRow() - m_model->firstRow());
}

void OddsGrid::refreshInPlace(int matchRow) {
    const QModelIndex current = currentIndex();
    int top = verticalScrollBar()->value();
    refresh();
    if (current.isValid() && m_model->rowCount() > 0) {
        const int matchModelRow = matchRow - m_model->firstRow();
        const bool matchKept = matchRow >= 0 && matchModelRow < m_model->rowCount();
        const int row =
            matchKept ? matchModelRow : std::min(current.row(), m_model->rowCount() - 1);
        setCurrentIndex(m_model->index(row, current.column()));
        selectRow(row);
        // Rows that came or went above the match move the view with it.
        if (matchKept)
            top = std::max(0, top + row - current.row());
    }
    // Making the row current may have scrolled to it.
    verticalScrollBar()->setValue(top);
}

bool OddsGrid::eventFilter(QObject* watched, QEvent* event) {
    // The scroll area filters its scroll bars' events too; those are not the table's.
    const bool onTable = watched == viewport() || watched == horizontalHeader()->viewport();
    if (onTable && event->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        emit leftDoubleClicked();
    return QTableView::eventFilter(watched, event);
}

// Only the left button selects; the others leave the selection as it is.
void OddsGrid::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        QTableView::mousePressEvent(event);
}

void OddsGrid::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        QTableView::mouseReleaseEvent(event);
}

void OddsGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        QTableView::mouseDoubleClickEvent(event);
}

void OddsGrid::scrollContentsBy(int dx, int dy) {
    QTableView::scrollContentsBy(dx, dy);
    keepTopRowWhole();
}

void OddsGrid::updateGeometries() {
    QTableView::updateGeometries();
    keepTopRowWhole();
}

// Scrolled to the end, Qt lines the last row up with the bottom and cuts the top row; here the
// top row stays whole. The scroll range already lets the last row show whole from there.
void OddsGrid::keepTopRowWhole() {
    QHeaderView* rows = verticalHeader();
    const int top = verticalScrollBar()->value();
    if (top >= rows->count() || rows->sectionPosition(top) == rows->offset())
        return;
    rows->setOffsetToSectionPosition(top);
    viewport()->update();
}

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

void OddsGrid::paintEvent(QPaintEvent* event) {
    drawMovementTints();
    QTableView::paintEvent(event);
    drawGridLines();
    drawMovementMarks();
    drawFocusRow();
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

// The last pixel row and column of every cell, as far as the rows and columns reach.
void OddsGrid::drawGridLines() {
    const QHeaderView* columns = horizontalHeader();
    const QHeaderView* rows = verticalHeader();
    if (columns->count() == 0 || rows->count() == 0)
        return;
    const int right = columns->length() - columns->offset();
    const int bottom = rows->length() - rows->offset();
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QColor color =
        QColor::fromRgba(QRgb(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this)));
    QPainter painter{viewport()};
    for (int row = qMax(0, rowAt(0));
         row < rows->count() && rowViewportPosition(row) < viewport()->height(); ++row)
        fillGridLine(painter, QRect{0, rowViewportPosition(row) + rowHeight(row) - 1, right, 1},
                     color);
    for (int col = 0; col < columns->count(); ++col)
        fillGridLine(painter,
                     QRect{columnViewportPosition(col) + columnWidth(col) - 1, 0, 1, bottom},
                     color);
}

// With the keyboard focus, the classic grid's dotted rectangle inside the current row's lines,
// every other pixel inverted so that it shows on a selected row as on a plain one.
void OddsGrid::drawFocusRow() {
    const QModelIndex current = currentIndex();
    const QHeaderView* columns = horizontalHeader();
    if (!hasFocus() || !current.isValid() || columns->count() == 0)
        return;
    const int last = columns->logicalIndex(columns->count() - 1);
    const int right = columnViewportPosition(last) + columnWidth(last) - GridLine;
    const int left = columnViewportPosition(columns->logicalIndex(0));
    const QRect row{left, rowViewportPosition(current.row()), right - left,
                    rowHeight(current.row()) - GridLine};
    QPen dots{Qt::white, 0, Qt::CustomDashLine};
    dots.setDashPattern({1, 1});
    QPainter painter{viewport()};
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.setPen(dots);
    painter.drawRect(row.adjusted(0, 0, -1, -1));
}

void OddsGrid::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        copy();
    } else if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        QContextMenuEvent menuEvent{QContextMenuEvent::Keyboard, QPoint{}, QPoint{}};
        contextMenuEvent(&menuEvent);
    } else {
        QTableView::keyPressEvent(event);
    }
}

// From the keyboard, the menu opens at the current row.
void OddsGrid::contextMenuEvent(QContextMenuEvent* event) {
    QPoint place = event->globalPos();
    if (event->reason() != QContextMenuEvent::Mouse) {
        const QRect current = visualRect(currentIndex());
        place = viewport()->mapToGlobal(current.isValid() ? current.bottomLeft() : QPoint{});
    }
    QMenu menu;
    QAction* copyAction = menu.addAction(QStringLiteral("&Copy"), this, &OddsGrid::copy);
    copyAction->setShortcut(QKeySequence::Copy);
    copyAction->setShortcutVisibleInContextMenu(true);
    QAction* historyAction =
        menu.addAction(QStringLiteral("Odds &history\u2026"), this, &OddsGrid::requestHistory);
    historyAction->setShortcut(HistoryKey);
    historyAction->setShortcutVisibleInContextMenu(true);
    historyAction->setEnabled(currentMatchRow() > 0);
    QAction* movementAction =
        menu.addAction(QStringLiteral("Show odds &movement"), this, &OddsGrid::setMovementShown);
    movementAction->setCheckable(true);
    movementAction->setChecked(m_movementShown);
    // Return then chooses the first item, as in any menu opened from the keyboard.
    if (event->reason() != QContextMenuEvent::Mouse)
        menu.setActiveAction(copyAction);
    menu.exec(place);
}

int OddsGrid::currentMatchRow() const {
    const QModelIndex current = currentIndex();
    const int row = current.isValid() ? current.row() + m_model->firstRow() : 0;
    if (row < 1 || row >= m_grid.rowCount())
        return -1;
    for (int col = 0; col < m_grid.colCount(); ++col)
        if (!m_grid.cell(col, row).empty())
            return row;
    return -1;
}

void OddsGrid::requestHistory() {
    if (const int row = currentMatchRow(); row > 0)
        emit historyRequested(row);
}

QString OddsGrid::titleLine() const {
    if (m_model->firstRow() == 0)
        return {};
    QStringList cells;
    for (int col = 0; col < m_model->columnCount(); ++col)
        cells += m_model->headerData(col, Qt::Horizontal, Qt::DisplayRole).toString();
    return separatedLine(cells);
}

QString OddsGrid::rowLine(int row) const {
    QStringList cells;
    for (int col = 0; col < m_model->columnCount(); ++col)
        cells += m_model->index(row, col).data(StringGridModel::WholeTextRole).toString();
    return separatedLine(cells);
}

QString OddsGrid::selectedText() const {
    QString text = titleLine();
    QModelIndexList rows = selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end());
    for (const QModelIndex& row : rows)
        text += rowLine(row.row());
    return text;
}

void OddsGrid::copy() {
    QApplication::clipboard()->setText(selectedText());
}
