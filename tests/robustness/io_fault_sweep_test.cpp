#include "feed/download_module.h"
#include "history/feed_matches.h"
#include "history/odds_history.h"
#include "platform/sys_io.h"
#include "tests/feed/feed_test_helpers.h"
#include "tests/robustness/odds_desk.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

// Each file operation that the rebuild, the Update and the download make in the feed folder is
// failed in turn, once or from then on, and the program must report it and stay usable.
namespace robustness {
namespace {

using feed_test::fileErrorOf;
using test_support::fileExists;
using test_support::readFile;

const std::atomic<bool> NoStop{false};

struct Error {
    int code;
    const char* message;
};

const Error errors[] = {
    {ENOSPC, "Disk full"}, {EACCES, "File access denied"}, {EIO, "I/O error 5"}};

// The error the operation of that index fails with. The three take turns, and a lasting fault
// starts one further on, so that every operation fails with two of them across the two sweeps.
const Error& errorFor(long index, bool persistent) {
    return errors[static_cast<std::size_t>(index + (persistent ? 1 : 0)) % std::size(errors)];
}

// How many file operations `action` makes in `dir`.
long countOperations(const std::string& dir, const std::function<void()>& action) {
    const sys_io::ScopedFault counter{{sys_io::Operation::Any, dir, LONG_MAX, EIO, false}};
    action();
    return counter.matched();
}

// Runs `action` with the operation of that index in the feed folder failing. A download may take a
// few writes fewer than when counted, so the fault may not strike; the action must then succeed.
// An Update's reading of the feed for the odds history is the one place where a fault is no
// error: the Update goes on, and the history tells of it in its warning.
void expectFailure(const OddsDesk& desk, long index, bool persistent,
                   const std::function<void()>& action) {
    const Error& error = errorFor(index, persistent);
    const sys_io::ScopedFault fault{
        {sys_io::Operation::Any, desk.m_dir.path(), index, error.code, persistent}};
    const std::string shown = fileErrorOf(action);
    const std::optional<std::string>& warning = desk.board().historyWarning();
    if (fault.injected() > 0 && shown == NoFileError && warning) {
        EXPECT_NE(warning->find(error.message), std::string::npos) << *warning;
        return;
    }
    EXPECT_EQ(shown, fault.injected() > 0 ? error.message : NoFileError);
}

// After any fault: no file of the feed folder held open but odds.xml, once, left open by a
// rebuild that stopped, and the odds history's connection; and the next rebuild and the next
// Update both work.
void expectUsableAgain(OddsDesk& desk) {
    EXPECT_LE(desk.openFiles("odds.xml"), 1);
    EXPECT_EQ(desk.openFilesBesidesHistory(), desk.openFiles("odds.xml"));
    const std::string odds = readFile(desk.m_oddsPath);
    ASSERT_TRUE(odds == OldFeed || odds == NewFeed) << "odds.xml mixed or cut: " << odds.size();

    EXPECT_EQ(fileErrorOf([&] { desk.rebuild(); }), NoFileError);
    EXPECT_EQ(desk.table(), tableOf(odds));

    desk.serve(NewFeed);
    EXPECT_EQ(fileErrorOf([&] { desk.update(); }), NoFileError);
    EXPECT_EQ(readFile(desk.m_oddsPath), NewFeed);
    EXPECT_EQ(desk.table(), tableOf(NewFeed));
    EXPECT_FALSE(fileExists(desk.m_tempPath));
    EXPECT_FALSE(desk.hasStagingFile());
    EXPECT_EQ(desk.openFilesBesidesHistory(), 0);
}

std::string persistence(const testing::TestParamInfo<bool>& info) {
    return info.param ? "from_then_on" : "once";
}

// Counts the file operations that `action` makes in the feed folder of a desk that serves the
// new feed, then fails each of them in turn on a fresh such desk: `check` sees what the failure
// left, with the table as it stood before the action, and then the desk must be usable again.
void sweep(long leastOperations, bool persistent, const std::function<void(OddsDesk&)>& action,
           const std::function<void(OddsDesk&, const TableView&)>& check) {
    long operations = 0;
    {
        OddsDesk desk;
        desk.serve(NewFeed);
        operations = countOperations(desk.m_dir.path(), [&] { action(desk); });
    }
    ASSERT_GT(operations, leastOperations);
    for (long index = 0; index < operations; ++index) {
        SCOPED_TRACE("failing operation " + std::to_string(index));
        OddsDesk desk;
        desk.serve(NewFeed);
        const TableView before = desk.table();
        expectFailure(desk, index, persistent, [&] { action(desk); });
        check(desk, before);
        expectUsableAgain(desk);
    }
}

// Whether the history holds the feed now in odds.xml: its last match, which no earlier feed has.
bool recordedInHistory(const OddsDesk& desk) {
    const std::string store = desk.m_dir.file(OddsHistory::FileName);
    if (!std::filesystem::exists(store))
        return false;
    OddsHistory history{store};
    return !history.changesOf(readFeedRecord(desk.m_oddsPath, 0).matches.back().key).empty();
}

void expectOldFeedKept(OddsDesk& desk, const TableView&) {
    EXPECT_EQ(readFile(desk.m_oddsPath), OldFeed);
}

class RebuildSweep : public testing::TestWithParam<bool> {};

TEST_P(RebuildSweep, ReportsTheErrorAndLeavesOddsXmlAlone) {
    sweep(
        2, GetParam(), [](OddsDesk& desk) { desk.rebuild(); }, expectOldFeedKept);
}

INSTANTIATE_TEST_SUITE_P(Faults, RebuildSweep, testing::Bool(), persistence);

class UpdateSweep : public testing::TestWithParam<bool> {};

TEST_P(UpdateSweep, InstallsTheWholeFeedOrNothingAndCleansUp) {
    const bool persistent = GetParam();
    sweep(
        10, persistent, [](OddsDesk& desk) { desk.update(); },
        [persistent](OddsDesk& desk, const TableView& before) {
            // The board rebuilds only once the Update has installed the feed and erased the
            // download; an error before that leaves the old odds showing, even over a new
            // odds.xml.
            if (fileExists(desk.m_tempPath) || readFile(desk.m_oddsPath) != NewFeed) {
                EXPECT_EQ(desk.table(), before);
            }
            // Only a failing erase can leave the staging file, and that needs a second fault.
            if (!persistent) {
                EXPECT_FALSE(desk.hasStagingFile());
            }
            // An installed feed is in the history, or the history's warning says why not, even
            // when a later step of the Update failed.
            if (readFile(desk.m_oddsPath) == NewFeed && !desk.board().historyWarning()) {
                EXPECT_TRUE(recordedInHistory(desk));
            }
        });
}

INSTANTIATE_TEST_SUITE_P(Faults, UpdateSweep, testing::Bool(), persistence);

class DownloadSweep : public testing::TestWithParam<bool> {};

TEST_P(DownloadSweep, ThrowsTheFileErrorAndTheNextUpdateStartsAfresh) {
    sweep(
        4, GetParam(),
        [](OddsDesk& desk) {
            runDownload(desk.m_server.url(FeedPath), AT_FDCWD, desk.m_tempPath, desk.m_timeouts,
                        NoStop);
        },
        expectOldFeedKept);
}

INSTANTIATE_TEST_SUITE_P(Faults, DownloadSweep, testing::Bool(), persistence);

} // namespace
} // namespace robustness
