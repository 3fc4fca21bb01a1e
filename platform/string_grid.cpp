/*
 * Keeps a grid's shape, cursor and cells, stored row by row in one vector that grows only when a
 * cell is written; changes bump a revision.
 */
#include "platform/string_grid.h"

#include <stdexcept>

StringGrid::StringGrid(int colCount, int rowCount, int fixedRows)
    : m_colCount{colCount}, m_rowCount{rowCount < 1 ? 1 : rowCount},
      m_fixedRows{fixedRows}, m_row{fixedRows}, m_topRow{fixedRows} {
    if (colCount < 1 || fixedRows < 0 || fixedRows >= m_rowCount)
        throw std::invalid_argument("StringGrid: inconsistent shape");
}

void StringGrid::setRowCount(int rowCount) {
    if (rowCount < 1)
        rowCount = 1;
    if (rowCount == m_rowCount)
        return;
    // Fixed rows must stay fewer than the rows: shrinking to 3 rows with 3 fixed leaves 2 fixed,
    // which also puts the cursor and top row at row 2.
    if (rowCount <= m_fixedRows)
        setFixedRows(rowCount - 1);
    m_rowCount = rowCount;
    if (m_row >= m_rowCount)
        m_row = m_rowCount - 1;
    if (m_topRow >= m_rowCount)
        m_topRow = m_rowCount - 1;
    ++m_revision;
}

void StringGrid::setFixedRows(int fixedRows) {
    if (fixedRows == m_fixedRows)
        return;
    if (fixedRows < 0 || fixedRows >= m_rowCount)
        throw std::invalid_argument("StringGrid: fixed rows must be fewer than the rows");
    m_fixedRows = fixedRows;
    m_row = fixedRows;
    m_col = 0;
    m_topRow = fixedRows;
    ++m_revision;
}

std::string_view StringGrid::cell(int col, int row) const {
    if (col < 0 || col >= m_colCount || row < 0)
        return {};
    const size_t index = static_cast<size_t>(row) * m_colCount + col;
    // Cells beyond the stored vector read as empty, so reading never grows it.
    return index < m_cells.size() ? std::string_view{m_cells[index]} : std::string_view{};
}

std::string* StringGrid::slot(int col, int row) {
    if (col < 0 || col >= m_colCount || row < 0)
        throw std::out_of_range("StringGrid: no such cell");
    const size_t index = static_cast<size_t>(row) * m_colCount + col;
    // The vector grows by whole rows: writing column 1 of row 4 in a 3-column grid makes 15 cells.
    if (index >= m_cells.size())
        m_cells.resize((static_cast<size_t>(row) + 1) * m_colCount);
    return &m_cells[index];
}

void StringGrid::setCell(int col, int row, std::string_view text) {
    // Clearing a cell that is already empty changes nothing, so it neither allocates nor bumps the
    // revision.
    if (text.empty() && cell(col, row).empty())
        return;
    slot(col, row)->assign(text);
    ++m_revision;
}
