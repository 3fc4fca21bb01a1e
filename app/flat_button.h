#pragma once

#include <QToolButton>

// A flat button, as on a classic toolbar: no frame at rest, a raised frame under the pointer,
// sunken while pressed or down. It never takes the keyboard focus, and only the left button clicks
// it. The raised frame goes when the pointer leaves or a modal box blocks the window, and does not
// come back until the pointer enters again: a blocked window receives no leave.
class FlatButton : public QToolButton {
    Q_OBJECT
public:
    explicit FlatButton(QWidget* parent);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_hovered{};
};
