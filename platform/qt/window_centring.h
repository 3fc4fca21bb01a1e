#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// Where a window's frame goes so that the frame, title bar included, is centred in `available`:
// the top-left corner of a client area of `size` inside a frame of `margins`.
QPoint frameCentredPosition(const QRect& available, const QSize& size, const QMargins& margins);

// Centres `window` on its screen's free area now by its client area, and again by its frame
// once the window manager has framed it after mapping. Offscreen and without a window manager
// the frame has no title bar to speak of and the first place stays.
void centreOnScreen(QWidget& window);
