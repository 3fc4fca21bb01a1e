// brenlow-bench-download URL FILE: one download through the Update's runDownload, so that a
// script can time it beside curl of the same address.
#include "feed/download_module.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: brenlow-bench-download URL FILE\n");
        return 2;
    }
    try {
        const std::atomic<bool> noStop{false};
        const Download download = runDownload(argv[1], AT_FDCWD, argv[2], {}, noStop);
        if (download.end != DownloadEnd::Answered || download.bytes == 0) {
            std::fprintf(stderr, "brenlow-bench-download: nothing received from %s\n", argv[1]);
            return 1;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "brenlow-bench-download: %s\n", error.what());
        return 1;
    }
    return 0;
}
