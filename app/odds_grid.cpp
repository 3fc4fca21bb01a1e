#include "app/odds_grid.h"

#include "app/string_grid_model.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>

namespace {
constexpr int ColumnWidths[] = {110, 129, 40, 36, 37, 121};
constexpr int RowHeight = 15;
} // namespace

OddsGrid::OddsGrid(QWidget* parent, const StringGrid& grid) : QTableView{parent}, m_grid{grid} {
    m_model = new StringGridModel{m_grid, this};
    setModel(m_model);
    setUpColumns();
    setUpRows();
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    viewport()->installEventFilter(this);
    horizontalHeader()->viewport()->installEventFilter(this);
}

void OddsGrid::setUpColumns() {
    QHeaderView* header = horizontalHeader();
    header->setMinimumSectionSize(1);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(false);
    header->setSectionsClickable(false);
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setFixedHeight(RowHeight);
    // A double click on a column border would fit the column to its contents; widths change
    // only by dragging.
    disconnect(header, &QHeaderView::sectionHandleDoubleClicked, this,
               &QTableView::resizeColumnToContents);
    for (int col = 0; col < m_grid.colCount(); ++col)
        setColumnWidth(col, ColumnWidths[col]);
}

void OddsGrid::setUpRows() {
    QHeaderView* rows = verticalHeader();
    rows->hide();
    rows->setMinimumSectionSize(RowHeight);
    rows->setDefaultSectionSize(RowHeight);
    rows->setSectionResizeMode(QHeaderView::Fixed);
}

void OddsGrid::refresh() {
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

bool OddsGrid::eventFilter(QObject* watched, QEvent* event) {
    // The scroll area filters its scroll bars' events too; those are not the table's.
    const bool onTable = watched == viewport() || watched == horizontalHeader()->viewport();
    if (onTable && event->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        emit leftDoubleClicked();
    return QTableView::eventFilter(watched, event);
}
