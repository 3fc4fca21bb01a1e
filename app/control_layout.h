#pragma once

class QWidget;

// Gives every control of the main window its place, size, caption and glyph. Each control is
// found by its name among the children of the named parent.
void layOutControls(QWidget& form);
