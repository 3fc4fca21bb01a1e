#pragma once

#include "feed/download_file.h"
#include "platform/text_file.h"

#include <functional>
#include <string>

// What the window does for an Update around the download and the copy.
class UpdateWindow {
public:
    virtual ~UpdateWindow() = default;
    virtual void showPanel() = 0;
    // Handles every pending window event so that the panel paints. False when one of them
    // closed the window: the Update must then stop at once.
    virtual bool processPendingEvents() = 0;
    // Runs the download. The window may keep painting meanwhile, but must handle no user input
    // until it returns; an error of the download propagates from here.
    virtual void runDownload(const std::function<void()>& download) { download(); }
    virtual void hidePanel() = 0;
    // The wait message box; returns when the user closes it.
    virtual void showWaitMessage(const std::string& text) = 0;
};

// Shown when the answer is too small to be a feed.
inline constexpr const char* WaitMessage = "Please wait at least 2 min between updates";

struct UpdateRequest {
    std::string feedUrl;
    std::string feedDir; // holds odds.xml and the download; ends with a path separator
    TextFile& oddsFile;  // bound to odds.xml; may still be open from a rebuild that failed
    DownloadTimeouts timeouts{};
};

// The Update command up to the rebuild: download, size test, install or wait message, erase.
// True when the caller must now rebuild the table; false when the window closed before the
// download. File errors propagate to the caller's error box; odds.xml is then as it was before.
bool runUpdate(const UpdateRequest& request, UpdateWindow& window);
