/*
 * Builds a SQLite file layer on top of the system's default one. It forwards most calls unchanged,
 * but lets sys_io::plannedError fail the open, read, write, truncate, sync and delete calls,
 * matched by file name. Each file SQLite allocates holds a StoreFile followed directly by the
 * system layer's own file, so every wrapper reaches the real file without a second allocation. A
 * thread-local value carries the planned errno until SQLite asks for it through xGetLastError.
 */
#include "history/store_vfs.h"

#include "platform/sys_io.h"

#include <cerrno>
#include <cstring>
#include <sqlite3.h>
#include <unistd.h>
#include <utility>

namespace {

using sys_io::Operation;

// SQLite's file, with the name it was opened by for fitting faults, in one allocation.
struct StoreFile {
    // base comes first so that the sqlite3_file pointer SQLite hands to every method can be cast
    // back to the StoreFile that contains it.
    sqlite3_file base;
    // Points just past this struct, where the system layer's file lives in the same allocation.
    sqlite3_file* real;
    const char* name; // SQLite keeps it valid until the file is closed
};

sqlite3_vfs& systemVfs() {
    // A null name asks SQLite for its default layer. storeVfsName registers this layer without
    // making it the default, so the lookup still finds the system's.
    static sqlite3_vfs* const system = sqlite3_vfs_find(nullptr);
    return *system;
}

sqlite3_file* realOf(sqlite3_file* file) {
    return reinterpret_cast<StoreFile*>(file)->real;
}

// The error of the planned fault that failed a call last, which SQLite asks for when it reports
// the failure, long after errno has changed.
thread_local int lastPlannedError = 0;

int planned(const char* name, Operation operation) {
    // A file opened without a name never gets a planned error; otherwise the result is the errno
    // the seam plans for this operation on this name, or 0 for none.
    const int error = name ? sys_io::plannedError(operation, name) : 0;
    if (error)
        lastPlannedError = error;
    return error;
}

int planned(sqlite3_file* file, Operation operation) {
    return planned(reinterpret_cast<StoreFile*>(file)->name, operation);
}

int storeClose(sqlite3_file* file) {
    return realOf(file)->pMethods->xClose(realOf(file));
}

int storeRead(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
    if (planned(file, Operation::Read))
        return SQLITE_IOERR_READ;
    return realOf(file)->pMethods->xRead(realOf(file), buffer, amount, offset);
}

int storeWrite(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
    // A planned ENOSPC is reported as a full disk, any other planned error as a failed write.
    if (const int error = planned(file, Operation::Write))
        return error == ENOSPC ? SQLITE_FULL : SQLITE_IOERR_WRITE;
    return realOf(file)->pMethods->xWrite(realOf(file), buffer, amount, offset);
}

int storeTruncate(sqlite3_file* file, sqlite3_int64 size) {
    // A truncation meets the seam as a write but reports the truncate error code.
    if (planned(file, Operation::Write))
        return SQLITE_IOERR_TRUNCATE;
    return realOf(file)->pMethods->xTruncate(realOf(file), size);
}

int storeSync(sqlite3_file* file, int flags) {
    if (planned(file, Operation::Sync))
        return SQLITE_IOERR_FSYNC;
    return realOf(file)->pMethods->xSync(realOf(file), flags);
}

int storeFileSize(sqlite3_file* file, sqlite3_int64* size) {
    return realOf(file)->pMethods->xFileSize(realOf(file), size);
}

int storeLock(sqlite3_file* file, int level) {
    return realOf(file)->pMethods->xLock(realOf(file), level);
}

int storeUnlock(sqlite3_file* file, int level) {
    return realOf(file)->pMethods->xUnlock(realOf(file), level);
}

int storeCheckReservedLock(sqlite3_file* file, int* reserved) {
    return realOf(file)->pMethods->xCheckReservedLock(realOf(file), reserved);
}

int storeFileControl(sqlite3_file* file, int operation, void* argument) {
    return realOf(file)->pMethods->xFileControl(realOf(file), operation, argument);
}

int storeSectorSize(sqlite3_file* file) {
    return realOf(file)->pMethods->xSectorSize(realOf(file));
}

int storeDeviceCharacteristics(sqlite3_file* file) {
    return realOf(file)->pMethods->xDeviceCharacteristics(realOf(file));
}

int storeShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** memory) {
    return realOf(file)->pMethods->xShmMap(realOf(file), region, size, extend, memory);
}

int storeShmLock(sqlite3_file* file, int offset, int count, int flags) {
    return realOf(file)->pMethods->xShmLock(realOf(file), offset, count, flags);
}

