#include "app_test_support.h"
#include "platform/qt/desktop_output.h"
#include "platform/qt/message_box.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>

// The program's message boxes as the desktop shows them: their place and size, the text and
// the OK button, and the keys that close them.
class MessageBoxTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void layout_data();
    void layout();
    void keysClose_data();
    void keysClose();
    void ownedByMainWindow_data();
    void ownedByMainWindow();
};

namespace {

using Show = std::function<void(DesktopOutput&)>;

// Shows a box, hands it to `inspect` while it is open, then closes it with `key`. False when the
// key left it open.
bool showAndClose(const Show& show, const std::function<void(QWidget&)>& inspect,
                  Qt::Key key = Qt::Key_Return) {
    bool closedByKey = false;
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        QVERIFY(box);
        inspect(*box);
        // Keys go where the desktop sends them: to the box's focus.
        QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, key);
        closedByKey = !box->isVisible();
        if (!closedByKey)
            box->close();
    });
    DesktopOutput output;
    show(output);
    return closedByKey;
}

} // namespace

void MessageBoxTest::initTestCase() {
    setUpTestApplication();
}

void MessageBoxTest::layout_data() {
    QTest::addColumn<Show>("show");
    QTest::addColumn<bool>("centredText");
    QTest::newRow("wait_message") << Show{[](DesktopOutput& output) {
        output.showMessage("Please wait at least 2 min between updates");
    }} << true;
    QTest::newRow("file_not_found")
        << Show{[](DesktopOutput& output) { output.showError("File not found."); }} << false;
}

// Centred on the screen, wide enough for the caption, one plain OK button in the middle, and
// without an icon the text centred too.
void MessageBoxTest::layout() {
    QFETCH(Show, show);
    QFETCH(bool, centredText);
    QRect frame;
    int width = 0;
    QString caption;
    QList<QPushButton*> buttons;
    QRect text;
    showAndClose(show, [&](QWidget& box) {
        // A window manager frames the box a moment after it is mapped; the box then moves so
        // that its frame, title bar included, is what stands centred.
        if (QGuiApplication::platformName() == QStringLiteral("xcb")) {
            QTRY_VERIFY(!box.windowHandle()->frameMargins().isNull());
            QTRY_COMPARE(box.frameGeometry().center(),
                         QGuiApplication::primaryScreen()->availableGeometry().center());
        }
        frame = box.frameGeometry();
        width = box.width();
        caption = box.windowTitle();
        buttons = box.findChildren<QPushButton*>();
        if (!buttons.isEmpty()) {
            QCOMPARE(buttons.front()->text(), QStringLiteral("OK"));
            QVERIFY(buttons.front()->icon().isNull());
            QCOMPARE(buttons.front()->geometry().center().x(), box.rect().center().x());
        }
        text = box.findChild<QLabel*>(QStringLiteral("messageText"))->geometry();
        QCOMPARE(text.center().x() == box.rect().center().x(), centredText);
    });
    QCOMPARE(caption, QStringLiteral("Brenlow"));
    QCOMPARE(buttons.size(), 1);
    QCOMPARE(frame.center(), QGuiApplication::primaryScreen()->availableGeometry().center());
    QVERIFY(width >= MessageBox::captionWidth());
    QVERIFY(width > 143);
}

void MessageBoxTest::keysClose_data() {
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<bool>("closes");
    QTest::newRow("enter") << Qt::Key_Return << true;
    QTest::newRow("space") << Qt::Key_Space << true;
    QTest::newRow("escape") << Qt::Key_Escape << true;
    QTest::newRow("a_letter") << Qt::Key_A << false;
}

void MessageBoxTest::keysClose() {
    QFETCH(Qt::Key, key);
    QFETCH(bool, closes);
    const Show wait = [](DesktopOutput& output) { output.showMessage("Wait"); };
    QCOMPARE(showAndClose(
                 wait, [](QWidget&) {}, key),
             closes);
}

void MessageBoxTest::ownedByMainWindow_data() {
    layout_data();
}

// A modal dialog of the main window, transient for it, whose window-manager hints offer close
// and nothing else.
void MessageBoxTest::ownedByMainWindow() {
    QFETCH(Show, show);
    TestWindow window;
    window.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.window.get()));
    showAndClose(show, [&](QWidget& box) {
        QCOMPARE(box.parentWidget(), window.window.get());
        QVERIFY(box.isModal());
        QCOMPARE(box.windowHandle()->transientParent(), window.window->windowHandle());
        const Qt::WindowFlags flags = box.windowFlags();
        QCOMPARE(flags & Qt::WindowType_Mask, Qt::Dialog);
        QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
        QVERIFY(flags.testFlag(Qt::WindowTitleHint));
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    });
}

QTEST_MAIN(MessageBoxTest)
#include "message_box_test.moc"
