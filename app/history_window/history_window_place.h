#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// What decides where a new odds history window goes: rects in global coordinates, windows by
// their frames, the window manager's decorations included.
struct HistoryPlacement {
    // The screen's available geometry.
    QRect available;
    QRect mainFrame;
    // The main window's selected row, as far as it shows; empty when it does not.
    QRect selectedRow;
    // The new window's frame.
    QSize frame;
    // The history windows already open; each further one stands `step` further on diagonally.
    int openWindows{};
    int step{};
};

// The top-left corner of the new window's frame: beside the main window (right of it, else left,
// else below, else above) where one side of the screen has room for the whole frame, else
// centred over the main window, moved off its selected row where the screen has room for that.
QPoint historyWindowPlace(const HistoryPlacement& placement);

// Places `window`, not yet shown, by historyWindowPlace() beside `mainWindow`, whose selected row
// is `selectedRow`, and again by its own frame once the window manager has framed it.
void placeHistoryWindow(QWidget& window, const QWidget& mainWindow, const QRect& selectedRow,
                        int openWindows);
