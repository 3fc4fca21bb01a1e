#pragma once

#include "odds/odds_cell.h"
#include "odds/sports.h"
#include "odds/stamp_caption.h"
#include "platform/pattern_engine.h"
#include "odds/string_grid.h"
#include "platform/text_file.h"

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

// The titles of the table's six columns.
inline constexpr const char* ColumnTitles[] = {"Date", "Team 1", "Stake",
                                               "Draw", "Stake",  "Team 2"};
