/*
 * Presents a StringGrid to Qt views as a table model, reading each cell from the grid whenever
 * data() asks, so no per-cell items are stored. Model row r is grid row r + firstRow(), so a fixed
 * top row becomes the horizontal header. Movement and watched-row roles read a TableMovement and a
 * sorted row vector that the caller lends by reference, and setting either one announces
 * dataChanged for those roles. refresh() compares the grid's revision with the last one seen and
 * matches the row count before re-announcing every cell and the header.
 */
#include "app/table/string_grid_model.h"

#include "app/table/grid_geometry.h"
#include "board/odds_movement.h"
#include "odds/string_grid.h"
#include "platform/qt/shown_text.h"

#include <QDateTime>
#include <algorithm>

namespace {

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

// With a fixed row, an 11-row grid gives 10 model rows; storing the current revision means
// refresh() only reports later changes.
StringGridModel::StringGridModel(const StringGrid& grid, QObject* parent)
    : QAbstractTableModel{parent}, m_grid{grid}, m_rows{grid.rowCount() - firstRow()},
      m_revision{grid.revision()} {}

int StringGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_rows;
}

int StringGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_grid.colCount();
}

QVariant StringGridModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    // Model rows are shifted by firstRow() to reach grid rows; cell() takes the column before the
    // row.
    const std::string_view text = m_grid.cell(index.column(), index.row() + firstRow());
    if (role == Qt::DisplayRole)
        return fromUtf8OrLatin1(shownPart(text));
    if (role == WholeTextRole)
        return fromUtf8OrLatin1(text);
    return movementData(index, role);
}

QVariant StringGridModel::movementData(const QModelIndex& index, int role) const {
    using grid_geometry::FirstOddsColumn;
    // The date column answers only the watched roles; binary_search depends on the watched rows
    // being sorted ascending.
    if (index.column() == grid_geometry::DateColumn) {
        const bool watched =
            m_watchedRows && std::binary_search(m_watchedRows->begin(), m_watchedRows->end(),
                                                index.row() + firstRow());
        if (role == WatchedRole)
            return watched;
        if (role == Qt::AccessibleDescriptionRole && watched)
            return QStringLiteral("watched");
        return {};
    }
    const int odds = index.column() - FirstOddsColumn;
    // Columns outside the odds range, or a model with no movement set yet, give no movement data.
    if (!m_movement || odds < 0 || odds >= grid_geometry::OddsColumns)
        return {};
    const RowMovement* row = m_movement->row(index.row() + firstRow());
    if (!row)
        return {};
    const CellMovement& movement = (*row)[static_cast<std::size_t>(odds)];
    // MoveRole is answered before the changedAt check, so a cell with no recorded change time
    // still reports its move.
    if (role == MoveRole)
        return static_cast<int>(movement.move);
    // A changedAt of 0 means no previous price is recorded, so there is no tooltip or description.
    if (movement.changedAt == 0)
        return {};
    if (role == Qt::ToolTipRole)
        return QStringLiteral("was %1, %2")
            .arg(previousValue(movement), changeTime(movement.changedAt));
    if (role == Qt::AccessibleDescriptionRole)
        return movementNote(movement);
    return {};
}

void StringGridModel::setWatchedRows(const std::vector<int>& rows) {
    m_watchedRows = &rows;
    // With no rows, index(-1, ...) would be invalid, so nothing is emitted.
    if (m_rows > 0)
        emit dataChanged(index(0, grid_geometry::DateColumn),
                         index(m_rows - 1, grid_geometry::DateColumn),
                         {WatchedRole, Qt::AccessibleDescriptionRole});
}

void StringGridModel::setMovement(const TableMovement& movement) {
    m_movement = &movement;
    if (m_rows > 0)
        emit dataChanged(index(0, 0), index(m_rows - 1, m_grid.colCount() - 1),
                         {MoveRole, Qt::ToolTipRole, Qt::AccessibleDescriptionRole});
}

QVariant StringGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only a grid with a fixed row has titles; its row 0 provides one per column.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || firstRow() == 0)
        return {};
    return fromUtf8OrLatin1(m_grid.cell(section, 0));
}

Qt::ItemFlags StringGridModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

bool StringGridModel::refresh() {
    // An unchanged revision emits nothing, so views are not repainted for no reason.
    if (m_grid.revision() == m_revision)
        return false;
    m_revision = m_grid.revision();
    const int rows = m_grid.rowCount() - firstRow();
    // The row count is corrected inside begin/end pairs before dataChanged, so the changed range
    // spans the new count.
    if (rows < m_rows) {
        beginRemoveRows({}, rows, m_rows - 1);
        m_rows = rows;
        endRemoveRows();
    } else if (rows > m_rows) {
        beginInsertRows({}, m_rows, rows - 1);
        m_rows = rows;
        endInsertRows();
    }
    if (m_rows > 0)
        emit dataChanged(index(0, 0), index(m_rows - 1, m_grid.colCount() - 1), {Qt::DisplayRole});
    emit headerDataChanged(Qt::Horizontal, 0, m_grid.colCount() - 1);
    return true;
}

int StringGridModel::firstRow() const {
    // Gives 0 or 1 whatever the number of fixed rows, since only one header row is skipped.
    return m_grid.fixedRows() > 0 ? 1 : 0;
}
