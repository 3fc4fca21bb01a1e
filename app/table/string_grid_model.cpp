#include "app/table/string_grid_model.h"

#include "odds/string_grid.h"
#include "platform/qt/shown_text.h"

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
    const std::string_view text = m_grid.cell(index.column(), index.row() + firstRow());
    if (role == Qt::DisplayRole)
        return fromUtf8OrLatin1(shownPart(text));
    if (role == WholeTextRole)
        return fromUtf8OrLatin1(text);
    if (role == Qt::AccessibleDescriptionRole && m_cellNote) {
        const QString note = m_cellNote(index);
        return note.isEmpty() ? QVariant{} : QVariant{note};
    }
    return {};
}

QVariant StringGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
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
    if (m_grid.revision() == m_revision)
        return false;
    m_revision = m_grid.revision();
    const int rows = m_grid.rowCount() - firstRow();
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
    return m_grid.fixedRows() > 0 ? 1 : 0;
}
