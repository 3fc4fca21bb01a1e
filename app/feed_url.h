#pragma once

#include <string>

// The operator's odds feed on the host fixed at build time.
std::string builtInFeedUrl();
