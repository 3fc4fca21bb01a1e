#pragma once

#include <curl/curl.h>

// The libcurl functions that the download calls. libcurl is loaded only when the first download
// needs it: linked in, it and the two dozen libraries it pulls in would slow every start of the
// window, which most often shows the feed it already has.
struct CurlLibrary {
    decltype(&curl_global_init) globalInit;
    decltype(&curl_global_cleanup) globalCleanup;
    decltype(&curl_easy_init) easyInit;
    decltype(&curl_easy_cleanup) easyCleanup;
    decltype(&curl_easy_setopt) easySetopt;
    decltype(&curl_easy_getinfo) easyGetinfo;
    decltype(&curl_easy_header) easyHeader;
    decltype(&curl_multi_init) multiInit;
    decltype(&curl_multi_cleanup) multiCleanup;
    decltype(&curl_multi_add_handle) multiAddHandle;
    decltype(&curl_multi_remove_handle) multiRemoveHandle;
    decltype(&curl_multi_perform) multiPerform;
    decltype(&curl_multi_poll) multiPoll;
    decltype(&curl_multi_info_read) multiInfoRead;
};

// The name libcurl is loaded by, that of the Debian package libcurl4.
inline constexpr const char* CurlLibraryName = "libcurl.so.4";

// libcurl's functions, loaded and its global set-up done by the first call from any thread; the
// same on every later call. Nullptr when the library or one of its functions is missing or its
// set-up failed: the download then cannot reach the server.
const CurlLibrary* curlLibrary();

// Makes the first call of curlLibrary() load `name` instead of CurlLibraryName, so that a test
// can stand for a machine without libcurl. Later calls keep what the first one loaded.
void setCurlLibraryName(const char* name);
