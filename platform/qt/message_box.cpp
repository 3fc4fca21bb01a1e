/*
 * Builds a fixed-size modal dialog holding a plain-text message, an error icon for errors and a
 * default OK button. It is sized to fit both its contents and the caption, then centred on screen.
 */
#include "platform/qt/message_box.h"

#include "platform/qt/window_centring.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

constexpr int Margin = 12;
constexpr int IconSize = 32;
constexpr int OkButtonWidth = 75;
// Room the window manager takes on the title bar beside the caption: the window's icon, its
// buttons and the margins.
constexpr int TitleBarRoom = 120;

} // namespace

// CustomizeWindowHint with only the title and close hints leaves out the minimise and maximise
// buttons.
MessageBox::MessageBox(Kind kind, const QString& text, QWidget* owner)
    : QDialog{owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint},
      m_kind{kind} {
    setWindowTitle(QStringLiteral("Brenlow"));

    m_text = new QLabel{text, this};
    m_text->setObjectName(QStringLiteral("messageText"));
    // Plain text, so markup in a message is shown as typed.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setAlignment(Qt::AlignCenter);
    m_okButton = new QPushButton{QStringLiteral("OK"), this};
    m_okButton->setObjectName(QStringLiteral("okButton"));
    m_okButton->setDefault(true);
    m_okButton->setFixedWidth(OkButtonWidth);
    connect(m_okButton, &QPushButton::clicked, this, &QDialog::accept);

    auto* message = new QHBoxLayout;
    message->setSpacing(Margin);
    if (isError()) {
        auto* picture = new QLabel{this};
        picture->setPixmap(QApplication::style()
                               ->standardIcon(QStyle::SP_MessageBoxCritical)
                               .pixmap(IconSize, IconSize));
        message->addWidget(picture, 0, Qt::AlignTop);
    }
    message->addWidget(m_text, 1);
    auto* layout = new QVBoxLayout{this};
    layout->setContentsMargins(Margin, Margin, Margin, Margin);
    layout->setSpacing(Margin);
    layout->addLayout(message);
    layout->addWidget(m_okButton, 0, Qt::AlignHCenter);
    // At least as wide as the caption needs, so the title bar does not cut "Brenlow" short; fixed,
    // so the box cannot be resized.
    setFixedSize(sizeHint().expandedTo(QSize{captionWidth(), 0}));
    m_okButton->setFocus();
    centreOnScreen(*this);
}

int MessageBox::captionWidth() {
    QFont captionFont = QApplication::font();
    captionFont.setBold(true);
    // The caption's width in the application font made bold, plus the room the title bar's other
    // parts take.
    return QFontMetrics{captionFont}.horizontalAdvance(QStringLiteral("Brenlow")) + TitleBarRoom;
}
