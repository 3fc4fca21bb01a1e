#pragma once

#include <QString>
#include <QStringList>

// Tab-separated text, as the tables put their rows on the clipboard.

// A cell as one field of a tab-separated line: its own tab, CR or LF would split the row, so
// they go as \t, \r and \n, and a backslash as \\ so that the form reads back.
QString separatedField(QString text);

// The cells as one tab-separated line, ended by a line feed.
QString separatedLine(const QStringList& cells);
