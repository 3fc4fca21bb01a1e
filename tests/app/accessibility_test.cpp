#include "app/control_layout.h"
#include "app_test_support.h"
#include "build_config.h"
#include "links/links.h"
#include "odds/sports.h"

#include "platform/qt/message_box.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

// What a screen reader learns from the window through Qt's accessibility interfaces, and what
// its actions do.
class AccessibilityTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void footerIsALink();
    void optionsReportTheirWholeArea();
    void speedButtonsPress_data();
    void speedButtonsPress();
    void pressReturnsBeforeTheClick_data();
    void pressReturnsBeforeTheClick();
    void rolesAndNames();

private:
    std::unique_ptr<TestWindow> m_window;
};

namespace {

QAccessibleInterface* accessible(QWidget* widget) {
    return QAccessible::queryAccessibleInterface(widget);
}

// Presses `control` and lets the click that follows run.
void press(QAccessibleInterface* control) {
    QAccessibleActionInterface* actions = control->actionInterface();
    QVERIFY(actions);
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    actions->doAction(QAccessibleActionInterface::pressAction());
    QCoreApplication::processEvents();
}

} // namespace

void AccessibilityTest::initTestCase() {
    m_window = std::make_unique<TestWindow>();
    m_window->window->show();
}

void AccessibilityTest::footerIsALink() {
    QAccessibleInterface* footer = accessible(m_window->control("footerLink"));
    QVERIFY(footer);
    QCOMPARE(footer->role(), QAccessible::Link);
    QVERIFY(footer->text(QAccessible::Name).startsWith(QLatin1String{build_config::MakerHost}));
    m_window->output.shown.clear();
    press(footer);
    QCOMPARE(m_window->output.shown, std::vector<std::string>{"open: " + links::makerAddress()});
}

// The whole control takes the click, so the whole control is what a screen reader shows.
void AccessibilityTest::optionsReportTheirWholeArea() {
    for (const char* name : {"americanOption", "decimalOption"}) {
        QWidget* option = m_window->control(name);
        QCOMPARE(accessible(option)->rect(),
                 QRect(option->mapToGlobal(QPoint{0, 0}), option->size()));
        QCOMPARE(accessible(option)->rect().width(), 113);
    }
}

void AccessibilityTest::speedButtonsPress_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("opened"); // for a button that opens a page
    QTest::newRow("basketball") << sportButtonName(*findSport("basketball")) << QString{};
    QTest::newRow("golf") << sportButtonName(*findSport("golf")) << QString{};
    QTest::newRow("logon") << QStringLiteral("logonButton")
                           << QString::fromStdString(links::logonAddress());
}

// Pressing a sport's button chooses that sport, as a click does; the others open their pages.
void AccessibilityTest::speedButtonsPress() {
    QFETCH(QString, name);
    QFETCH(QString, opened);
    auto* button = m_window->window->findChild<QToolButton*>(name);
    QVERIFY(button);
    QAccessibleInterface* control = accessible(button);
    // A sport's button stays down: one choice of a group.
    QCOMPARE(control->role(),
             button->isCheckable() ? QAccessible::RadioButton : QAccessible::Button);
    QCOMPARE(control->state().checkable, button->isCheckable());
    QCOMPARE(control->text(QAccessible::Name), button->text());
    m_window->output.shown.clear();
    press(control);
    if (button->isCheckable()) {
        QVERIFY(button->isChecked());
        QVERIFY(control->state().checked);
        QCOMPARE(QString::fromUtf8(m_window->window->board().sport().caption.data(),
                                   qsizetype(m_window->window->board().sport().caption.size())),
                 button->text());
        QVERIFY(m_window->output.shown.empty());
    } else {
        QCOMPARE(m_window->output.shown, std::vector<std::string>{"open: " + opened.toStdString()});
    }
}

void AccessibilityTest::pressReturnsBeforeTheClick_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<std::string>("shown");
    // The Update's failure would be an error box in the window.
    QTest::newRow("update") << QStringLiteral("updateButton")
                            << std::string{"error: File not found."};
    QTest::newRow("footer") << QStringLiteral("footerLink") << "open: " + links::makerAddress();
}

// An assistive client's press returns at once, also for a control whose click opens a box that
// waits for the user; the click runs on the event loop after it.
void AccessibilityTest::pressReturnsBeforeTheClick() {
    QFETCH(QString, name);
    QFETCH(std::string, shown);
    QAccessibleInterface* control = accessible(m_window->window->findChild<QWidget*>(name));
    QVERIFY(control && control->actionInterface());
    m_window->output.shown.clear();
    control->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(m_window->output.shown.empty());
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->output.shown.empty(), 20000);
    QVERIFY2(m_window->output.shown == std::vector<std::string>{shown},
             m_window->output.shown.front().c_str());
}

void AccessibilityTest::rolesAndNames() {
    QCOMPARE(accessible(m_window->window.get())->role(), QAccessible::Window);
    QAccessibleInterface* grid = accessible(m_window->control("oddsGrid"));
    QCOMPARE(grid->text(QAccessible::Name), QStringLiteral("Odds"));
    QCOMPARE(grid->role(), QAccessible::Table);
    for (const char* name : {"americanOption", "decimalOption"}) {
        auto* option = m_window->control<QRadioButton>(name);
        QAccessibleInterface* control = accessible(option);
        QCOMPARE(control->role(), QAccessible::RadioButton);
        QVERIFY(control->state().checkable);
        QCOMPARE(bool(control->state().checked), option->isChecked());
    }
    const MessageBox error{MessageBox::Kind::Error, QStringLiteral("File not found.")};
    QCOMPARE(accessible(const_cast<MessageBox*>(&error))->role(), QAccessible::AlertMessage);
    const MessageBox message{MessageBox::Kind::Message, QStringLiteral("Please wait")};
    QCOMPARE(accessible(const_cast<MessageBox*>(&message))->role(), QAccessible::Dialog);
}

QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
