#include "platform/sys_io.h"
#include "update_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using namespace update_test;

// Two processes updating one folder: each either installs its whole feed or ends at once with
// the sharing error; odds.xml is never a mixture.
TEST_F(UpdateTest, TwoUpdatesRacingNeverTearOddsXml) {
    const std::string feeds[] = {lines(3000, 126), lines(4000, 90)};
    test_support::LoopbackHttpServer second;
    test_support::LoopbackHttpServer* servers[] = {&m_server, &second};
    for (int i = 0; i < 2; ++i)
        servers[i]->handle(FeedPath, answerInChunks(feeds[i]));
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        writeFile(m_oddsPath, OldOdds);
        const std::function<std::string()> updates[2] = {
            [&] { return fileErrorOf([&] { update(servers[0]->url(FeedPath)); }); },
            [&] { return fileErrorOf([&] { update(servers[1]->url(FeedPath)); }); },
        };
        const std::array<std::string, 2> outcomes = inTwoChildren(updates);
        for (const std::string& outcome : outcomes)
            EXPECT_TRUE(outcome == "(no file error)" || outcome == "I/O error 32") << outcome;
        EXPECT_TRUE(outcomes[0] == "(no file error)" || outcomes[1] == "(no file error)");
        const std::string odds = readFile(m_oddsPath);
        EXPECT_TRUE(odds == feeds[0] || odds == feeds[1]) << "torn odds.xml of " << odds.size();
        EXPECT_EQ(feed_test::filesIn(m_dir.path()), std::vector<std::string>{"odds.xml"});
    }
}

// An Update started while another one waits for its message box ends at once.
TEST_F(UpdateTest, SecondUpdateInTheSameProcessEndsWithTheSharingError) {
    class NestingWindow : public FakeWindow {
    public:
        void showWaitMessage(const std::string& text) override {
            FakeWindow::showWaitMessage(text);
            if (const auto nested = std::exchange(m_nestedUpdate, nullptr))
                m_nestedError = fileErrorOf(nested);
        }
        std::function<void()> m_nestedUpdate;
        std::string m_nestedError;
    };
    serve("too small");
    NestingWindow window;
    window.m_nestedUpdate = [&] {
        runUpdate({{m_dir.path(), m_server.url(FeedPath)}, m_odds, window.m_stop}, window);
    };

    EXPECT_TRUE(runUpdate({{m_dir.path(), m_server.url(FeedPath)}, m_odds, window.m_stop}, window));

    EXPECT_EQ(window.m_nestedError, "I/O error 32");
    EXPECT_EQ(m_server.requests().size(), 1u);
    EXPECT_EQ(readFile(m_oddsPath), OldOdds);
    EXPECT_FALSE(fileExists(m_tempPath));
}

// Someone who may write to the folder puts another file in the place of the download the moment
// it is written, which inotify would tell them: the panel hides between the two.
class SwappingWindow : public FakeWindow {
public:
    explicit SwappingWindow(std::function<void()> swap) : m_swap{std::move(swap)} {}
    void hidePanel() override {
        FakeWindow::hidePanel();
        m_swap();
    }

private:
    std::function<void()> m_swap;
};

struct SwappedDownload {
    const char* name;
    // Makes the file that takes the download's name, given the secret file's path.
    std::function<void(const std::string& secret, const std::string& planted)> plant;
};

const SwappedDownload swappedDownloads[] = {
    {"link_to_a_file_only_the_update_may_read",
     [](const std::string& secret, const std::string& planted) {
         std::filesystem::create_symlink(secret, planted);
     }},
    {"file_of_their_own",
     [](const std::string&, const std::string& planted) { writeFile(planted, lines(700, 126)); }},
};

class SwappedDownloadTest : public UpdateTest,
                            public testing::WithParamInterface<SwappedDownload> {};

TEST_P(SwappedDownloadTest, IsAFailedDownloadThatPublishesNothing) {
    const std::string secret = m_elsewhere.file("secret");
    writeFile(secret, lines(600, 126));
    ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
    const std::string planted = m_dir.file("planted");
    serve(SmallestFeed);
    SwappingWindow window{[&] {
        GetParam().plant(secret, planted);
        std::filesystem::rename(planted, m_tempPath);
    }};

    EXPECT_EQ(
        fileErrorOf([&] {
            runUpdate({{m_dir.path(), m_server.url(FeedPath)}, m_odds, window.m_stop}, window);
        }),
        "File not found");

    EXPECT_EQ(window.m_calls, Failed);
    EXPECT_EQ(readFile(m_oddsPath), OldOdds);
    EXPECT_EQ(feed_test::filesIn(m_dir.path()), std::vector<std::string>{"odds.xml"});
    EXPECT_EQ(readFile(secret), lines(600, 126));
    EXPECT_EQ(feed_test::openDescriptors(m_dir.path()), 0);
}

