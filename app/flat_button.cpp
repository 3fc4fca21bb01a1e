/*
 * A borderless tool button, with text beside its icon, that never takes focus and shows its hover
 * highlight only while it tracks the pointer itself.
 */
#include "app/flat_button.h"

#include <QEvent>
#include <QStyleOptionToolButton>
#include <QStylePainter>

FlatButton::FlatButton(QWidget* parent) : QToolButton{parent} {
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
}

bool FlatButton::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::Enter:
        m_hovered = true;
        break;
    case QEvent::Leave:
    // When a modal window blocks this one, the button drops its highlight as if left and repaints
    // at once.
    case QEvent::WindowBlocked:
        m_hovered = false;
        update();
        break;
    default:
        break;
    }
    return QToolButton::event(event);
}

void FlatButton::paintEvent(QPaintEvent*) {
    QStylePainter painter{this};
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // The style's own mouse-over flag is cleared unless an Enter came after the last Leave or
    // block.
    if (!m_hovered)
        option.state &= ~QStyle::State_MouseOver;
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
}
