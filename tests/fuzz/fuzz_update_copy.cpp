// Bytes as the downloaded file: the installed odds.xml must be exactly its lines by the line
// rules, each ended with CR LF, and no staging file may be left behind.
#include "feed/install_feed.h"
#include "fuzz_input.h"
#include "tests/support/line_rules.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const FuzzFile temp("temp");
    const std::string_view bytes = asText(data, size);
    temp.write(bytes);

    TextFile download;
    download.setPath(temp.path());
    download.openForReading();
    static const std::atomic<bool> never{false};
    {
        const LockedFolder folder{temp.dir()};
        installFeed(download, folder, "odds.xml", never);
    }
    download.close();

    std::ifstream installed(temp.dir() + "odds.xml", std::ios::binary);
    const std::string content{std::istreambuf_iterator<char>(installed),
                              std::istreambuf_iterator<char>()};
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(temp.dir()))
        ++files;
    // The download and odds.xml, and no staging file.
    if (content != test_support::referenceCopy(bytes) || files != 2)
        std::abort();
    return 0;
}
