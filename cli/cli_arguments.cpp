#include "cli/cli_arguments.h"

#include "cli/cli_driver.h"
#include "feed/feed_address.h"

std::string cliUsage() {
    std::string usage = "usage: brenlow-cli [--dir DIR] [--feed-url URL] [ACTION ...]\nactions: ";
    for (const char c : cliActionWords(72))
        usage += c == '\n' ? std::string{"\n         "} : std::string{c};
    return usage + "\nexit status: 0, 1 when an error box was shown (the wait message is none), "
                   "2 for a usage error\n";
}

CliArguments parseCliArguments(const std::vector<std::string>& args) {
    CliArguments parsed;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--dir" || arg == "--feed-url") {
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
    // Any other scheme could read a local file or speak another protocol.
    if (parsed.feedUrl && !isFeedAddress(*parsed.feedUrl))
        throw UsageError("--feed-url must be an http:// or https:// address");
    return parsed;
}
