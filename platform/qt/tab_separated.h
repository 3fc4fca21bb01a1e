#pragma once

#include <QString>
#include <QStringList>

// Tab-separated text, as the program copies tables to the clipboard and brenlow-cli prints them.

// A cell as one field of a line: its own tab, CR or LF would split the row, so they go as \t,
// \r and \n, and a backslash as \\ so that the form reads back.
QString separatedField(QString text);

// The cells as one line, each a separated field, ending with a line feed.
QString separatedLine(const QStringList& cells);
