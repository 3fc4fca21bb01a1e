#pragma once

#include <filesystem>

// The user's own folder for odds.xml, temp and the staging file, for a program installed where
// its user cannot write: $XDG_DATA_HOME/brenlow, or $HOME/.local/share/brenlow when
// XDG_DATA_HOME is unset, empty or not an absolute path (the XDG base directory rules).
// Either argument may be null.
std::filesystem::path userFeedDir(const char* xdgDataHome, const char* home);

// The same from the environment; without HOME, the home folder of the password database.
std::filesystem::path userFeedDir();

// Creates `dir` and every missing folder above it with mode 0700, as the XDG rules ask.
// A folder that cannot be made is left to the first file operation inside it, which reports
// it with the usual file error.
void createPrivateDir(const std::filesystem::path& dir);
