/*
 * Checks StringGrid's shape rules: how setRowCount and setFixedRows clamp each other and move the
 * current and top rows. It also checks how cells are stored: written cells survive row-count
 * changes, no-op calls leave the revision alone, and texts read back exactly through overwrites,
 * compaction and the inline and long-length edges. Cells made with shareCell keep their bytes'
 * owner alive only while some cell still uses them. The last group checks that a write outside the
 * columns or before the first row throws std::out_of_range and touches no other cell.
 */
#include "odds/string_grid.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// One setRowCount or setFixedRows call; a case applies its steps in order.
struct Step {
    enum Kind { RowCount, FixedRows } kind;
    int value;
};

// The expected shape after the steps; the current column is expected to stay 0 in every case.
struct Shape {
    int rowCount;
    int fixedRows;
    int row;
    int topRow;
};

struct GridCase {
    const char* name;
    int rowCount;
    int fixedRows;
    std::vector<Step> steps;
    Shape expected;
};

// With 6 rows and 4 fixed, shrinking to 3 lowers fixed rows to 2, one below the row count, and the
// current and top rows follow to 2. Zero or negative counts become one row, which keeps no fixed
// row.
const GridCase gridCases[] = {
    {"initial_table", 3, 1, {}, {3, 1, 1, 1}},
    {"zero_rows_taken_as_one", 3, 1, {{Step::RowCount, 0}}, {1, 0, 0, 0}},
    {"negative_rows_taken_as_one", 3, 0, {{Step::RowCount, -7}}, {1, 0, 0, 0}},
    {"one_row_drops_the_fixed_row", 3, 1, {{Step::RowCount, 1}}, {1, 0, 0, 0}},
    {"rows_not_above_fixed_lower_fixed", 6, 4, {{Step::RowCount, 3}}, {3, 2, 2, 2}},
    {"growing_keeps_current_row", 2, 1, {{Step::RowCount, 40}}, {40, 1, 1, 1}},
    {"fixed_change_moves_current_and_top", 9, 1, {{Step::FixedRows, 5}}, {9, 5, 5, 5}},
    {"shrinking_to_fixed_rows_moves_current_row",
     9,
     6,
     {{Step::RowCount, 7}, {Step::RowCount, 6}},
     {6, 5, 5, 5}},
    {"reset_of_a_single_unfixed_row",
     1,
     0,
     {{Step::RowCount, 2}, {Step::FixedRows, 1}},
     {2, 1, 1, 1}},
    {"reset_of_a_long_table", 50, 1, {{Step::RowCount, 2}, {Step::FixedRows, 1}}, {2, 1, 1, 1}},
    {"end_of_rebuild_without_matches", 2, 1, {{Step::RowCount, 1}}, {1, 0, 0, 0}},
};

class GridRules : public testing::TestWithParam<GridCase> {};

TEST_P(GridRules, ShapeAfterSteps) {
    const GridCase& c = GetParam();
    // Six columns, the table's width.
    StringGrid grid{6, c.rowCount, c.fixedRows};
    for (const Step& step : c.steps) {
        if (step.kind == Step::RowCount)
            grid.setRowCount(step.value);
        else
            grid.setFixedRows(step.value);
    }
    EXPECT_EQ(grid.rowCount(), c.expected.rowCount);
    EXPECT_EQ(grid.fixedRows(), c.expected.fixedRows);
    EXPECT_EQ(grid.row(), c.expected.row);
    EXPECT_EQ(grid.col(), 0);
    EXPECT_EQ(grid.topRow(), c.expected.topRow);
}

