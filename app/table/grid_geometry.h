#pragma once

// What the odds grid's drawing of its cells and of its moved prices share.
namespace grid_geometry {

// Each cell's grid line lies outside its size, as in the classic grid.
inline constexpr int GridLine = 1;
// The column of the matches' dates, where a watched match has its star.
inline constexpr int DateColumn = 0;
// The odds columns, first team, draw and second team, as the grid's columns.
inline constexpr int FirstOddsColumn = 2;
inline constexpr int OddsColumns = 3;

} // namespace grid_geometry