void storeShmBarrier(sqlite3_file* file) {
    realOf(file)->pMethods->xShmBarrier(realOf(file));
}

int storeShmUnmap(sqlite3_file* file, int deleteFlag) {
    return realOf(file)->pMethods->xShmUnmap(realOf(file), deleteFlag);
}

int storeFetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** page) {
    return realOf(file)->pMethods->xFetch(realOf(file), offset, amount, page);
}

int storeUnfetch(sqlite3_file* file, sqlite3_int64 offset, void* page) {
    return realOf(file)->pMethods->xUnfetch(realOf(file), offset, page);
}

// Version 3 tells SQLite that the shared-memory and fetch entries are present; they forward like
// the rest.
const sqlite3_io_methods StoreMethods{
    3,
    storeClose,
    storeRead,
    storeWrite,
    storeTruncate,
    storeSync,
    storeFileSize,
    storeLock,
    storeUnlock,
    storeCheckReservedLock,
    storeFileControl,
    storeSectorSize,
    storeDeviceCharacteristics,
    storeShmMap,
    storeShmLock,
    storeShmBarrier,
    storeShmUnmap,
    storeFetch,
    storeUnfetch,
};

int storeOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    // file points at szOsFile bytes from SQLite, which makeStoreVfs sizes to hold this struct
    // followed by the system file.
    auto* store = reinterpret_cast<StoreFile*>(file);
    // Cleared first, so an open that fails before the system layer is reached leaves nothing for
    // SQLite to close.
    store->base.pMethods = nullptr;
    store->real = reinterpret_cast<sqlite3_file*>(store + 1);
    store->name = name;
    if (planned(name, Operation::Open))
        return SQLITE_CANTOPEN;
    const int result = systemVfs().xOpen(&systemVfs(), name, store->real, flags, outFlags);
    // SQLite closes a file whose methods are set, also after a failed open.
    if (store->real->pMethods)
        store->base.pMethods = &StoreMethods;
    return result;
}

int storeDelete(sqlite3_vfs*, const char* name, int syncFolder) {
    if (planned(name, Operation::Unlink))
        return SQLITE_IOERR_DELETE;
    return systemVfs().xDelete(&systemVfs(), name, syncFolder);
}

// The system's layer resolves every link in the name, which would put the held folder's path
// back in place of its descriptor.
int storeFullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    // For example, a working folder of /srv and the name history.sqlite give /srv/history.sqlite.
    // An absolute name is copied as it is, so a /proc/self/fd/N path keeps its descriptor.
    std::string full;
    if (name[0] != '/') {
        char folder[4096];
        if (!::getcwd(folder, sizeof folder))
            return SQLITE_CANTOPEN;
        full = std::string{folder} + '/';
    }
    full += name;
    // The copy needs room for the terminating NUL, so a name of exactly size characters is refused
    // too.
    if (full.size() >= static_cast<std::size_t>(size))
        return SQLITE_CANTOPEN;
    std::memcpy(out, full.c_str(), full.size() + 1);
    return SQLITE_OK;
}

int storeGetLastError(sqlite3_vfs*, int size, char* text) {
    if (lastPlannedError != 0)
        return lastPlannedError;
    return systemVfs().xGetLastError(&systemVfs(), size, text);
}

sqlite3_vfs makeStoreVfs() {
    // Starts from a copy of the system layer, so every method not replaced here, such as
    // randomness, sleep and time, stays the system's.
    sqlite3_vfs vfs = systemVfs();
    // Each file SQLite allocates must fit the wrapper and the system file behind it.
    vfs.szOsFile = static_cast<int>(sizeof(StoreFile)) + systemVfs().szOsFile;
    vfs.pNext = nullptr;
    vfs.zName = "brenlow-store";
    vfs.xOpen = storeOpen;
    vfs.xDelete = storeDelete;
    vfs.xFullPathname = storeFullPathname;
    vfs.xGetLastError = storeGetLastError;
    return vfs;
}

} // namespace

const char* storeVfsName() {
    // Function-local statics build and register the layer once, on the first call, even when
    // several threads call at the same time.
    static sqlite3_vfs vfs = makeStoreVfs();
    static const bool registered = sqlite3_vfs_register(&vfs, 0) == SQLITE_OK;
    return registered ? vfs.zName : nullptr;
}

// For example, folder 7 and history.sqlite give /proc/self/fd/7/history.sqlite, which
// storeFullPathname leaves unresolved.
std::string nameInFolder(int folder, const std::string& name) {
    return "/proc/self/fd/" + std::to_string(folder) + "/" + name;
}
