#pragma once

#include "platform/user_output.h"

// What the real window shows: modal message boxes captioned "Brenlow" and the desktop's
// browser.
class DesktopOutput : public UserOutput {
public:
    void showError(const std::string& text) override;
    void showMessage(const std::string& text) override;
    void openUrl(const std::string& url) override;
};
