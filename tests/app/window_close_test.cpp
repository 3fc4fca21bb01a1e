#include "app/control_layout.h"
#include "app_test_support.h"
#include "odds/sports.h"
#include "platform/qt/desktop_output.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

// A close request to the main window while one of its boxes is open: the box goes and the
// window closes. On X11 (run under Xvfb) the request comes as the window manager sends it, a
// WM_DELETE_WINDOW message, which Qt itself drops for a window that a modal box blocks.
class WindowCloseTest : public QObject {
    Q_OBJECT
private slots:
    void closeWithBoxOpen();
};

namespace {

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
        nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return result;
}

// What a window manager does for the title bar's close button, Alt+F4 or `wmctrl -c`; on a
// platform without one, the close that such a request ends in.
void requestClose(QWidget& window) {
    const auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) {
        window.close();
        return;
    }
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = static_cast<xcb_window_t>(window.winId());
    message.type = atom(connection, "WM_PROTOCOLS");
    message.data.data32[0] = atom(connection, "WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection, 0, message.window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
}

} // namespace

void WindowCloseTest::closeWithBoxOpen() {
    setUpTestApplication();
    const QTemporaryDir dir;
    const QString odds = dir.filePath(QStringLiteral("odds.xml"));
    QFile file{odds};
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(OddsFixture);
    file.close();
    DesktopOutput output;
    MainWindow window{output, {dir.path().toStdString(), "http://127.0.0.1:9/unused"}};
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // The next sport's rebuild finds no odds.xml and shows its error box.
    QVERIFY(QFile::remove(odds));
    bool boxWasOpen = false;
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        boxWasOpen = box != nullptr;
        if (box) {
            QVERIFY(QTest::qWaitForWindowExposed(box));
            requestClose(window);
        }
    });
    QTimer stuck;
    stuck.setSingleShot(true);
    stuck.callOnTimeout([] {
        if (QWidget* box = QApplication::activeModalWidget())
            box->close();
    });
    stuck.start(10000);
    window.findChild<QToolButton*>(sportButtonName(*findSport("golf")))->click();
    QVERIFY(boxWasOpen);
    QVERIFY2(stuck.isActive(), "the close request left the box open");
    QTRY_VERIFY(!window.isVisible());
}

QTEST_MAIN(WindowCloseTest)
#include "window_close_test.moc"
