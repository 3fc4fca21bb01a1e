#pragma once

#include "board/feed_location.h"
#include "feed/download_file.h"
#include "history/odds_history.h"
#include "platform/text_file.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// What runs an Update around the download and the copy: the window, or a test's stand-in.
class UpdateHost {
public:
    virtual ~UpdateHost() = default;
    // The "Updating...." panel.
    virtual void showPanel() = 0;
    virtual void hidePanel() = 0;
    // Handles every pending window event so that the panel paints. A close among them asks the
    // Update to stop.
    virtual void processPendingEvents() = 0;
    // Runs work that takes long (the download, the copy). The window may keep painting and take
    // a close, which asks the Update to stop, but must handle no other input until the Update
    // ends; an error of the work propagates from here.
    virtual void runLongWork(const std::function<void()>& work) { work(); }
    // The wait message box; returns when the user closes it or the Update is asked to stop.
    virtual void showWaitMessage(const std::string& text) = 0;
};

// Shown when the answer is too small to be a feed.
inline constexpr const char* WaitMessage = "Please wait at least 2 min between updates";
// The feed's copy in the feed folder, the only file that outlives an Update.
inline constexpr const char* OddsFileName = "odds.xml";

// How an Update records its feed in the folder's odds history, and what came of it: the warning
// it ended with, and the watched matches whose odds it found changed.
struct HistoryRequest {
    int keepDays{};
    std::optional<std::string> warning;
    std::vector<WatchedMove> watchedMoves;
};

struct UpdateRequest {
    FeedLocation feed;
    TextFile& oddsFile; // bound to odds.xml; may still be open from a rebuild that failed
    // Turns true to stop the Update: the transfer or the copy ends within half a second, and
    // the Update ends as if it had not begun.
    const std::atomic<bool>& stop;
    DownloadTimeouts timeouts{};
    // Records an installed feed in the folder's odds history while the folder is still held, so
    // that two programs never record into it at once; none records nothing.
    HistoryRequest* history{};
};

// The Update command up to the rebuild: download, size test, install or wait message, erase.
// True when the caller must now rebuild the table; false when a stop request ended it, with
// odds.xml as it was or whole new and nothing else left behind. File errors propagate to the
// caller's error box; odds.xml is then as it was before, and no download is left either.
bool runUpdate(const UpdateRequest& request, UpdateHost& host);
