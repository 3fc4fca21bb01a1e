#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The classic message box: captioned "Brenlow", wide enough for that caption, the text centred
// beside an optional icon, one centred OK button without a picture, and its frame centred on the
// screen.
// Enter, Space and Esc close it. Shown with exec(), it is a modal dialog of `owner`, transient
// for it, and asks the window manager for a close button only: a minimised box would leave a
// blocked window and, on a desktop without a task bar, no way back to the box.
class MessageBox : public QDialog {
    Q_OBJECT
public:
    enum class Kind { Message, Error };

    // An error box carries the stop icon and is an alert; a message has no icon. `owner` may
    // be null.
    MessageBox(Kind kind, const QString& text, QWidget* owner = nullptr);

    bool isError() const { return m_kind == Kind::Error; }

    // The narrowest box whose caption the window manager still shows whole.
    static int captionWidth();

private:
    const Kind m_kind;
    QLabel* m_text{};
    QPushButton* m_okButton{};
};
