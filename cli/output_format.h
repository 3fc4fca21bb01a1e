#pragma once

#include "cli/printing_output.h"
#include "platform/user_output.h"

#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class MainWindow;

// How brenlow-cli prints what the window shows: `text` every box and the final state as lines;
// `tsv` the table alone, as the window copies it, with the boxes on standard error; `json` one
// document holding the boxes and the final state.
enum class OutputFormat { Text, Tsv, Json };

// The words --format takes, in the order above.
inline constexpr std::array<std::string_view, 3> OutputFormatWords{"text", "tsv", "json"};
std::optional<OutputFormat> findOutputFormat(std::string_view word);

// The window's boxes and browser launches, and at the end its state, in one format.
class FormattedOutput : public UserOutput {
public:
    FormattedOutput(OutputFormat format, std::FILE* out, std::FILE* err);

    void showError(const std::string& text) override;
    void showMessage(const std::string& text) override;
    void openUrl(const std::string& url) override;
    // How many error boxes were shown; the wait message is no error.
    std::size_t errorsShown() const { return m_errorsShown; }
    void showWarning(const std::string& text) override;
    // In `json` only, as a warning: a script may want to know, a person at a terminal does not.
    void noteUnsentNotification(const std::string& why) override;
    // The selection, the codes, the label and the table, once every action has run; with the
    // table's recorded odds history, in place of the table in `tsv`.
    void printFinalState(const MainWindow& window, bool withHistory);

private:
    struct Event {
        std::string_view kind;
        std::string text;
    };

    OutputFormat m_format;
    std::FILE* m_out;
    PrintingOutput m_lines;
    std::vector<Event> m_events;
    std::size_t m_errorsShown{};
    std::vector<std::string> m_warnings;
};
