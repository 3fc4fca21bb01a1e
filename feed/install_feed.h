#pragma once

#include "feed/locked_folder.h"
#include "platform/text_file.h"

#include <atomic>
#include <string>

// Copies an accepted feed, open for reading, line by line over the file `name` in `folder`,
// which the caller holds locked. The copy is complete and on disk before it replaces the file
// in one step, so a failure or a stop leaves the file as it was. When the name is a symbolic
// link, the link stays and the file it names takes the feed; its folder is locked as well while
// the copy is staged there, so that two folders linking to one file never interleave. Returns
// false when `stop` ended the copy. Throws FileError.
bool installFeed(TextFile& temp, const LockedFolder& folder, const std::string& name,
                 const std::atomic<bool>& stop);
