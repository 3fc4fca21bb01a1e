#include "app_test_support.h"
#include "platform/qt/desktop_output.h"

#include <QApplication>
#include <QGroupBox>
#include <QStyleOptionGroupBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

// How the classic look draws the controls whose drawing the window relies on.
class LookTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void groupBoxTitleOnFrame_data();
    void groupBoxTitleOnFrame();
    void speedButtonFrame_data();
    void speedButtonFrame();
    void noHoverWhileBlocked();
    void optionCircle();
    void picturesDrawnForEachScale_data();
    void picturesDrawnForEachScale();

private:
    std::unique_ptr<TestWindow> m_window;
};

void LookTest::initTestCase() {
    m_window = std::make_unique<TestWindow>();
    m_window->window->show();
}

void LookTest::groupBoxTitleOnFrame_data() {
    QTest::addColumn<QString>("name");
    for (const char* name :
         {"sportsBox", "oddsFormatBox", "betNowBox", "lastUpdatedBox", "accountBox"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// The frame's top line runs through the title, and every control lies below the title.
void LookTest::groupBoxTitleOnFrame() {
    QFETCH(QString, name);
    const auto* box = m_window->window->findChild<QGroupBox*>(name);
    QVERIFY(box);
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.text = box->title();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    const QStyle* style = box->style();
    const QRect frame =
        style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxFrame, box);
    const QRect title =
        style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
    QCOMPARE(title.topLeft(), QPoint(8, 0));
    QVERIFY(frame.top() > title.top());
    QVERIFY(qAbs(frame.top() - title.center().y()) <= 1);
    QCOMPARE(frame.bottom(), box->rect().bottom());
    for (const QWidget* control : box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        QVERIFY2(control->y() > title.bottom(), qPrintable(control->objectName()));
}

void LookTest::speedButtonFrame_data() {
    QTest::addColumn<bool>("down");
    QTest::newRow("soccerButton") << true;      // Soccer, down at start
    QTest::newRow("basketballButton") << false; // Basketball, at rest
}

// Down: a sunken 1-pixel frame, shadow top and left, highlight bottom and right. At rest: no
// frame at all, only the button face.
void LookTest::speedButtonFrame() {
    QFETCH(bool, down);
    auto* button = m_window->control<QToolButton>(QTest::currentDataTag());
    QVERIFY(button);
    const QImage image = button->grab().toImage();
    const QPalette& palette = button->palette();
    const QColor face = palette.color(QPalette::Button);
    const QColor topLeft = down ? palette.color(QPalette::Dark) : face;
    const QColor bottomRight = down ? palette.color(QPalette::Light) : face;
    const int right = image.width() - 1;
    const int bottom = image.height() - 1;
    for (int x = 1; x < right; ++x) {
        QCOMPARE(image.pixelColor(x, 0), topLeft);
        QCOMPARE(image.pixelColor(x, bottom), bottomRight);
    }
    for (int y = 1; y < bottom; ++y) {
        QCOMPARE(image.pixelColor(0, y), topLeft);
        QCOMPARE(image.pixelColor(right, y), bottomRight);
    }
}

// A flat button under the pointer is raised until a box blocks the window, stays flat while the
// box is up, and stays flat once the box closes with the pointer gone.
void LookTest::noHoverWhileBlocked() {
    TestWindow window;
    window.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.window.get()));
    auto* button = window.control<QToolButton>("basketballButton");
    const auto raised = [button] {
        return button->grab().toImage().pixelColor(button->width() / 2, 0) ==
               button->palette().color(QPalette::Light);
    };
    // Through the window, as the desktop sends it, so that the button sees the pointer enter.
    // The pointer enters the window over the button, as the desktop reports it.
    const QPoint inside = button->mapTo(window.window.get(), button->rect().center());
    QEnterEvent enter{inside, inside, window.window->mapToGlobal(inside)};
    QApplication::sendEvent(window.window->windowHandle(), &enter);
    QVERIFY(raised());
    bool raisedWhileBlocked = true;
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        QVERIFY(box);
        raisedWhileBlocked = raised();
        QTest::mouseMove(box);
        box->close();
    });
    DesktopOutput{}.showMessage("Wait");
    QVERIFY(!raisedWhileBlocked);
    QVERIFY(!raised());
}

void LookTest::optionCircle() {
    const QWidget* option = m_window->control("americanOption");
    QCOMPARE(option->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, option), 13);
    QCOMPARE(option->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight, nullptr, option),
             13);
}

void LookTest::picturesDrawnForEachScale_data() {
    QTest::addColumn<double>("scale");
    QTest::newRow("1.5") << 1.5;
    QTest::newRow("2") << 2.0;
}

// Every glyph and the window icon have a picture of their own at the scale, never a smaller
// bitmap blown up.
void LookTest::picturesDrawnForEachScale() {
    QFETCH(double, scale);
    for (const QToolButton* button : m_window->window->findChildren<QToolButton*>()) {
        if (button->icon().isNull())
            continue;
        const QSize scaled = (QSizeF{button->iconSize()} * scale).toSize();
        QVERIFY2(button->icon().availableSizes().contains(scaled),
                 qPrintable(button->objectName()));
    }
    for (const int size : {16, 32})
        QVERIFY(QApplication::windowIcon().availableSizes().contains(
            (QSizeF(size, size) * scale).toSize()));
}

QTEST_MAIN(LookTest)
#include "look_test.moc"
