#include "app/speed_button.h"

#include <QToolButton>

QToolButton* makeSpeedButton(QWidget* parent, const QString& name) {
    auto* button = new QToolButton{parent};
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return button;
}
