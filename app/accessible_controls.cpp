/*
 * Gives Qt's accessibility layer its own interfaces for the window's controls, chosen by class
 * name in one factory. PressableControl names a control by its text and turns the press action
 * into a queued click; ButtonAccessible adds checkable, checked and pressed state and takes the
 * radio-button role for buttons that stay down. The main and chart windows get a plain window
 * role, a message box an alert or dialog role by isError, and every other class keeps Qt's own
 * interface.
 */
#include "app/accessible_controls.h"

#include "app/click_label.h"
#include "app/flat_button.h"

#include "platform/qt/message_box.h"

#include <QAccessibleWidget>
#include <QRadioButton>
#include <QTimer>

namespace {

// A control whose press action clicks it.
template <typename Control> class PressableControl : public QAccessibleWidget {
public:
    PressableControl(Control* control, QAccessible::Role role) : QAccessibleWidget{control, role} {}

    QString text(QAccessible::Text kind) const override {
        // The accessible name is the control's visible text.
        return kind == QAccessible::Name ? control()->text() : QAccessibleWidget::text(kind);
    }

    QStringList actionNames() const override {
        QStringList names;
        // A disabled control offers no press, only the base actions.
        if (widget()->isEnabled())
            names << pressAction();
        return names + QAccessibleWidget::actionNames();
    }

    // The click runs on the event loop once the call has returned: a click that opens a box
    // would otherwise hold the assistive client until someone closed the box.
    void doAction(const QString& action) override {
        if (action != pressAction()) {
            QAccessibleWidget::doAction(action);
            return;
        }
        // Enabled is checked when the press is asked for and again when the click runs, since the
        // control can be disabled in between; with the control as context, Qt drops the queued
        // call if the control is deleted first.
        if (widget()->isEnabled())
            QTimer::singleShot(0, control(), [control = control()] {
                if (control->isEnabled())
                    control->click();
            });
    }

protected:
    // The cast holds because the factory makes each interface only for an object of the matching
    // class name.
    Control* control() const { return static_cast<Control*>(widget()); }
};

// A button; one that stays down, as a sport's does, is one choice of a group.
template <typename Button> class ButtonAccessible : public PressableControl<Button> {
public:
    // The role is fixed at creation; a button made checkable later keeps the Button role.
    explicit ButtonAccessible(Button* button)
        : PressableControl<Button>{button, button->isCheckable() ? QAccessible::RadioButton
                                                                 : QAccessible::Button} {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = this->control()->isCheckable();
        state.checked = this->control()->isChecked();
        // Pressed reports whether the button is held down at this moment.
        state.pressed = this->control()->isDown();
        return state;
    }
};

QAccessibleInterface* accessibleControl(const QString& className, QObject* object) {
    if (className == QLatin1String{"FlatButton"})
        return new ButtonAccessible<FlatButton>{static_cast<FlatButton*>(object)};
    if (className == QLatin1String{"QRadioButton"})
        return new ButtonAccessible<QRadioButton>{static_cast<QRadioButton*>(object)};
    if (className == QLatin1String{"ClickLabel"})
        return new PressableControl<ClickLabel>{static_cast<ClickLabel*>(object),
                                                QAccessible::Link};
    if (className == QLatin1String{"MainWindow"} || className == QLatin1String{"OddsChartWindow"})
        return new QAccessibleWidget{static_cast<QWidget*>(object), QAccessible::Window};
    if (className == QLatin1String{"MessageBox"}) {
        auto* box = static_cast<MessageBox*>(object);
        return new QAccessibleWidget{box, box->isError() ? QAccessible::AlertMessage
                                                         : QAccessible::Dialog};
    }
    // A null result leaves the object to Qt's own interfaces.
    return nullptr;
}

} // namespace

void installAccessibleControls() {
    QAccessible::installFactory(accessibleControl);
}
