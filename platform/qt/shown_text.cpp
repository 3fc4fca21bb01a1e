/*
 * Turns the program's bytes into screen text, strictly as UTF-8 or else as Latin-1, and caps what
 * a control shows at a byte count cut back to a character's start.
 */
#include "platform/qt/shown_text.h"

#include <QStringDecoder>

QString fromUtf8OrLatin1(std::string_view bytes) {
    QStringDecoder utf8{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless};
    QString text = utf8.decode(QByteArrayView{bytes.data(), static_cast<qsizetype>(bytes.size())});
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string_view shownPart(std::string_view text) {
    if (text.size() <= ShownTextBytes)
        return text;
    // A two-byte character at bytes 4095 and 4096 gives end 4095, so it is left out whole.
    std::size_t end = ShownTextBytes;
    // A UTF-8 character continues in at most three bytes of the form 10xxxxxx.
    for (int back = 0; back < 3 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80; ++back)
        --end;
    return text.substr(0, end);
}
