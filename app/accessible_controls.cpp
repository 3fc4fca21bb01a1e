#include "app/accessible_controls.h"

#include "app/click_label.h"
#include "app/flat_button.h"

#include <QAccessibleWidget>

namespace {

// A control whose press action clicks it.
template <typename Control> class PressableControl : public QAccessibleWidget {
public:
    PressableControl(Control* control, QAccessible::Role role) : QAccessibleWidget{control, role} {}

    QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Name ? control()->text() : QAccessibleWidget::text(kind);
    }

    QStringList actionNames() const override {
        QStringList names;
        if (widget()->isEnabled())
            names << pressAction();
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override {
        if (action == pressAction()) {
            if (widget()->isEnabled())
                control()->click();
        } else {
            QAccessibleWidget::doAction(action);
        }
    }

protected:
    Control* control() const { return static_cast<Control*>(widget()); }
};

class FlatButtonAccessible : public PressableControl<FlatButton> {
public:
    explicit FlatButtonAccessible(FlatButton* button)
        : PressableControl{button, QAccessible::Button} {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = control()->isCheckable();
        state.checked = control()->isChecked();
        state.pressed = control()->isDown();
        return state;
    }
};

QAccessibleInterface* accessibleControl(const QString& className, QObject* object) {
    if (className == QLatin1String{"FlatButton"})
        return new FlatButtonAccessible{static_cast<FlatButton*>(object)};
    if (className == QLatin1String{"ClickLabel"})
        return new PressableControl<ClickLabel>{static_cast<ClickLabel*>(object),
                                                QAccessible::Link};
    return nullptr;
}

} // namespace

void installAccessibleControls() {
    QAccessible::installFactory(accessibleControl);
}
