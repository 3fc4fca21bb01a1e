/*
 * Loads libcurl by name at run time and looks up the functions the download calls. The first call
 * of curlLibrary() builds a function-local static that loads the library, finds every function and
 * runs the global set-up. Later calls only return what that first call produced, and a name set
 * afterwards is never read.
 */
#include "feed/curl_library.h"

#include <dlfcn.h>

namespace {

// Read only when the static in curlLibrary() is first built.
const char* libraryName = CurlLibraryName;

// Casts the symbol to the member's pointer type; false when the library lacks the name.
template <typename Function> bool find(void* library, Function& function, const char* name) {
    function = reinterpret_cast<Function>(::dlsym(library, name));
    return function != nullptr;
}

// libcurl loaded once and set up for the rest of the process. It is never unloaded: the
// libraries it pulled in may still have handlers to run at exit.
class LoadedCurl {
public:
    explicit LoadedCurl(const char* name) {
        void* library = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
        CurlLibrary& functions = m_functions;
        // The && chain stops at the first missing symbol, so globalInit runs only when every
        // function was found, and m_ready is true only if that set-up also succeeded.
        m_ready = library && find(library, functions.globalInit, "curl_global_init") &&
                  find(library, functions.globalCleanup, "curl_global_cleanup") &&
                  find(library, functions.easyInit, "curl_easy_init") &&
                  find(library, functions.easyCleanup, "curl_easy_cleanup") &&
                  find(library, functions.easySetopt, "curl_easy_setopt") &&
                  find(library, functions.easyGetinfo, "curl_easy_getinfo") &&
                  find(library, functions.easyHeader, "curl_easy_header") &&
                  find(library, functions.multiInit, "curl_multi_init") &&
                  find(library, functions.multiCleanup, "curl_multi_cleanup") &&
                  find(library, functions.multiAddHandle, "curl_multi_add_handle") &&
                  find(library, functions.multiRemoveHandle, "curl_multi_remove_handle") &&
                  find(library, functions.multiPerform, "curl_multi_perform") &&
                  find(library, functions.multiPoll, "curl_multi_poll") &&
                  find(library, functions.multiInfoRead, "curl_multi_info_read") &&
                  // libcurl wants its global set-up done once per process, before the first
                  // handle.
                  functions.globalInit(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    }
    // Clean-up runs only to balance a set-up that succeeded.
    ~LoadedCurl() {
        if (m_ready)
            m_functions.globalCleanup();
    }
    LoadedCurl(const LoadedCurl&) = delete;
    LoadedCurl& operator=(const LoadedCurl&) = delete;

    // Nullptr when loading, look-up or set-up failed, so callers test a single pointer.
    const CurlLibrary* functions() const { return m_ready ? &m_functions : nullptr; }

private:
    CurlLibrary m_functions{};
    bool m_ready;
};

} // namespace

const CurlLibrary* curlLibrary() {
    static const LoadedCurl loaded{libraryName};
    return loaded.functions();
}

void setCurlLibraryName(const char* name) {
    libraryName = name;
}
