/*
 * Keeps a tool button's hover frame only while the button has itself seen the pointer enter:
 * event() sets m_hovered on Enter and clears it, with a repaint, on Leave or WindowBlocked;
 * paintEvent() then strips State_MouseOver from the style option whenever m_hovered is false.
 */
#include "app/speed_button.h"

#include <QEvent>
#include <QStyleOptionToolButton>
#include <QStylePainter>

SpeedButton::SpeedButton(QWidget* parent, const QString& name) : QToolButton{parent} {
    setObjectName(name);
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
}

bool SpeedButton::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::Enter:
        m_hovered = true;
        break;
    case QEvent::Leave:
    // Blocked by a modal window, the button drops its hover frame as it does on leaving.
    case QEvent::WindowBlocked:
        m_hovered = false;
        update();
        break;
    default:
        break;
    }
    return QToolButton::event(event);
}

void SpeedButton::paintEvent(QPaintEvent*) {
    QStylePainter painter{this};
    QStyleOptionToolButton option;
    initStyleOption(&option);
    if (!m_hovered)
        option.state &= ~QStyle::State_MouseOver;
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
}

QToolButton* makeSpeedButton(QWidget* parent, const QString& name) {
    return new SpeedButton{parent, name};
}
