#pragma once

#include "feed/locked_folder.h"
#include "platform/text_file.h"

#include <atomic>
#include <optional>
#include <string>

// Where the feed for the file `name` in a locked folder goes: that file, or the file at the end
// of the symbolic links it is. When that file lies in another folder, that folder is locked as
// well for as long as this lives, so that two folders linking to one file never interleave.
// Making it removes the staging files that Updates killed before their end left in either
// folder, and only those. Throws FileError.
class InstallTarget {
public:
    InstallTarget(const LockedFolder& folder, const std::string& name);

    int folder() const { return m_folder; }
    const std::string& name() const { return m_name; }

private:
    int m_folder;
    std::string m_name;
    std::optional<LockedFolder> m_otherFolder;
};

// Copies an accepted feed, open for reading, line by line over the target's file. The copy is
// complete and on disk before it replaces the file in one step, so a failure or a stop leaves
// the file as it was; a link stays a link. Returns false when `stop` ended the copy. Throws
// FileError.
bool installFeed(TextFile& temp, const InstallTarget& target, const std::atomic<bool>& stop);
// The same for the file `name` in `folder`, which the caller holds locked.
bool installFeed(TextFile& temp, const LockedFolder& folder, const std::string& name,
                 const std::atomic<bool>& stop);
