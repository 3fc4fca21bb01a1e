#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <functional>

class QWidget;

// Where a window's frame goes so that the frame, title bar included, is centred in `available`:
// the top-left corner of a client area of `size` inside a frame of `margins`.
QPoint frameCentredPosition(const QRect& available, const QSize& size, const QMargins& margins);

// Where a window's frame goes, given its client area's size and the frame's margins: the frame's
// top-left corner.
using FramePlace = std::function<QPoint(const QSize& size, const QMargins& margins)>;

// Moves `window` where `place` puts its frame: now, with `expectedMargins` as the frame it will
// have, and again by its own frame once the window manager has framed it after mapping.
// Offscreen and without a window manager the frame has no title bar to speak of and the first
// place stays.
void placeByFrame(QWidget& window, FramePlace place, const QMargins& expectedMargins = {});

// Centres `window` on its screen's free area by its frame.
void centreOnScreen(QWidget& window);
