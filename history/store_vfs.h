#pragma once

#include <string>

// The name of the file layer the odds history's stores are opened through: SQLite's own for this
// system, with two differences. A name is taken as it is given, never resolved, so that
// "/proc/self/fd/N/history.sqlite" stays in the folder held open as N however that folder is
// renamed, and a link anywhere above the store is allowed while one in its own name is still
// refused. And every open, read, write, sync and removal of a store's file meets the program's
// fault seam, as the program's own file calls do.
const char* storeVfsName();

// The name by which the store's file layer reaches `name` in the open folder `folder`.
std::string nameInFolder(int folder, const std::string& name);
