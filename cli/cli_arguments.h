#pragma once

#include "app/command_line.h"
#include "cli/output_format.h"

#include <optional>
#include <string>
#include <vector>

// A match to watch or to stop watching, in the table the actions leave: --watch or --unwatch
// "DATE|TEAM 1|TEAM 2", the first match of that date and teams.
struct CliWatch {
    std::string date;
    std::string team1;
    std::string team2;
    bool watched{};
};

// brenlow-cli [--dir DIR] [--feed-url URL] [--format FORMAT] [--watch|--unwatch MATCH ...]
// [ACTION ...], or --help, or --version.
struct CliArguments {
    std::optional<std::string> dir;
    std::optional<std::string> feedUrl;
    OutputFormat format{OutputFormat::Text};
    std::vector<std::string> actions;
    std::vector<CliWatch> watches;
    bool help{};
    bool version{};
};

// Checks every argument before anything runs; throws UsageError.
CliArguments parseCliArguments(const std::vector<std::string>& args);

// The usage message, ending with a line feed.
std::string cliUsage();
// What --help prints: the usage line, the options, the actions and the exit statuses.
std::string cliHelp();
// What --version prints: "brenlow-cli" and the version, ending with a line feed.
std::string cliVersion();
