#pragma once

#include <string>

// Everything the program shows or starts outside its own window: the error box, the message
// box and the browser. The window implements it with dialogs and the desktop's URL opener; the
// headless driver and the tests record what would have been shown.
class UserOutput {
public:
    virtual ~UserOutput() = default;
    // The error box; `text` is shown as given (the full-stop rule already applied).
    virtual void showError(const std::string& text) = 0;
    // The program's own message box, caption "Brenlow", no icon, one OK button.
    virtual void showMessage(const std::string& text) = 0;
    // Something the user should know that needs no answer, such as an odds history that could
    // not be written; it never opens a box in the middle of an Update.
    virtual void showWarning(const std::string& text) = 0;
    // A desktop notification that could not be sent, and why: told only where the program keeps
    // a record of its events, never in a box or the window, as the notification was a courtesy.
    virtual void noteUnsentNotification(const std::string& why) { static_cast<void>(why); }
    // Hands the address, unchanged, to the user's default browser; does not wait, reports nothing.
    virtual void openUrl(const std::string& url) = 0;
};
