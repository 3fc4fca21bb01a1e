#pragma once

#include "platform/user_output.h"

#include <QString>
#include <string>

// What the real window shows: modal message boxes captioned "Brenlow" and the desktop's
// browser.
class DesktopOutput : public UserOutput {
public:
    void showError(const std::string& text) override;
    void showMessage(const std::string& text) override;
    // Nothing: the window shows its warnings where they do not interrupt.
    void showWarning(const std::string&) override {}
    void openUrl(const std::string& url) override;
};

// Hands `url` to the desktop's URL opener as its one argument, without a shell, so that the
// text reaches the browser exactly as given. Does not wait; a launch that fails shows nothing.
void openInBrowser(const std::string& url, const QString& opener = QStringLiteral("xdg-open"));
