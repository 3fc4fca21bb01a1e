#pragma once

#include "platform/growing_buffer.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

// The odds table's data, without any drawing: cell texts kept per row and column whatever the
// row count, a count of fixed rows at the top, and the current cell.
class StringGrid {
public:
    explicit StringGrid(int colCount, int rowCount, int fixedRows);

    int colCount() const { return m_colCount; }
    int rowCount() const { return m_rowCount; }
    int fixedRows() const { return m_fixedRows; }
    int row() const { return m_view.row; }
    int col() const { return m_view.col; }
    int topRow() const { return m_view.topRow; }

    // A value below 1 is taken as 1; one not above fixedRows first lowers fixedRows to one
    // less. Rows beyond the count keep their texts. The current row stays inside the table.
    void setRowCount(int rowCount);
    // Another value makes column 0 of the first non-fixed row current and scrolls to the top.
    void setFixedRows(int fixedRows);

    // An empty text for a cell never written or outside the storage. The view stays valid
    // until the next setCell.
    std::string_view cell(int col, int row) const;
    void setCell(int col, int row, std::string_view text);
    // Like setCell, for a text that lies in `bytes`: the cell shares them instead of holding a
    // copy, so that the texts cut from a huge line take no more memory than the line itself.
    // The bytes are released when the last cell that shares them is written again.
    void shareCell(int col, int row, std::string_view text,
                   std::shared_ptr<const GrowingBuffer<char>> bytes);

    // Counts the rebuilds and cell writes, so a view can tell whether it must redraw.
    unsigned long long revision() const { return m_revision; }

private:
    // A cell is one word: where its text starts in the arena and how long it is. A text too
    // long for the word keeps its length in the arena, just before it. A shared text has a
    // length of its own in the word, and its place among the shared texts for offset. A text
    // of up to seven bytes lives in the word itself.
    using Cell = std::uint64_t;

    // What a view of the grid shows: the current cell and the first non-fixed row scrolled to.
    struct ViewPosition {
        int row;
        int col = 0;
        int topRow;
    };

    struct SharedText {
        std::shared_ptr<const GrowingBuffer<char>> bytes;
        std::string_view text;
    };

    static Cell makeCell(std::uint64_t offset, std::uint64_t length);
    static bool isShared(Cell cell);
    std::string_view text(const Cell& cell) const;
    // Bytes of the arena that the cell's text takes, its stored length included.
    std::uint64_t footprint(Cell cell) const;
    void checkPlace(int col, int row) const;
    Cell& cellAt(int col, int row);
    Cell store(std::string_view text, Cell old);
    void release(Cell cell);
    void written();
    void compact();

    int m_colCount;
    int m_rowCount;
    int m_fixedRows;
    ViewPosition m_view;
    GrowingBuffer<Cell> m_cells; // row-major, m_colCount per row
    GrowingBuffer<char> m_arena;
    std::uint64_t m_liveBytes = 0;    // the rest of the arena is overwritten texts
    std::vector<SharedText> m_shared; // a place without bytes is free
    std::vector<std::uint32_t> m_freeShared;
    unsigned long long m_revision = 0;
};
