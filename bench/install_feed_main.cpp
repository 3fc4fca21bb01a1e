// brenlow-bench-install TEMP DIR: installs TEMP as DIR/odds.xml through the Update's line-rule
// copy, once, so that a script can time it beside cp of the same file.
#include "feed/install_feed.h"
#include "platform/errors.h"

#include <atomic>
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: brenlow-bench-install TEMP DIR\n");
        return 2;
    }
    try {
        TextFile temp;
        temp.setPath(argv[1]);
        temp.openForReading();
        const std::atomic<bool> never{false};
        installFeed(temp, LockedFolder{argv[2]}, "odds.xml", never);
        temp.close();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "brenlow-bench-install: %s\n", error.what());
        return 1;
    }
    return 0;
}
