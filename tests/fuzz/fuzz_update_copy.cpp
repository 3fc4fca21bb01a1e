// Bytes as the downloaded file: the installed odds.xml must be exactly its lines by the line
// rules, each ended with CR LF, and no staging file may be left behind.
#include "feed/install_feed.h"
#include "fuzz_input.h"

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
    TextFile odds;
    odds.setPath(temp.dir() + "odds.xml");
    installFeed(download, odds);
    download.close();

    std::ifstream installed(odds.path(), std::ios::binary);
    const std::string content{std::istreambuf_iterator<char>(installed),
                              std::istreambuf_iterator<char>()};
    if (content != referenceLines(bytes) || std::filesystem::exists(odds.path() + ".new"))
        std::abort();
    return 0;
}
