#pragma once

#include "board/odds_board.h"
#include "board/update.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/temp_dir.h"

#include <array>
#include <atomic>
#include <ostream>
#include <string>
#include <vector>

namespace robustness {

inline constexpr const char* FeedPath = "/xmloddsfeed/tessarineodds.aspx";
// What fileErrorOf reports when the action threw no file error.
inline constexpr const char* NoFileError = "(no file error)";

// A feed as the operator sends it: the declaration, the stamp line, then a Soccer and a
// basketball competition of so many matches, each with all three odds; CR LF ends.
std::string oddsFeed(const std::string& stamp, int soccerMatches, int basketballMatches = 0);

// The odds.xml a session starts with, and a fresh feed large enough to be installed.
extern const std::string OldFeed;
extern const std::string NewFeed;

// What the window shows: the data rows of the table and the last-updated caption.
struct TableView {
    std::vector<std::array<std::string, 6>> rows;
    std::string caption;
    bool operator==(const TableView&) const = default;
};

// Shows the rows and the caption in test failures, bytes escaped.
void PrintTo(const TableView& view, std::ostream* out);

// The table a rebuild of `feed` shows; the feed must be one of oddsFeed's.
TableView tableOf(const std::string& feed);

// Where a desk keeps its files. Memory, where the system has a RAM disk, spares the hundreds of
// Updates of a test the wait for the disk at every flush; large files need the disk.
enum class Storage { Memory, Disk };

// A fresh folder, removed with everything in it.
class ScratchDir {
public:
    explicit ScratchDir(Storage storage);
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    // Ends with '/'.
    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + name; }

private:
    std::string m_path;
};

// A feed folder with odds.xml, the odds board that shows it, and a loopback feed server:
// everything an Update and a rebuild work on. The desk is the window the board's Update talks to.
class OddsDesk : public UpdateHost {
public:
    // Writes odds.xml and fills the table from it, as start-up does.
    explicit OddsDesk(const std::string& odds = OldFeed, Storage storage = Storage::Memory);

    void showPanel() override {}
    void processPendingEvents() override {}
    void hidePanel() override {}
    void showWaitMessage(const std::string& text) override { m_waitMessages.push_back(text); }

    void rebuild() { m_board.rebuild(); }
    const OddsBoard& board() const { return m_board; }
    void update() { m_board.update(*this, m_stop, m_timeouts); }
    void serve(const std::string& body);
    TableView table() const;
    // Descriptors this process holds on files of the feed folder, or on one file of it.
    int openFiles() const;
    int openFiles(const std::string& name) const;
    // The same but for the board's one connection to the odds history, which stays open: its
    // store, log and index, each held once at most.
    int openFilesBesidesHistory() const;
    // Whether a staging file of odds.xml's is left in the feed folder.
    bool hasStagingFile() const;

    test_support::LoopbackHttpServer m_server;
    ScratchDir m_dir;
    const std::string m_oddsPath = m_dir.file("odds.xml");
    const std::string m_tempPath = m_dir.file("temp");
    OddsBoard m_board{{m_dir.path(), m_server.url(FeedPath)}};
    // Short enough that a broken answer ends a test in about a second.
    DownloadTimeouts m_timeouts{std::chrono::seconds{2}, std::chrono::milliseconds{500},
                                DefaultCrawlRate, std::chrono::seconds{1}};
    std::vector<std::string> m_waitMessages;
    std::atomic<bool> m_stop{};
};

// How far resident memory rises above its level at the creation of the object, in bytes.
class PeakMemory {
public:
    // Resets the kernel's high-water mark, so that earlier peaks of the process do not count.
    PeakMemory();
    long growth() const;

private:
    long m_start;
};

// AddressSanitizer keeps freed blocks resident in its quarantine, up to this much.
#ifdef BRENLOW_SANITIZER_QUARANTINE_MB
inline constexpr long SanitizerQuarantine = long{BRENLOW_SANITIZER_QUARANTINE_MB} << 20;
#else
inline constexpr long SanitizerQuarantine = 0;
#endif

} // namespace robustness
