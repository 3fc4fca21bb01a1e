#pragma once

#include <filesystem>
#include <string>

// Where the feed comes from and where it lives. The window, brenlow-cli and the tests each
// make one and hand it to the board, which keeps both together for every rebuild and Update.
struct FeedLocation {
    std::filesystem::path folder; // holds odds.xml, and the download during an Update
    std::string url;              // what an Update fetches
};
