/*
 * Writes each box or browser launch as one line to the stream given at construction: a fixed
 * prefix, the text passed through cliEscape, then a newline.
 */
#include "cli/printing_output.h"

#include "cli/cli_escape.h"

void PrintingOutput::showError(const std::string& text) {
    m_errorShown = true;
    print("error: ", text);
}

void PrintingOutput::showMessage(const std::string& text) {
    print("message: ", text);
}

void PrintingOutput::showWarning(const std::string& text) {
    print("warning: ", text);
}

void PrintingOutput::openUrl(const std::string& url) {
    print("open: ", url);
}

void PrintingOutput::print(const char* prefix, const std::string& text) {
    // The whole line is built first, so it goes out in a single fwrite call.
    const std::string line = prefix + cliEscape(text) + '\n';
    std::fwrite(line.data(), 1, line.size(), m_out);
}
