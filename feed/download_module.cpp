#include "feed/download_module.h"

#include "platform/errors.h"

#include <dlfcn.h>

namespace {

std::atomic<const char*> moduleName{DownloadModuleName};

// The module loaded once for the rest of the process. It is never unloaded: libcurl and the
// libraries it pulled in may still have handlers to run at exit.
class DownloadModule {
public:
    DownloadModule() {
        // Found beside the programs in the build tree and in their private library folder once
        // installed, by the programs' run path.
        void* module = ::dlopen(moduleName.load(), RTLD_NOW | RTLD_LOCAL);
        if (module)
            m_download = reinterpret_cast<decltype(&downloadFile)>(::dlsym(module, "downloadFile"));
        if (!m_download)
            throw LibraryError(std::string("The download library could not be loaded: ") +
                               ::dlerror());
    }

    decltype(&downloadFile) download() const { return m_download; }

private:
    decltype(&downloadFile) m_download{};
};

} // namespace

Download runDownload(const std::string& url, int folder, const std::string& name,
                     const DownloadTimeouts& timeouts, const std::atomic<bool>& stop) {
    // A constructor that throws leaves the module to be loaded again by the next call.
    static const DownloadModule module;
    Download result;
    module.download()(url, folder, name, timeouts, stop, result);
    return result;
}

void setDownloadModuleName(const char* name) {
    moduleName = name;
}
