#pragma once

class QFont;

// The look of a classic desktop tool, the same on every machine: our own style and palette
// rather than whatever the desktop theme says.
// The application object must exist.
void applyClassicLook();

// "MS Sans Serif" at a character height of 11 pixels; Liberation Sans stands in for it.
QFont windowFont();
// The group boxes' font: the window font in bold.
QFont groupBoxFont();
// "Arial" at a cell height (ascent plus descent) of 13 pixels: Liberation Sans, metric-compatible,
// at the whole pixel size whose cell comes closest to 13 pixels.
QFont bonusNoteFont();
