#pragma once

#include "feed/download_file.h"

#include <atomic>
#include <string>

// The download and libcurl live in a module of their own, loaded by the first Update: linked into
// the programs, libcurl and the two dozen libraries it pulls in would slow every start of the
// window, which most often shows the feed it already has. The module is linked to libcurl as
// usual, so curl's type checks apply and the package's dependency on it is found by itself.
inline constexpr const char* DownloadModuleName = "libbrenlow-download.so";

// downloadFile() of the download module, which the first call from any thread loads. Throws
// LibraryError ("The download library could not be loaded: ...") when the module or a library it
// needs, libcurl above all, cannot be loaded; a later call tries again.
Download runDownload(const std::string& url, int folder, const std::string& name,
                     const DownloadTimeouts& timeouts, const std::atomic<bool>& stop);

// Makes the loading use `name` instead of DownloadModuleName, so that a test can stand for a
// machine without the module. A module once loaded stays.
void setDownloadModuleName(const char* name);
