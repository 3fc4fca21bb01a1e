#include "platform/qt/window_centring.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace {

// Waits for the frame extents that the window manager reports once it has framed the window;
// a move, a resize or an exposure may be the first sign of them.
class FrameCentring : public QObject {
public:
    explicit FrameCentring(QWidget& window) : QObject{&window}, m_window{window} {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (watched == &m_window &&
            (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show ||
             type == QEvent::UpdateRequest) &&
            framed()) {
            m_window.removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

private:
    bool framed() {
        const QWindow* handle = m_window.windowHandle();
        const QScreen* screen = m_window.screen();
        if (!handle || !screen || !m_window.isVisible())
            return false;
        const QMargins margins = handle->frameMargins();
        if (margins.isNull())
            return false;
        m_window.move(frameCentredPosition(screen->availableGeometry(), m_window.size(), margins));
        return true;
    }

    QWidget& m_window;
};

} // namespace

QPoint frameCentredPosition(const QRect& available, const QSize& size, const QMargins& margins) {
    QRect frame{QPoint{}, size.grownBy(margins)};
    frame.moveCenter(available.center());
    return frame.topLeft();
}

void centreOnScreen(QWidget& window) {
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window.move(frameCentredPosition(screen->availableGeometry(), window.size(), {}));
    window.installEventFilter(new FrameCentring{window});
}
