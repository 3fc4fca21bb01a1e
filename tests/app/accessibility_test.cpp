#include "app/control_layout.h"
#include "app_test_support.h"
#include "build_config.h"
#include "links/links.h"
#include "odds/sports.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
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

private:
    std::unique_ptr<TestWindow> m_window;
};

namespace {

QAccessibleInterface* accessible(QWidget* widget) {
    return QAccessible::queryAccessibleInterface(widget);
}

void press(QAccessibleInterface* control) {
    QAccessibleActionInterface* actions = control->actionInterface();
    QVERIFY(actions);
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    actions->doAction(QAccessibleActionInterface::pressAction());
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
    QCOMPARE(control->role(), QAccessible::Button);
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

QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
