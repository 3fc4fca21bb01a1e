#include "feed/download_file.h"
#include "platform/sys_io.h"
#include "tests/feed/feed_test_helpers.h"
#include "tests/robustness/odds_desk.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <functional>

// Each file operation that the rebuild, the Update and the download make in ExeDir is failed in
// turn, once or from then on, and the program must report it and stay usable.
namespace robustness {
namespace {

using feed_test::fileErrorOf;
using test_support::fileExists;
using test_support::readFile;

struct FaultKind {
    const char* name;
    int error;
    bool persistent;
    const char* message;
};

const FaultKind faultKinds[] = {
    {"disk_full_once", ENOSPC, false, "Disk full"},
    {"access_denied_once", EACCES, false, "File access denied"},
    {"io_error_once", EIO, false, "I/O error 5"},
    {"disk_full_from_then_on", ENOSPC, true, "Disk full"},
    {"access_denied_from_then_on", EACCES, true, "File access denied"},
    {"io_error_from_then_on", EIO, true, "I/O error 5"},
};

// How many file operations `action` makes in `dir`.
long countOperations(const std::string& dir, const std::function<void()>& action) {
    const sys_io::ScopedFault counter{{sys_io::Operation::Any, dir, LONG_MAX, EIO, false}};
    action();
    return counter.matched();
}

// Runs `action` with the operation of that index in ExeDir failing. A download may take a few
// writes fewer than when counted, so the fault may not strike; the action must then succeed.
void expectFailure(const OddsDesk& desk, long index, const FaultKind& kind,
                   const std::function<void()>& action) {
    const sys_io::ScopedFault fault{
        {sys_io::Operation::Any, desk.m_dir.path(), index, kind.error, kind.persistent}};
    const std::string error = fileErrorOf(action);
    EXPECT_EQ(error, fault.injected() > 0 ? kind.message : NoFileError);
}

// After any fault: no file of ExeDir held open but odds.xml left open by a rebuild that
// stopped, and the next rebuild and the next Update both work.
void expectUsableAgain(OddsDesk& desk) {
    EXPECT_EQ(desk.openFiles(), desk.m_odds.isOpen() ? 1 : 0);
    EXPECT_FALSE(desk.m_temp.isOpen());
    const std::string odds = readFile(desk.m_oddsPath);
    ASSERT_TRUE(odds == OldFeed || odds == NewFeed) << "odds.xml mixed or cut: " << odds.size();

    EXPECT_EQ(fileErrorOf([&] { desk.rebuild(); }), NoFileError);
    EXPECT_EQ(desk.table(), tableOf(odds));

    desk.serve(NewFeed);
    EXPECT_EQ(fileErrorOf([&] { desk.update(); }), NoFileError);
    EXPECT_EQ(readFile(desk.m_oddsPath), NewFeed);
    EXPECT_EQ(desk.table(), tableOf(NewFeed));
    EXPECT_FALSE(fileExists(desk.m_tempPath));
    EXPECT_FALSE(fileExists(desk.m_stagingPath));
    EXPECT_EQ(desk.openFiles(), 0);
}

std::string kindName(const testing::TestParamInfo<FaultKind>& info) {
    return info.param.name;
}

class RebuildSweep : public testing::TestWithParam<FaultKind> {};

TEST_P(RebuildSweep, ReportsTheErrorAndLeavesOddsXmlAlone) {
    long operations = 0;
    {
        OddsDesk desk;
        operations = countOperations(desk.m_dir.path(), [&] { desk.rebuild(); });
    }
    ASSERT_GT(operations, 2);
    for (long index = 0; index < operations; ++index) {
        SCOPED_TRACE("failing operation " + std::to_string(index));
        OddsDesk desk;
        expectFailure(desk, index, GetParam(), [&] { desk.rebuild(); });
        EXPECT_EQ(readFile(desk.m_oddsPath), OldFeed);
        expectUsableAgain(desk);
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, RebuildSweep, testing::ValuesIn(faultKinds), kindName);

class UpdateSweep : public testing::TestWithParam<FaultKind> {};

TEST_P(UpdateSweep, InstallsTheWholeFeedOrNothingAndCleansUp) {
    long operations = 0;
    {
        OddsDesk desk;
        desk.serve(NewFeed);
        operations = countOperations(desk.m_dir.path(), [&] { desk.update(); });
    }
    ASSERT_GT(operations, 10);
    for (long index = 0; index < operations; ++index) {
        SCOPED_TRACE("failing operation " + std::to_string(index));
        OddsDesk desk;
        desk.serve(NewFeed);
        const TableView before = desk.table();
        expectFailure(desk, index, GetParam(), [&] { desk.update(); });
        // START is not clicked after an error, so the table still shows the old odds.
        if (desk.m_starts == 0) {
            EXPECT_EQ(desk.table(), before);
        }
        // Only a failing erase can leave the staging file, and that needs a second fault.
        if (!GetParam().persistent) {
            EXPECT_FALSE(fileExists(desk.m_stagingPath));
        }
        expectUsableAgain(desk);
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, UpdateSweep, testing::ValuesIn(faultKinds), kindName);

class DownloadSweep : public testing::TestWithParam<FaultKind> {};

TEST_P(DownloadSweep, ThrowsTheFileErrorAndTheNextUpdateStartsAfresh) {
    long operations = 0;
    {
        OddsDesk desk;
        desk.serve(NewFeed);
        operations = countOperations(desk.m_dir.path(), [&] {
            downloadFile(desk.m_server.url(FeedPath), desk.m_tempPath, desk.m_timeouts);
        });
    }
    ASSERT_GT(operations, 10);
    for (long index = 0; index < operations; ++index) {
        SCOPED_TRACE("failing operation " + std::to_string(index));
        OddsDesk desk;
        desk.serve(NewFeed);
        expectFailure(desk, index, GetParam(), [&] {
            downloadFile(desk.m_server.url(FeedPath), desk.m_tempPath, desk.m_timeouts);
        });
        EXPECT_EQ(readFile(desk.m_oddsPath), OldFeed);
        expectUsableAgain(desk);
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, DownloadSweep, testing::ValuesIn(faultKinds), kindName);

} // namespace
} // namespace robustness
