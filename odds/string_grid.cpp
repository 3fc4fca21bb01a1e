#include "odds/string_grid.h"

#include <bit>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

constexpr int LengthBits = 24;
constexpr std::uint64_t LongLength = (std::uint64_t{1} << LengthBits) - 1;
constexpr std::uint64_t SharedLength = LongLength - 1;
// A text of up to seven bytes is kept in the cell's own low bytes, its length in the top byte
// beside the flag that marks it; the other cells leave the flag clear.
constexpr std::uint64_t InlineFlag = std::uint64_t{1} << 63;
constexpr int InlineLengthShift = 56;
constexpr size_t InlineBytes = 7;
constexpr std::uint64_t MaxOffset = std::uint64_t{1} << (63 - LengthBits);
static_assert(std::endian::native == std::endian::little, "a cell's low bytes come first");
// Overwritten texts are dropped once they outweigh the live ones; a small arena is left alone.
constexpr std::uint64_t MinGarbage = 64 * 1024;

template <typename T> bool liesIn(std::string_view text, const GrowingBuffer<T>& buffer) {
    const auto* begin = reinterpret_cast<const char*>(buffer.data());
    return begin && text.data() >= begin && text.data() < begin + buffer.size() * sizeof(T);
}

} // namespace

StringGrid::StringGrid(int colCount, int rowCount, int fixedRows)
    : m_colCount{colCount}, m_rowCount{rowCount < 1 ? 1 : rowCount},
      m_fixedRows{fixedRows}, m_view{fixedRows, 0, fixedRows} {
    if (colCount < 1 || fixedRows < 0 || fixedRows >= m_rowCount)
        throw std::invalid_argument("StringGrid: inconsistent shape");
}

void StringGrid::setRowCount(int rowCount) {
    if (rowCount < 1)
        rowCount = 1;
    if (rowCount == m_rowCount)
        return;
    if (rowCount <= m_fixedRows)
        setFixedRows(rowCount - 1);
    m_rowCount = rowCount;
    if (m_view.row >= m_rowCount)
        m_view.row = m_rowCount - 1;
    if (m_view.topRow >= m_rowCount)
        m_view.topRow = m_rowCount - 1;
    ++m_revision;
}

void StringGrid::setFixedRows(int fixedRows) {
    if (fixedRows == m_fixedRows)
        return;
    if (fixedRows < 0 || fixedRows >= m_rowCount)
        throw std::invalid_argument("StringGrid: fixed rows must be fewer than the rows");
    m_fixedRows = fixedRows;
    m_view = {fixedRows, 0, fixedRows};
    ++m_revision;
}

StringGrid::Cell StringGrid::makeCell(std::uint64_t offset, std::uint64_t length) {
    if (offset >= MaxOffset)
        throw std::length_error("StringGrid: too much text");
    return offset << LengthBits | length;
}

bool StringGrid::isShared(Cell cell) {
    return !(cell & InlineFlag) && (cell & LongLength) == SharedLength;
}

std::string_view StringGrid::text(const Cell& cell) const {
    if (cell & InlineFlag)
        return {reinterpret_cast<const char*>(&cell), (cell >> InlineLengthShift) & InlineBytes};
    const std::uint64_t offset = cell >> LengthBits;
    std::uint64_t length = cell & LongLength;
    if (length == SharedLength)
        return m_shared[offset].text;
    if (length != LongLength)
        return {m_arena.data() + offset, length};
    std::memcpy(&length, m_arena.data() + offset, sizeof length);
    return {m_arena.data() + offset + sizeof length, length};
}

std::uint64_t StringGrid::footprint(Cell cell) const {
    const std::uint64_t length = cell & LongLength;
    if ((cell & InlineFlag) || length == SharedLength)
        return 0;
    return length == LongLength ? sizeof(std::uint64_t) + text(cell).size() : length;
}

std::string_view StringGrid::cell(int col, int row) const {
    if (col < 0 || col >= m_colCount || row < 0)
        return {};
    const size_t index = static_cast<size_t>(row) * m_colCount + col;
    return index < m_cells.size() ? text(m_cells[index]) : std::string_view{};
}