INSTANTIATE_TEST_SUITE_P(Rule, GridRules, testing::ValuesIn(gridCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StringGrid, CellsOutliveTheRowCount) {
    // Rows 9 and 4 are written while the grid has five rows; shrinking and growing the row count
    // must not touch either.
    StringGrid grid{6, 5, 1};
    grid.setCell(5, 4, "kept");
    grid.setCell(2, 9, "beyond");
    grid.setRowCount(1);
    EXPECT_EQ(grid.cell(5, 4), "kept");
    grid.setRowCount(12);
    EXPECT_EQ(grid.cell(5, 4), "kept");
    EXPECT_EQ(grid.cell(2, 9), "beyond");
    // A cell never written reads empty.
    EXPECT_EQ(grid.cell(0, 11), "");
}

TEST(StringGrid, AnyRowCanBeWrittenAndRowsDoNotShareCells) {
    StringGrid grid{6, 3, 1};
    grid.setCell(0, 0, "title");
    grid.setCell(5, 1, "last of row 1");
    grid.setCell(0, 2, "first of row 2");
    EXPECT_EQ(grid.cell(0, 0), "title");
    EXPECT_EQ(grid.cell(5, 1), "last of row 1");
    EXPECT_EQ(grid.cell(0, 2), "first of row 2");
    EXPECT_EQ(grid.cell(0, 1), "");
    // Reading column 6, outside the grid, gives an empty text instead of throwing.
    EXPECT_EQ(grid.cell(6, 1), "");
}

TEST(StringGrid, SameRowCountDoesNothing) {
    StringGrid grid{6, 4, 1};
    // The revision must stay the same when the row count and fixed rows already hold the values
    // set.
    const auto revision = grid.revision();
    grid.setRowCount(4);
    grid.setFixedRows(1);
    EXPECT_EQ(grid.revision(), revision);
}

// Rebuild after rebuild overwrites cells with shorter, longer and empty texts; the grid must
// read back what was last written, however it reuses and compacts its storage.
TEST(StringGrid, OverwritesReadBackTheLastText) {
    StringGrid grid{6, 3, 1};
    std::map<std::pair<int, int>, std::string> expected;
    const std::string longText(std::size_t{1} << 24, 'x'); // longer than a cell's own length
    for (int round = 0; round < 6; ++round) {
        for (int row = 0; row < 3000; ++row) {
            for (int col = 0; col < 6; ++col) {
                // Lengths from 0 to 22 vary with row, column and round, so each round overwrites
                // cells with shorter and longer texts.
                std::string text(static_cast<std::size_t>((row * 7 + col * 3 + round * 5) % 23),
                                 static_cast<char>('a' + (round + col) % 26));
                // A different quarter of the rows is emptied each round.
                if ((row + round) % 4 == 0)
                    text.clear();
                grid.setCell(col, row, text);
                expected[{col, row}] = std::move(text);
            }
        }
        // Odd rounds write the 16 MiB text into (3,2), and even rounds replace it with a copy of
        // (1,1)'s short text.
        const std::string& big = round % 2 ? longText : expected[{1, 1}];
        grid.setCell(3, 2, big);
        expected[{3, 2}] = big;
        // The text handed in is read from the grid itself, so setCell must cope with a source held
        // by the grid.
        grid.setCell(4, 2, grid.cell(0, 5));
        expected[{4, 2}] = expected[{0, 5}];
    }
    // Only the map's last write per cell counts; every cell ever written is checked once, at the
    // end.
    for (const auto& [where, text] : expected)
        ASSERT_EQ(grid.cell(where.first, where.second), text) << where.first << "," << where.second;
}

// A cell's own length field holds texts up to one byte short of its largest value; from there
// on the length is stored with the text.
class LengthFieldEdge : public testing::TestWithParam<std::size_t> {};

TEST_P(LengthFieldEdge, TextReadsBackWholeAndLeavesItsNeighbourAlone) {
    StringGrid grid{6, 3, 1};
    const std::string text(GetParam(), 'y');
    grid.setCell(1, 1, text);
    // The neighbour is written after the long text, so a misread length would show in either cell.
    grid.setCell(2, 1, "next");
    EXPECT_EQ(grid.cell(1, 1), text);
    EXPECT_EQ(grid.cell(2, 1), "next");
}

INSTANTIATE_TEST_SUITE_P(Lengths, LengthFieldEdge,
                         testing::Values((std::size_t{1} << 24) - 2, (std::size_t{1} << 24) - 1,
                                         std::size_t{1} << 24));

TEST(StringGrid, EmptiedRowsReadEmptyAfterCompaction) {
    StringGrid grid{6, 3, 1};
    // 20000 cells are filled and then all but row 0 emptied, leaving storage mostly unused.
    for (int row = 0; row < 20000; ++row)
        grid.setCell(row % 6, row, "some text of a cell");
    for (int row = 1; row < 20000; ++row)
        grid.setCell(row % 6, row, {});
    EXPECT_EQ(grid.cell(0, 0), "some text of a cell");
    EXPECT_EQ(grid.cell(1, 1), "");
    EXPECT_EQ(grid.cell(5, 19999), "");
    // A write far past the rows used before must still land after the storage has been compacted.
    grid.setCell(2, 30000, "again");
    EXPECT_EQ(grid.cell(2, 30000), "again");
}

// Cells may share the bytes of one line. The bytes go when the last cell that shares them is
// written again; the arena's compaction around them and the reuse of their places leave the
// other cells' texts alone.
TEST(StringGrid, SharedBytesLiveAsLongAsTheirCells) {
    // Copies the text into a new buffer held by a shared pointer, the form shareCell takes its
    // owner in.
    const auto lineOf = [](const std::string& text) {
        auto bytes = std::make_shared<GrowingBuffer<char>>();
        std::memcpy(bytes->extend(text.size()), text.data(), text.size());
        return bytes;
    };
    StringGrid grid{6, 3, 1};
    std::shared_ptr<const GrowingBuffer<char>> first = lineOf("Alpha v Beta");
    const std::string_view firstText{first->data(), first->size()};
    const std::weak_ptr<const GrowingBuffer<char>> firstAlive = first;
    // Two cells share one buffer; after first.reset only the grid keeps it, and firstAlive watches
    // whether it has gone.
    grid.shareCell(1, 1, firstText.substr(0, 5), first);
    grid.shareCell(5, 1, firstText.substr(8), first);
    first.reset();
    // Writing and emptying thousands of other cells makes the storage around the shared bytes get
    // reused and compacted.
    for (int round = 0; round < 5; ++round)
        for (int row = 2; row < 20000; ++row)
            grid.setCell(row % 6, row, round % 2 ? "" : "some text of a cell");

    grid.setCell(1, 1, "own text");
    // (5,1) still shares the first buffer, so overwriting (1,1) alone must not free it.
    EXPECT_FALSE(firstAlive.expired());
    std::shared_ptr<const GrowingBuffer<char>> second = lineOf("Gamma");
    const std::weak_ptr<const GrowingBuffer<char>> secondAlive = second;
    const std::string_view secondText{second->data(), second->size()};
    grid.shareCell(2, 1, secondText, second);
    grid.shareCell(5, 1, secondText.substr(0, 3), std::move(second));
    // Sharing the second buffer into (5,1) released the last cell holding the first.
    EXPECT_TRUE(firstAlive.expired());
    EXPECT_EQ(grid.cell(1, 1), "own text");
    EXPECT_EQ(grid.cell(2, 1), "Gamma");
    EXPECT_EQ(grid.cell(5, 1), "Gam");
    EXPECT_EQ(grid.cell(0, 19998), "some text of a cell");

    grid.setCell(2, 1, {});
    // An empty text with no owner releases the second buffer's last cell, which then reads empty.
    grid.shareCell(5, 1, {}, nullptr);
    EXPECT_TRUE(secondAlive.expired());
    EXPECT_EQ(grid.cell(5, 1), "");
}

// Texts of up to seven bytes live in the cell itself: every byte value reads back at every
// length around that edge, and a cell set from another one's text survives the cells' growth.
TEST(StringGrid, ShortTextsReadBackByteForByte) {
    using namespace std::string_literals;
    const std::string texts[] = {"a",
                                 "\xff",
                                 "\0"s,
                                 "+150",
                                 "\x80\x80\x80\x80\x80\x80\x80",
                                 "abcdefg",
                                 "abcdefgh",
                                 "\0\0\0\0\0\0\0"s,
                                 "x\0y"s};
    StringGrid grid{6, 3, 1};
    for (int i = 0; i < static_cast<int>(std::size(texts)); ++i)
        grid.setCell(i % 6, 1 + i / 6, texts[i]);
    grid.setCell(0, 0, "Date");
    // The source text is read from the grid while this write grows it to row 100000.
    grid.setCell(2, 100000, grid.cell(0, 0));
    // A cell set from its own current text must keep that text.
    grid.setCell(3, 1, grid.cell(3, 1));
    for (int i = 0; i < static_cast<int>(std::size(texts)); ++i)
        EXPECT_EQ(grid.cell(i % 6, 1 + i / 6), texts[i]) << "text " << i;
    EXPECT_EQ(grid.cell(2, 100000), "Date");
}

} // namespace

