#include "app/stamp_label.h"

#include "platform/qt/ansi_text.h"

namespace {

QString mnemonicHtml(const QString& text) {
    QString html;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'&') {
            html += QString{text[i]}.toHtmlEscaped();
        } else if (i + 1 < text.size()) {
            ++i;
            const QString shown = QString{text[i]}.toHtmlEscaped();
            html +=
                text[i] == u'&' ? shown : QStringLiteral("<u>") + shown + QStringLiteral("</u>");
        }
    }
    return html;
}

QString stampHtml(const std::string& caption) {
    const QStringList lines = fromAnsi(caption).split(QStringLiteral("\r\n"));
    QStringList html;
    for (const QString& line : lines)
        html += mnemonicHtml(line);
    // pre-wrap keeps runs of blanks as the stamp has them and still wraps at word boundaries.
    return QStringLiteral("<div style=\"white-space:pre-wrap\">") +
           html.join(QStringLiteral("<br>")) + QStringLiteral("</div>");
}

} // namespace

StampLabel::StampLabel(QWidget* parent) : QLabel{parent} {
    setTextFormat(Qt::RichText);
    setWordWrap(true);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
}

void StampLabel::setCaption(std::string caption) {
    m_caption = std::move(caption);
    setText(stampHtml(m_caption));
}
