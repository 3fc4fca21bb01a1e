#include "app/speed_button.h"

#include <QToolButton>

QToolButton* makeSpeedButton(QWidget* parent, const char* name) {
    auto* button = new QToolButton{parent};
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return button;
}
