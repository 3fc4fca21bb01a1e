#pragma once

#include <QColor>
#include <QRect>

class QPainter;

// Fills `line`, a grid line one logical pixel thick, as a band of whole device pixels that is
// equally thick wherever it falls. At scales such as 1.25 and 1.5 a one-pixel pen rounds to one
// device pixel at some positions and two at others; this band does not.
void fillGridLine(QPainter& painter, const QRect& line, const QColor& color);
