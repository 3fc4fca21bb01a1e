/*
 * Turns a caption into the rich text that the centred, word-wrapping label shows: setCaption()
 * hands it to stampHtml(), which cuts each CR LF line to what shownPart() keeps, decodes the whole
 * as UTF-8 or Latin-1, splits it again and joins each line's mnemonic HTML with <br> in a pre-wrap
 * div.
 */
#include "app/stamp_label.h"

#include "platform/qt/shown_text.h"

#include <string>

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

// Each line of the caption as far as the label can show it.
std::string shownLines(std::string_view caption) {
    std::string shown;
    for (std::size_t start = 0;;) {
        const std::size_t end = caption.find("\r\n", start);
        // On the last line end is npos, and substr() takes the rest of the caption.
        shown += shownPart(caption.substr(start, end - start));
        if (end == std::string_view::npos)
            return shown;
        shown += "\r\n";
        start = end + 2;
    }
}

QString stampHtml(std::string_view caption) {
    const QStringList lines = fromUtf8OrLatin1(shownLines(caption)).split(QStringLiteral("\r\n"));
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

void StampLabel::setCaption(std::string_view caption) {
    setText(stampHtml(caption));
}
