#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// brenlow-cli [--dir DIR] [--feed-url URL] [ACTION ...]
struct CliArguments {
    std::optional<std::string> dir;
    std::optional<std::string> feedUrl;
    std::vector<std::string> actions;
};

// An argument the driver does not know, or an option without its value.
class UsageError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// Checks every argument before anything runs; throws UsageError.
CliArguments parseCliArguments(const std::vector<std::string>& args);

// The usage message, ending with a line feed.
std::string cliUsage();
