/*
 * Watches the raw XCB events for a window manager's delete request aimed at one of the program's
 * top-level windows while another widget is the active modal one. It turns that request into a
 * queued close() on the window and swallows the event, so Qt never sees it. The two atoms are
 * interned once, when the filter is built.
 */
#include "platform/qt/blocked_close.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace {

// Waits for the server's reply; without one the atom is XCB_ATOM_NONE. XCB allocates the reply
// with malloc, and it is freed here.
xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

// A WM_DELETE_WINDOW message to one of our top-level windows while a modal box is open.
class BlockedCloseFilter : public QObject, public QAbstractNativeEventFilter {
public:
    BlockedCloseFilter(xcb_connection_t* connection, QObject* application)
        : QObject{application}, m_protocols{internAtom(connection, "WM_PROTOCOLS")},
          m_deleteWindow{internAtom(connection, "WM_DELETE_WINDOW")} {}

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit marks an event sent by another client, as window managers send this one; it
        // is masked off before the type is compared.
        if ((event->response_type & ~0x80) != XCB_CLIENT_MESSAGE)
            return false;
        const auto* client = static_cast<const xcb_client_message_event_t*>(message);
        if (client->format != 32 || client->type != m_protocols ||
            client->data.data32[0] != m_deleteWindow)
            return false;
        QWidget* box = QApplication::activeModalWidget();
        QWidget* window = windowOf(client->window);
        // With no modal box, for a window not ours, or for the box itself, Qt's own handling is
        // left alone.
        if (!box || !window || window == box)
            return false;
        // Queued, so that the close runs on the event loop rather than inside the native event.
        QMetaObject::invokeMethod(window, &QWidget::close, Qt::QueuedConnection);
        return true;
    }

private:
    static QWidget* windowOf(xcb_window_t id) {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->internalWinId() == id)
                return widget;
        return nullptr;
    }

    const xcb_atom_t m_protocols;
    const xcb_atom_t m_deleteWindow;
};

} // namespace

void installBlockedCloseRequests() {
    const auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    // On other platforms the interface is null, and nothing is installed.
    if (!x11 || !x11->connection())
        return;
    // A child of the application, which deletes it.
    QCoreApplication::instance()->installNativeEventFilter(
        new BlockedCloseFilter{x11->connection(), QCoreApplication::instance()});
}