INSTANTIATE_TEST_SUITE_P(Swaps, SwappedDownloadTest, testing::ValuesIn(swappedDownloads),
                         [](const auto& info) { return std::string(info.param.name); });

struct PlantedLink {
    const char* name;
    bool whileDownloading; // planted once the request is on its way, else left over before
    const char* file;
    bool ours; // a name the Update uses, which it removes; any other it leaves alone
};

const PlantedLink plantedLinks[] = {
    {"temp_after_the_clean_up", true, "temp", true},
    {"leftover_staging_file", false, "odds.xml.new", false},
    {"staging_file_during_the_download", true, "odds.xml.new", false},
};

class PlantedLinkTest : public UpdateTest, public testing::WithParamInterface<PlantedLink> {};

TEST_P(PlantedLinkTest, NothingOutsideTheFolderIsWritten) {
    const std::string outside = m_elsewhere.file("precious");
    writeFile(outside, "precious");
    const std::string link = m_dir.file(GetParam().file);
    if (!GetParam().whileDownloading)
        std::filesystem::create_symlink(outside, link);
    m_server.handle(FeedPath, [&](const HttpRequest&, HttpConnection& connection) {
        if (GetParam().whileDownloading)
            std::filesystem::create_symlink(outside, link);
        connection.send(test_support::httpResponse(200, SmallestFeed));
    });

    update();

    EXPECT_EQ(readFile(outside), "precious");
    EXPECT_EQ(m_window.m_calls, Installed);
    EXPECT_FALSE(std::filesystem::is_symlink(m_oddsPath));
    EXPECT_EQ(readFile(m_oddsPath), SmallestFeed);
    EXPECT_EQ(std::filesystem::is_symlink(link), !GetParam().ours);
}

INSTANTIATE_TEST_SUITE_P(Links, PlantedLinkTest, testing::ValuesIn(plantedLinks),
                         [](const auto& info) { return std::string(info.param.name); });

// Where the file "notes" that odds.xml links to lies, if odds.xml is a link.
enum class Notes { None, InAnotherFolder, BesideOddsXml };

struct StagingLikeFile {
    const char* name;
    Notes notes;
    bool besideTarget; // the file lies beside "notes" rather than beside odds.xml
    const char* file;
    bool leftover; // of the very form of a staging file's name: a killed Update's, removed
};

const StagingLikeFile stagingLikeFiles[] = {
    {"backup_beside_odds_xml", Notes::None, false, "odds.xml.new-my-backup.xml", false},
    {"thirteen_digits", Notes::None, false, "odds.xml.new-0123456789abc", false},
    {"eleven_digits", Notes::None, false, "odds.xml.new-0123456789a", false},
    {"capital_hex_digits", Notes::None, false, "odds.xml.new-0123456789AB", false},
    {"draft_beside_a_linked_target", Notes::InAnotherFolder, true, "notes.new-draft", false},
    {"leftover_beside_odds_xml", Notes::None, false, "odds.xml.new-0123456789ab", true},
    {"leftover_beside_a_linked_target", Notes::InAnotherFolder, true, "notes.new-0123456789ab",
     true},
    {"leftover_beside_a_link", Notes::InAnotherFolder, false, "odds.xml.new-abcdef012345", true},
    {"leftover_of_a_target_in_the_same_folder", Notes::BesideOddsXml, true,
     "notes.new-0123456789ab", true},
};

class StagingLikeFileTest : public UpdateTest,
                            public testing::WithParamInterface<StagingLikeFile> {};

// An Update that fails, then one that installs the feed: the first already removes a leftover,
// neither touches a file of the user's.
TEST_P(StagingLikeFileTest, OnlyLeftoversGoAtTheStartOfEveryUpdate) {
    const StagingLikeFile& planted = GetParam();
    const test_support::TempDir& notesFolder =
        planted.notes == Notes::InAnotherFolder ? m_elsewhere : m_dir;
    if (planted.notes != Notes::None) {
        writeFile(notesFolder.file("notes"), OldOdds);
        std::filesystem::remove(m_oddsPath);
        std::filesystem::create_symlink(notesFolder.file("notes"), m_oddsPath);
    }
    const std::string file = (planted.besideTarget ? notesFolder : m_dir).file(planted.file);
    writeFile(file, "the user's");

    EXPECT_EQ(fileErrorOf([&] { update(test_support::refusedUrl(FeedPath)); }), "File not found");
    EXPECT_EQ(fileExists(file), !planted.leftover);

    serve(SmallestFeed);
    update();
    EXPECT_EQ(readFile(m_oddsPath), SmallestFeed);
    EXPECT_EQ(fileExists(file), !planted.leftover);
}

