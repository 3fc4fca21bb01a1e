#pragma once

#include "board/odds_board.h"
#include "tests/support/temp_dir.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

// One table row: date, team 1, odds 1, draw, odds 2, team 2.
using Row = std::array<std::string, 6>;

// A feed file of the given body lines behind the declaration and the stamp line, CR LF ends.
std::string feedText(const std::vector<std::string>& body,
                     const std::string& stamp = "<!--12-12-2026 21:30:05 GMT-->");

// The sport with this command-line word; throws for an unknown word, so a typo fails the test.
const Sport& sportNamed(std::string_view word);

// An odds board on odds.xml in a temporary folder, with '.' as the decimal separator whatever
// the locale says. The board owns the selection, the table and the caption.
struct RebuildHarness {
    test_support::TempDir dir;
    // No test here updates: the address leads nowhere.
    OddsBoard board{{dir.path(), "http://127.0.0.1:9/unused"}};

    RebuildHarness();
    void writeFeed(const std::string& text) const;
    void rebuild() { board.rebuild(); }
    const StringGrid& grid() const { return board.grid(); }
    std::string_view caption() const { return board.stampCaption(); }
    // Whether the board still holds odds.xml open, as a rebuild stopped by an error leaves it.
    bool oddsXmlOpen() const;
    // Rows 1 to rowCount - 1 as they show.
    std::vector<Row> dataRows() const;
    Row row(int index) const;
};
