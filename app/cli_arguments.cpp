/*
 * Parses command-line words into an optional folder, an optional feed address and the actions in
 * the order given.
 */
#include "app/cli_arguments.h"

#include "app/cli_driver.h"

const char* const CliUsage =
    "usage: brenlow-cli [--dir DIR] [--feed-url URL] [ACTION ...]\n"
    "actions: football soccer basketball baseball tennis golf american decimals update\n"
    "         betnow morebets signup logon footer dblclick\n";

CliArguments parseCliArguments(const std::vector<std::string>& args) {
    CliArguments parsed;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--dir" || arg == "--feed-url") {
            // An option as the last word has no value and is refused; a repeated option keeps its
            // last value, and the value is taken as given even when it starts with a dash.
            if (i + 1 == args.size())
                throw UsageError("option " + arg + " needs a value");
            (arg == "--dir" ? parsed.dir : parsed.feedUrl) = args[++i];
        } else if (arg.starts_with('-')) {
            throw UsageError("unknown option " + arg);
        } else if (!isCliAction(arg)) {
            throw UsageError("unknown action " + arg);
        } else {
            parsed.actions.push_back(arg);
        }
    }
    return parsed;
}
