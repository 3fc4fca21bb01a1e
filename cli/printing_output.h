#pragma once

#include "platform/user_output.h"

#include <cstdio>

// What the headless driver shows: one escaped line per box or browser launch, in the order
// they happen. No dialog opens and no browser starts.
class PrintingOutput : public UserOutput {
public:
    explicit PrintingOutput(std::FILE* out) : m_out{out} {}

    void showError(const std::string& text) override;
    void showMessage(const std::string& text) override;
    void showWarning(const std::string& text) override;
    void openUrl(const std::string& url) override;
    // Whether an error box was shown; the wait message is no error.
    bool errorShown() const { return m_errorShown; }

private:
    void print(const char* prefix, const std::string& text);

    std::FILE* m_out;
    bool m_errorShown{};
};