// The grid's only guard against writing past its cells is its check of the place; rows beyond
// the row count are places too, since cells outlive it.
struct GridPlace {
    const char* name;
    int col;
    int row;
    bool isCell;
};

// Row 3 is at the row count, outside the shown rows but still a place, since cells outlive the row
// count.
const GridPlace gridPlaces[] = {
    {"first_cell", 0, 0, true},
    {"last_column", 5, 1, true},
    {"row_at_the_row_count", 0, 3, true},
    {"column_before_the_first", -1, 1, false},
    {"column_at_the_column_count", 6, 1, false},
    {"row_before_the_first", 0, -1, false},
};

class GridPlaces : public testing::TestWithParam<GridPlace> {
protected:
    // Every cell of the first four rows holds its own text, so a stray write shows.
    GridPlaces() {
        // Row 3 is filled as well, so a write beyond the shown rows would show too.
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 6; ++col)
                m_grid.setCell(col, row, textOf(col, row));
    }

    static std::string textOf(int col, int row) {
        return "cell " + std::to_string(col) + "," + std::to_string(row);
    }

    void expectOthersUnchanged(const GridPlace& place) const {
        for (int row = 0; row < 4; ++row) {
            for (int col = 0; col < 6; ++col) {
                // The written place itself is skipped; every other cell must keep its fixture
                // text.
                if (col != place.col || row != place.row) {
                    EXPECT_EQ(m_grid.cell(col, row), textOf(col, row)) << col << "," << row;
                }
            }
        }
    }

    StringGrid m_grid{6, 3, 1};
};

