#pragma once

#include "odds/odds_table.h"

#include <string_view>

// The rebuild done the straightforward way, for comparison with the real one: the whole file
// split into lines byte by byte, and every step setting its pattern on the engine and
// searching. It fills the same grid and caption, and stops at the same errors.
void plainRebuild(std::string_view fileBytes, const OddsTableRebuild& rebuild);
