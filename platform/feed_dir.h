#pragma once

#include <string>

// The user's own folder for odds.xml, temp and the staging file, for a program installed where
// its user cannot write: $XDG_DATA_HOME/brenlow/, or $HOME/.local/share/brenlow/ when
// XDG_DATA_HOME is unset, empty or not an absolute path (the XDG base directory rules).
// Either argument may be null. Ends with '/'.
std::string userFeedDir(const char* xdgDataHome, const char* home);

// The same from the environment; without HOME, the home folder of the password database.
std::string userFeedDir();

// Creates `dir` and every missing folder above it with mode 0700, as the XDG rules ask.
// A folder that cannot be made is left to the first file operation inside it, which reports
// it with the usual file error.
void createPrivateDir(const std::string& dir);
