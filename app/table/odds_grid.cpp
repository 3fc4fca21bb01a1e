#include "app/table/odds_grid.h"

#include "app/grid_line.h"
#include "app/table/grid_geometry.h"
#include "app/table/odds_grid_delegate.h"
#include "app/table/separated_text.h"
#include "app/table/string_grid_model.h"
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

using grid_geometry::GridLine;

namespace {
// Like the classic grid, each cell's grid line lies outside its size: a column of width 110
// takes 111 pixels, a row of height 15 takes 16. Qt's sections hold both.
constexpr int ColumnWidths[] = {110, 129, 40, 36, 37, 121};
constexpr int RowHeight = 15;
constexpr int RowPitch = RowHeight + GridLine;

} // namespace

OddsGrid::OddsGrid(QWidget* parent, const StringGrid& grid) : QTableView{parent}, m_grid{grid} {
    m_model = new StringGridModel{m_grid, this};
    setModel(m_model);
    m_delegate = new OddsGridDelegate{this};
    setItemDelegate(m_delegate);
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
    auto* watch = new QShortcut{WatchKey, this};
    watch->setContext(Qt::WindowShortcut);
    connect(watch, &QShortcut::activated, this, &OddsGrid::requestWatch);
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

void OddsGrid::paintEvent(QPaintEvent* event) {
    QTableView::paintEvent(event);
    drawGridLines();
    drawFocusRow();
}

void OddsGrid::showMovement(const TableMovement& movement) {
    m_model->setMovement(movement);
}

bool OddsGrid::movementShown() const {
    return m_delegate->movementShown();
}

void OddsGrid::setMovementShown(bool shown) {
    if (shown == movementShown())
        return;
    m_delegate->setMovementShown(shown);
    viewport()->update();
    emit movementShownChanged(shown);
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
    QAction* watchAction =
        menu.addAction(QStringLiteral("&Watch match"), this, &OddsGrid::requestWatch);
    watchAction->setCheckable(true);
    watchAction->setShortcut(WatchKey);
    watchAction->setShortcutVisibleInContextMenu(true);
    watchAction->setEnabled(currentMatchRow() > 0);
    watchAction->setChecked(isWatched(currentMatchRow()));
    QAction* movementAction =
        menu.addAction(QStringLiteral("Show odds &movement"), this, &OddsGrid::setMovementShown);
    movementAction->setCheckable(true);
    movementAction->setChecked(movementShown());
    QAction* notifyAction = menu.addAction(QStringLiteral("&Notify when watched matches move"),
                                           this, &OddsGrid::setNotifies);
    notifyAction->setCheckable(true);
    notifyAction->setChecked(m_notifies);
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

void OddsGrid::selectMatchRow(int row) {
    const QModelIndex index = m_model->index(row - m_model->firstRow(), 0);
    if (!index.isValid())
        return;
    setCurrentIndex(index);
    scrollTo(index, QAbstractItemView::PositionAtCenter);
}

bool OddsGrid::isWatched(int row) const {
    return row > 0 && m_model->index(row - m_model->firstRow(), grid_geometry::DateColumn)
                          .data(StringGridModel::WatchedRole)
                          .toBool();
}

void OddsGrid::requestWatch() {
    if (const int row = currentMatchRow(); row > 0)
        emit watchRequested(row, !isWatched(row));
}

void OddsGrid::showWatched(const std::vector<int>& rows) {
    m_model->setWatchedRows(rows);
}

void OddsGrid::setNotifies(bool notifies) {
    if (notifies == m_notifies)
        return;
    m_notifies = notifies;
    emit notifiesChanged(notifies);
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
