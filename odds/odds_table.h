#pragma once

#include "odds/odds_cell.h"
#include "odds/sports.h"
#include "odds/stamp_caption.h"
#include "odds/string_grid.h"
#include "platform/pattern_engine.h"
#include "platform/text_file.h"

#include <functional>

// What a rebuild reads and what it fills.
struct OddsTableRebuild {
    PatternEngine& patterns;
    TextFile& oddsFile;
    const Sport& sport;
    OddsFormat format;
    char decimalSeparator;
    StringGrid& grid;
    StampCaption& stampCaption;
};

// Rebuilds the table and the last-updated caption from the odds file. An error stops it where
// it stands: what was filled so far stays, and the file stays open until its next open.
void rebuildOddsTable(const OddsTableRebuild& rebuild);

// Rows [first, end) of `grid`, complete, of `sport`'s table.
using SportRowsHandler =
    std::function<void(const Sport& sport, const StringGrid& grid, int first, int end)>;

// Reads the odds file, open for reading at its start, once for every sport: cuts the stamp caption
// first, then hands every sport's table rows, as a rebuild in American odds fills them, to
// `takeRows` in feed order, a competition or at most about a thousand rows at a time, so that no
// more is ever held. The views into the grid stay valid only during the call.
void scanEverySport(PatternEngine& patterns, TextFile& oddsFile, StampCaption& stampCaption,
                    const SportRowsHandler& takeRows);

// Empties the data rows and leaves the title row over one empty row, the trailing one that the
// first match takes over. The title row itself is left alone.
void resetTable(StringGrid& grid);

// The table's columns, left to right.
enum OddsColumn : int {
    DateColumn,
    Team1Column,
    Odds1Column,
    DrawColumn,
    Odds2Column,
    Team2Column
};

// The titles of the table's six columns.
inline constexpr const char* ColumnTitles[] = {"Date", "Team 1", "Stake",
                                               "Draw", "Stake",  "Team 2"};