TEST_P(GridPlaces, SetCellWritesOnlyAPlaceThatIsACell) {
    const GridPlace& place = GetParam();
    if (place.isCell) {
        m_grid.setCell(place.col, place.row, "written");
        EXPECT_EQ(m_grid.cell(place.col, place.row), "written");
    } else {
        EXPECT_THROW(m_grid.setCell(place.col, place.row, "written"), std::out_of_range);
        // After the throw, the bad place still reads empty.
        EXPECT_EQ(m_grid.cell(place.col, place.row), "");
    }
    expectOthersUnchanged(place);
}

TEST_P(GridPlaces, ShareCellWritesOnlyAPlaceThatIsACell) {
    const GridPlace& place = GetParam();
    auto bytes = std::make_shared<GrowingBuffer<char>>();
    // Exactly the 16 bytes of the text, so the view covers the whole buffer.
    bytes->resizeUninitialized(16);
    std::memcpy(bytes->data(), "shared text here", 16);
    const std::string_view text{bytes->data(), 16};
    if (place.isCell) {
        m_grid.shareCell(place.col, place.row, text, bytes);
        EXPECT_EQ(m_grid.cell(place.col, place.row), "shared text here");
    } else {
        EXPECT_THROW(m_grid.shareCell(place.col, place.row, text, bytes), std::out_of_range);
    }
    expectOthersUnchanged(place);
}

INSTANTIATE_TEST_SUITE_P(Places, GridPlaces, testing::ValuesIn(gridPlaces),
                         [](const auto& info) { return std::string(info.param.name); });
