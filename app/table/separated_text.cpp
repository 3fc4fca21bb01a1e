/*
 * Turns cells into tab-separated clipboard lines, escaping each field's backslash, tab, CR and LF
 * as two-character sequences before joining fields with tabs.
 */
#include "app/table/separated_text.h"

QString separatedField(QString text) {
    if (!text.contains(u'\\') && !text.contains(u'\t') && !text.contains(u'\r') &&
        !text.contains(u'\n'))
        return text;
    // Backslashes are doubled first, so the backslashes of escapes added afterwards are not
    // doubled again; "a\tb" becomes "a\\tb" as text.
    return text.replace(u'\\', QStringLiteral("\\\\"))
        .replace(u'\t', QStringLiteral("\\t"))
        .replace(u'\r', QStringLiteral("\\r"))
        .replace(u'\n', QStringLiteral("\\n"));
}

QString separatedLine(const QStringList& cells) {
    QStringList fields;
    for (const QString& cell : cells)
        fields += separatedField(cell);
    return fields.join(u'\t') + u'\n';
}
