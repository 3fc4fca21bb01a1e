#pragma once

#include <string>

class QCoreApplication;

// brenlow [--feed-url URL], with --help and --version. Prints help, the version or a usage
// error and ends the process when asked or when an argument is wrong; otherwise returns the
// feed address to use: URL, or the built-in one.
std::string windowFeedUrl(const QCoreApplication& application);
