#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <sys/stat.h>

// The odds history's files in a feed folder held open as `folder`: the store, history.sqlite,
// and the files SQLite keeps beside it. Every call is relative to the folder, so a folder renamed
// or replaced meanwhile cannot send one elsewhere. Failures throw HistoryError.
namespace store_files {

inline constexpr const char* StoreName = "history.sqlite";
inline constexpr const char* LogSuffix = "-wal";
inline constexpr const char* IndexSuffix = "-shm";
inline constexpr const char* JournalSuffix = "-journal";

// What the first bytes of a store tell before SQLite reads it.
struct StoreHeader {
    bool logged{};                // in write-ahead-log mode, never with a rollback journal
    std::int64_t schemaVersion{}; // PRAGMA user_version
    std::uint32_t identity{};     // PRAGMA application_id: each store's own, 0 before it has one
};

// Refuses a link, a FIFO, a folder or anything else but a regular file under any of the store's
// names, which SQLite would otherwise follow, block on or read.
void checkNames(int folder);
// The same for the folder at `folder`, for a reader that holds no folder open.
void checkNames(const std::filesystem::path& folder);

// The store's header; none when there is no store yet or it is empty. A file that is no SQLite
// database throws a damaged HistoryError.
std::optional<StoreHeader> readHeader(int folder);

// Whether the store's file with `suffix` exists and holds anything.
bool holdsData(int folder, const char* suffix);

// Creates the empty store, owned and readable like the odds file whose status is `odds` but never
// more open, before anything is written to it; SQLite's files beside it take its owner and mode.
// False when it exists already.
bool createStore(int folder, const struct stat& odds);

// Narrows the modes of the store's existing files to what the odds file grants; never widens one
// and never changes an owner.
void narrowModes(int folder, const struct stat& odds);

// Moves the files `name` + each of `suffixes` that exist to one free name, `name` + `tag` + the
// local time ("-20261213-140200") and, when that is taken, "-2", "-3"...: never over another file.
// Returns the name given to `name`.
std::string moveAside(int folder, const std::string& name,
                      std::initializer_list<const char*> suffixes, const std::string& tag,
                      std::int64_t now);

// Moves a damaged store aside with its log and journal, so that it opens there as it was, and
// removes its shared-memory index, which SQLite rebuilds from the log. Returns the store's name.
std::string setDamagedStoreAside(int folder, std::int64_t now);

// Removes the store and the files beside it, as when a store this recording created could not
// record it.
void removeStore(int folder);

} // namespace store_files
