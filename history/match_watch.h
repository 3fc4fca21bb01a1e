#pragma once

#include <filesystem>

struct MatchKey;

// Watches `match` in the odds history of `folder`, or stops watching it. A folder without a store
// gets one, made as an Update makes it: no more open than odds.xml. Throws HistoryError, or
// FileError when the folder or its odds.xml cannot be reached.
void setMatchWatched(const std::filesystem::path& folder, const MatchKey& match, bool watched);
