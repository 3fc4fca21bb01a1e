#pragma once

#include "odds/odds_table.h"
#include "tests/support/temp_dir.h"

#include <array>
#include <string>
#include <vector>

// One table row: date, team 1, odds 1, draw, odds 2, team 2.
using Row = std::array<std::string, 6>;

// A feed file of the given body lines behind the declaration and the stamp line, CR LF ends.
std::string feedText(const std::vector<std::string>& body,
                     const std::string& stamp = "<!--12-12-2026 21:30:05 GMT-->");

// Everything a rebuild reads and fills, with odds.xml in a temporary folder.
struct RebuildHarness {
    test_support::TempDir dir;
    TRegExpr engine;
    TextFile oddsFile;
    StringGrid grid{6, 3, 1};
    std::string label;
    Selection selection{"SOC", "FB"};
    OddsFormat format = OddsFormat::American;

    RebuildHarness();
    void writeFeed(const std::string& text) const;
    void rebuild();
    // Rows 1 to rowCount - 1 as they show.
    std::vector<Row> dataRows() const;
    Row row(int index) const;
};