// Keeps a short text in the cell itself. A longer one goes where the old text was when it fits
// there, and at the arena's end otherwise.
StringGrid::Cell StringGrid::store(std::string_view text, Cell old) {
    if (text.size() <= InlineBytes) {
        Cell cell = 0;
        if (!text.empty()) {
            cell = InlineFlag | std::uint64_t{text.size()} << InlineLengthShift;
            std::memcpy(&cell, text.data(), text.size());
        }
        release(old);
        return cell;
    }
    const std::uint64_t oldBytes = footprint(old);
    const bool isLong = text.size() >= SharedLength;
    const std::uint64_t bytes = text.size() + (isLong ? sizeof(std::uint64_t) : 0);
    std::uint64_t offset = old >> LengthBits;
    if (bytes > oldBytes)
        offset = m_arena.extend(bytes) - m_arena.data();
    release(old);
    char* out = m_arena.data() + offset;
    const std::uint64_t length = text.size();
    if (isLong) {
        std::memcpy(out, &length, sizeof length);
        out += sizeof length;
    }
    std::memmove(out, text.data(), text.size());
    m_liveBytes += bytes;
    return makeCell(offset, isLong ? LongLength : length);
}

// Gives up what an overwritten cell held: its place in the arena or its share of a text.
void StringGrid::release(Cell cell) {
    m_liveBytes -= footprint(cell);
    if (!isShared(cell))
        return;
    const auto place = static_cast<std::uint32_t>(cell >> LengthBits);
    m_shared[place] = {};
    m_freeShared.push_back(place);
    if (m_freeShared.size() == m_shared.size()) {
        m_shared.clear();
        m_freeShared.clear();
    }
}

void StringGrid::checkPlace(int col, int row) const {
    if (col < 0 || col >= m_colCount || row < 0)
        throw std::out_of_range("StringGrid: no such cell");
}

StringGrid::Cell& StringGrid::cellAt(int col, int row) {
    const size_t index = static_cast<size_t>(row) * m_colCount + col;
    if (index >= m_cells.size()) {
        const size_t old = m_cells.size();
        m_cells.resizeUninitialized((static_cast<size_t>(row) + 1) * m_colCount);
        std::memset(m_cells.data() + old, 0, (m_cells.size() - old) * sizeof(Cell));
    }
    return m_cells[index];
}

void StringGrid::setCell(int col, int row, std::string_view text) {
    checkPlace(col, row);
    if (text.empty() && cell(col, row).empty())
        return;
    // A text taken from the grid itself would move when the arena or the cells grow.
    if (liesIn(text, m_arena) || liesIn(text, m_cells)) {
        setCell(col, row, std::string{text});
        return;
    }
    Cell& cell = cellAt(col, row);
    cell = store(text, cell);
    written();
}

void StringGrid::shareCell(int col, int row, std::string_view text,
                           std::shared_ptr<const GrowingBuffer<char>> bytes) {
    if (text.empty()) {
        setCell(col, row, text);
        return;
    }
    checkPlace(col, row);
    Cell& cell = cellAt(col, row);
    std::uint32_t place;
    if (m_freeShared.empty()) {
        place = static_cast<std::uint32_t>(m_shared.size());
        // Room for every place to come free again, so that releasing one never allocates.
        m_freeShared.reserve(m_shared.size() + 1);
        m_shared.emplace_back();
    } else {
        place = m_freeShared.back();
        m_freeShared.pop_back();
    }
    m_shared[place] = {std::move(bytes), text};
    release(cell);
    cell = makeCell(place, SharedLength);
    written();
}

void StringGrid::written() {
    const std::uint64_t garbage = m_arena.size() - m_liveBytes;
    if (garbage > MinGarbage && garbage > m_liveBytes)
        compact();
    ++m_revision;
}

// Copies the live texts into a fresh arena, in cell order, and drops the empty rows at the
// end of the storage, which read as empty either way.
void StringGrid::compact() {
    GrowingBuffer<char> arena;
    arena.reserve(m_liveBytes);
    size_t used = 0;
    for (size_t index = 0; index < m_cells.size(); ++index) {
        const Cell cell = m_cells[index];
        if (cell == 0)
            continue;
        used = index + 1;
        const size_t bytes = footprint(cell);
        if (bytes == 0)
            continue;
        char* to = arena.extend(bytes);
        std::memcpy(to, m_arena.data() + (cell >> LengthBits), bytes);
        m_cells[index] = makeCell(to - arena.data(), cell & LongLength);
    }
    m_arena = std::move(arena);
    const size_t rows = (used + m_colCount - 1) / m_colCount;
    m_cells.resizeUninitialized(rows * m_colCount);
    m_cells.shrink(m_cells.size());
}
