#pragma once

#include <filesystem>

class QIcon;

// The application's identity and look: title "Brenlow", version, icon, style and pictures.
// Runs once the application object exists and before the main window is created, so that
// even an error box of the window's creation carries the title.
void setUpApplication();

QIcon applicationIcon();

// The folder of the running executable.
std::filesystem::path executableDir();

// The folder of odds.xml, temp and the staging file: the executable's folder, or with
// BRENLOW_FEED_DIR=user the user's data folder, created when missing.
std::filesystem::path feedDir();
