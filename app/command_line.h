#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

class QCommandLineParser;

// An argument a program does not know, an option without its value, or a value it refuses.
// Both programs report it with their usage on standard error and exit with status 2.
class UsageError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// Parses `args`, the arguments after the program's name, with `parser`, which holds the
// program's options; every byte of an argument is kept, whatever the locale. Throws UsageError.
void parseArguments(QCommandLineParser& parser, const std::vector<std::string>& args);

// brenlow [--feed-url URL], or --help, or --version.
struct WindowArguments {
    std::optional<std::string> feedUrl;
    bool help{};
    bool version{};
};

// Checks every argument before anything else runs; throws UsageError. Needs no application
// object, so --help and --version answer without a display.
WindowArguments parseWindowArguments(const std::vector<std::string>& args);

// The name a program was started by, without its folder: "brenlow" for "/usr/bin/brenlow".
std::string invokedName(const char* argv0);

// The window's usage line, naming it `program`, ending with a line feed.
std::string windowUsage(const std::string& program);
// What --help prints: the usage line, a description and the options.
std::string windowHelp(const std::string& program);
// What --version prints: "Brenlow" and the version, ending with a line feed.
std::string windowVersion();
