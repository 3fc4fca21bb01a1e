/*
 * Places a top-level window by its outer frame. It moves the window once with the expected
 * margins. A filter owned by the window then waits until the window manager reports real margins,
 * moves the window again by them and removes itself. Centring uses the screen's available area.
 */
#include "platform/qt/window_centring.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <utility>

namespace {

// Waits for the frame extents that the window manager reports once it has framed the window;
// a move, a resize or an exposure may be the first sign of them.
class FramePlacing : public QObject {
public:
    FramePlacing(QWidget& window, FramePlace place)
        : QObject{&window}, m_window{window}, m_place{std::move(place)} {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (watched == &m_window &&
            (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show ||
             type == QEvent::UpdateRequest) &&
            framed()) {
            m_window.removeEventFilter(this);
            // Deleted later, since the filter is still inside its own call.
            deleteLater();
        }
        return false;
    }

private:
    bool framed() {
        const QWindow* handle = m_window.windowHandle();
        if (!handle || !m_window.isVisible())
            return false;
        const QMargins margins = handle->frameMargins();
        // Null margins mean the window is not framed yet, so the filter keeps waiting.
        if (margins.isNull())
            return false;
        m_window.move(m_place(m_window.size(), margins));
        return true;
    }

    QWidget& m_window;
    const FramePlace m_place;
};

} // namespace

QPoint frameCentredPosition(const QRect& available, const QSize& size, const QMargins& margins) {
    // A 400x300 client with margins 1,30,1,1 on a 1920x1080 area gives a 402x331 frame whose
    // corner lands at 759,374.
    QRect frame{QPoint{}, size.grownBy(margins)};
    frame.moveCenter(available.center());
    return frame.topLeft();
}

void placeByFrame(QWidget& window, FramePlace place, const QMargins& expectedMargins) {
    window.move(place(window.size(), expectedMargins));
    window.installEventFilter(new FramePlacing{window, std::move(place)});
}

void centreOnScreen(QWidget& window) {
    placeByFrame(window, [&window](const QSize& size, const QMargins& margins) {
        const QScreen* screen = window.screen();
        // Without a screen the window stays where it is.
        return screen ? frameCentredPosition(screen->availableGeometry(), size, margins)
                      : window.pos();
    });
}
