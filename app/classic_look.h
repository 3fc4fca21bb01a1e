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
