#pragma once

#include <QString>
#include <string>

// Hands `url` to the desktop's URL opener as its one argument, without a shell, so that the
// text reaches the browser exactly as given. Does not wait; a launch that fails shows nothing.
void openInBrowser(const std::string& url, const QString& opener = QStringLiteral("xdg-open"));