INSTANTIATE_TEST_SUITE_P(Names, StagingLikeFileTest, testing::ValuesIn(stagingLikeFiles),
                         [](const auto& info) { return std::string(info.param.name); });

// A group other than the owner's own, so that a group taken from the wrong field shows.
constexpr gid_t OtherGroup = 100;

struct KeptMode {
    const char* name;
    mode_t mode;
};

const KeptMode keptModes[] = {
    {"owner_read_write_group_read", 0640},
    {"set_group_id_bit_kept", 02640},
};

class KeptModeTest : public UpdateTest, public testing::WithParamInterface<KeptMode> {};

TEST_P(KeptModeTest, OddsXmlKeepsItsModeAndOwner) {
    serve(SmallestFeed);
    // Only root may give the file away; anyone else checks the mode alone.
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(m_oddsPath.c_str(), Nobody, OtherGroup), 0);
    }
    // After the chown, which clears the set-group-ID bit.
    ASSERT_EQ(::chmod(m_oddsPath.c_str(), GetParam().mode), 0);

    update();

    struct stat status {};
    ASSERT_EQ(::stat(m_oddsPath.c_str(), &status), 0);
    EXPECT_EQ(readFile(m_oddsPath), SmallestFeed);
    EXPECT_EQ(status.st_mode & 07777, GetParam().mode);
    EXPECT_EQ(status.st_uid, root ? Nobody : ::geteuid());
    EXPECT_EQ(status.st_gid, root ? OtherGroup : ::getegid());
}

INSTANTIATE_TEST_SUITE_P(Modes, KeptModeTest, testing::ValuesIn(keptModes),
                         [](const auto& info) { return std::string(info.param.name); });

// While the download is written, anyone may look at temp: it must grant no one more than
// odds.xml does.
TEST_F(UpdateTest, DownloadIsNoMoreOpenThanOddsXmlWhileItIsWritten) {
    ASSERT_EQ(::chmod(m_oddsPath.c_str(), 0600), 0);
    const std::string answer = test_support::httpResponse(200, SmallestFeed);
    mode_t modeWhileWritten = 07777;
    m_server.handle(FeedPath, [&](const HttpRequest&, HttpConnection& connection) {
        connection.send(answer.substr(0, answer.size() / 2));
        struct stat status {};
        for (int wait = 0; wait < 200 && ::stat(m_tempPath.c_str(), &status) != 0; ++wait)
            connection.pause(10ms);
        modeWhileWritten = status.st_mode & 07777;
        connection.send(answer.substr(answer.size() / 2));
    });

    update();

    EXPECT_EQ(m_window.m_calls, Installed);
    EXPECT_EQ(modeWhileWritten & ~mode_t{0600}, 0u) << std::oct << modeWhileWritten;
}

