/*
 * Decodes bytes as strict UTF-8; on any invalid sequence redoes all of them as Latin-1, one
 * character per byte.
 */
#include "platform/qt/ansi_text.h"

#include <QStringDecoder>

QString fromAnsi(std::string_view bytes) {
    QStringDecoder utf8{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless};
    QString text = utf8.decode(QByteArrayView{bytes.data(), static_cast<qsizetype>(bytes.size())});
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}