// The file that is to replace odds.xml grants no one more than odds.xml does from the moment it
// exists, before it takes odds.xml's mode. Every call on it after its creation fails, its
// removal too, so that it stays as it was made; no umask narrows it.
TEST_F(UpdateTest, StagingFileIsNoMoreOpenThanOddsXmlFromItsCreation) {
    ASSERT_EQ(::chmod(m_oddsPath.c_str(), 0600), 0);
    serve(SmallestFeed);
    const mode_t mask = ::umask(0);
    {
        const sys_io::ScopedFault frozen{
            {sys_io::Operation::Any, m_dir.file("odds.xml.new-"), 1, EIO, true}};
        EXPECT_EQ(fileErrorOf([&] { update(); }), "I/O error 5");
    }
    ::umask(mask);

    std::vector<std::string> staged;
    for (const std::string& name : feed_test::filesIn(m_dir.path()))
        if (name.starts_with("odds.xml.new-"))
            staged.push_back(name);
    ASSERT_EQ(staged.size(), 1u);
    struct stat status {};
    ASSERT_EQ(::stat(m_dir.file(staged[0]).c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777 & ~mode_t{0600}, 0u) << std::oct << (status.st_mode & 07777);
    EXPECT_EQ(readFile(m_oddsPath), OldOdds);
}

TEST_F(UpdateTest, SymlinkedOddsXmlStaysALinkAndItsTargetTakesTheFeed) {
    const std::string target = m_elsewhere.file("odds-target.xml");
    writeFile(target, OldOdds);
    std::filesystem::remove(m_oddsPath);
    std::filesystem::create_symlink(target, m_oddsPath);
    serve(SmallestFeed);

    update();

    EXPECT_EQ(m_window.m_calls, Installed);
    EXPECT_TRUE(std::filesystem::is_symlink(m_oddsPath));
    EXPECT_EQ(readFile(target), SmallestFeed);
    EXPECT_EQ(feed_test::filesIn(m_elsewhere.path()), std::vector<std::string>{"odds-target.xml"});
}

struct LinkedOdds {
    const char* name;
    // Makes odds.xml reach `target` through links placed in `elsewhere`.
    std::function<void(const std::string& odds, const std::string& elsewhere,
                       const std::string& target)>
        link;
};

// However the links run, the feed lands in the file at their end, and every link stays.
const LinkedOdds linkedOdds[] = {
    {"chain_of_twelve_links",
     [](const std::string& odds, const std::string& elsewhere, const std::string& target) {
         std::string next = target;
         for (int i = 0; i < 12; ++i) {
             const std::string link = elsewhere + "link-" + std::to_string(i);
             std::filesystem::create_symlink(next, link);
             next = link;
         }
         std::filesystem::create_symlink(next, odds);
     }},
    // Longer than the first buffer the link is read into.
    {"target_named_by_a_path_of_600_bytes",
     [](const std::string& odds, const std::string& elsewhere, const std::string&) {
         std::string path = elsewhere;
         while (path.size() < 600)
             path += "./";
         std::filesystem::create_symlink(path + "odds-target.xml", odds);
     }},
};

class LinkedOddsTest : public UpdateTest, public testing::WithParamInterface<LinkedOdds> {};

TEST_P(LinkedOddsTest, TargetAtTheEndTakesTheFeed) {
    const std::string target = m_elsewhere.file("odds-target.xml");
    writeFile(target, OldOdds);
    std::filesystem::remove(m_oddsPath);
    GetParam().link(m_oddsPath, m_elsewhere.path(), target);
    serve(SmallestFeed);

    update();

    EXPECT_EQ(m_window.m_calls, Installed);
    EXPECT_TRUE(std::filesystem::is_symlink(m_oddsPath));
    EXPECT_EQ(readFile(target), SmallestFeed);
    EXPECT_EQ(readFile(m_oddsPath), SmallestFeed);
    EXPECT_EQ(feed_test::filesIn(m_dir.path()), std::vector<std::string>{"odds.xml"});
}

INSTANTIATE_TEST_SUITE_P(Links, LinkedOddsTest, testing::ValuesIn(linkedOdds),
                         [](const auto& info) { return std::string(info.param.name); });

struct CopyFault {
    const char* name;
    sys_io::Operation operation;
    const char* file; // the name the failing operation works on
    long skip;
    int error;
    const char* message;
};

const CopyFault copyFaults[] = {
    {"disk_full_writing", sys_io::Operation::Write, "odds.xml.new", 1, ENOSPC, "Disk full"},
    {"short_write", sys_io::Operation::Write, "odds.xml.new", 1, sys_io::ShortWrite, "Disk full"},
    {"read_error", sys_io::Operation::Read, "temp", 1, EIO, "I/O error 5"},
    {"flush_to_disk_fails", sys_io::Operation::Sync, "odds.xml.new", 0, EIO, "I/O error 5"},
    {"replace_fails", sys_io::Operation::Rename, "odds.xml", 0, EIO, "I/O error 5"},
};

class CopyFaultTest : public UpdateTest, public testing::WithParamInterface<CopyFault> {};

TEST_P(CopyFaultTest, KeepsTheOldOddsAndReleasesEveryFile) {
    const CopyFault& fault = GetParam();
    // Large enough to need several reads and writes, so the failure strikes part-way.
    const std::string feed = lines(3000, 126);
    serve(feed);
    {
        const sys_io::ScopedFault injected{
            {fault.operation, m_dir.file(fault.file), fault.skip, fault.error, false}};
        EXPECT_EQ(fileErrorOf([&] { update(); }), fault.message);
        EXPECT_EQ(injected.injected(), 1);
    }
    expectUntouchedAfterError();

    m_window.m_calls.clear();
    update();
    EXPECT_EQ(m_window.m_calls, Installed);
    EXPECT_EQ(readFile(m_oddsPath), feed);
}

INSTANTIATE_TEST_SUITE_P(Faults, CopyFaultTest, testing::ValuesIn(copyFaults),
                         [](const auto& info) { return std::string(info.param.name); });
} // namespace
