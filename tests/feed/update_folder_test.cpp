#include "feed/download_module.h"
#include "platform/sys_io.h"
#include "update_fixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>

// The Update works in the folder it locked, whatever happens to the folder's path meanwhile, and
// keeps what odds.xml grants.
namespace {

using namespace update_test;
namespace fs = std::filesystem;

// Runs a shell command of the test's own set-up; its output is of no interest.
int run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str());
}

std::string shellOutput(const std::string& command) {
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            output.append(buffer, n);
        ::pclose(pipe);
    }
    return output;
}

TEST_F(UpdateTest, FolderSwappedForALinkDuringTheDownloadChangesNothingElsewhere) {
    const std::string folder = m_dir.path().substr(0, m_dir.path().size() - 1);
    const std::string movedAway = folder + ".moved";
    const std::string planted = m_elsewhere.file("temp");
    writeFile(planted, lines(600, 126));
    m_server.handle(FeedPath, [&](const HttpRequest&, HttpConnection& connection) {
        fs::rename(folder, movedAway);
        fs::create_directory_symlink(m_elsewhere.path(), folder);
        connection.send(test_support::httpResponse(200, SmallestFeed));
    });

    EXPECT_TRUE(
        runUpdate({{m_dir.path(), m_server.url(FeedPath)}, m_odds, m_window.m_stop}, m_window));

    EXPECT_EQ(readFile(movedAway + "/odds.xml"), SmallestFeed);
    EXPECT_EQ(feed_test::filesIn(movedAway), std::vector<std::string>{"odds.xml"});
    EXPECT_EQ(feed_test::filesIn(m_elsewhere.path()), std::vector<std::string>{"temp"});
    EXPECT_EQ(readFile(planted), lines(600, 126));
    fs::remove(folder);
    fs::rename(movedAway, folder);
}

// Two feed folders whose odds.xml both link to one file: their Updates never interleave, so
// the file is always one whole feed and neither folder keeps a download.
TEST_F(UpdateTest, FoldersSharingOneLinkedFileNeverInterleave) {
    const std::string shared = m_elsewhere.file("shared.xml");
    test_support::TempDir second;
    const std::string feeds[] = {lines(3000, 126), lines(4000, 90)};
    test_support::LoopbackHttpServer secondServer;
    test_support::LoopbackHttpServer* servers[] = {&m_server, &secondServer};
    for (int i = 0; i < 2; ++i)
        servers[i]->handle(FeedPath, answerInChunks(feeds[i]));
    fs::remove(m_oddsPath);
    fs::create_symlink(shared, m_oddsPath);
    fs::create_symlink(shared, second.file("odds.xml"));
    TextFile secondOdds;
    secondOdds.setPath(second.file("odds.xml"));
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        writeFile(shared, OldOdds);
        const std::function<std::string()> updates[2] = {
            [&] { return fileErrorOf([&] { update(servers[0]->url(FeedPath)); }); },
            [&] {
                return fileErrorOf([&] {
                    std::atomic<bool> stop{false};
                    FakeWindow window;
                    runUpdate(
                        {{second.path(), servers[1]->url(FeedPath)}, secondOdds, stop, {2s, 300ms}},
                        window);
                });
            },
        };
        const std::array<std::string, 2> outcomes = inTwoChildren(updates);
        for (const std::string& outcome : outcomes)
            EXPECT_TRUE(outcome == "(no file error)" || outcome == "I/O error 32") << outcome;
        const std::string odds = readFile(shared);
        EXPECT_TRUE(odds == feeds[0] || odds == feeds[1]) << "torn shared file of " << odds.size();
        EXPECT_EQ(feed_test::filesIn(m_dir.path()), std::vector<std::string>{"odds.xml"});
        EXPECT_EQ(feed_test::filesIn(second.path()), std::vector<std::string>{"odds.xml"});
        EXPECT_EQ(feed_test::filesIn(m_elsewhere.path()), std::vector<std::string>{"shared.xml"});
    }
}

TEST_F(UpdateTest, DanglingLinkIsFilledAndStaysALink) {
    const std::string target = m_elsewhere.file("not-yet.xml");
    fs::remove(m_oddsPath);
    fs::create_symlink(target, m_oddsPath);
    serve(SmallestFeed);

    update();

    EXPECT_EQ(m_window.m_calls, Installed);
    EXPECT_TRUE(fs::is_symlink(m_oddsPath));
    EXPECT_EQ(readFile(target), SmallestFeed);
    EXPECT_EQ(feed_test::filesIn(m_dir.path()), std::vector<std::string>{"odds.xml"});
}

// The tools are those a user would reach for; without them, or on a file system without
// attributes, there is nothing to keep.
class KeptAttributesTest : public UpdateTest {
protected:
    // The owning group may read; the entry for nobody raises the list's mask, and so the
    // mode's group bits, to read-write.
    void SetUp() override {
        ASSERT_EQ(::chmod(m_oddsPath.c_str(), 0640), 0);
        if (run("setfacl -m u:nobody:rw " + m_oddsPath) != 0 ||
            ::setxattr(m_oddsPath.c_str(), "user.origin", "feed", 4, 0) != 0)
            GTEST_SKIP() << "no access control lists or attributes here";
        ASSERT_EQ(mode(), mode_t{0660});
        serve(SmallestFeed);
    }

    std::string accessList() const {
        return shellOutput("getfacl --omit-header --absolute-names " + m_oddsPath);
    }

    mode_t mode() const {
        struct stat status {};
        EXPECT_EQ(::stat(m_oddsPath.c_str(), &status), 0);
        return status.st_mode & 07777;
    }
};

TEST_F(KeptAttributesTest, OddsXmlKeepsItsAccessListAndAttributes) {
    const std::string before = accessList();
    const mode_t modeBefore = mode();

    update();

    EXPECT_EQ(readFile(m_oddsPath), SmallestFeed);
    EXPECT_EQ(accessList(), before);
    EXPECT_EQ(mode(), modeBefore);
    char value[16] = {};
    EXPECT_EQ(::getxattr(m_oddsPath.c_str(), "user.origin", value, sizeof value), 4);
    EXPECT_STREQ(value, "feed");
}

// Without the list, the group must not gain the write access that only the mask showed.
TEST_F(KeptAttributesTest, WithoutItsListTheGroupGetsNoMoreThanTheListGaveIt) {
    const sys_io::ScopedFault noAttributes{
        {sys_io::Operation::Attributes, "odds.xml.new", 0, EOPNOTSUPP, true}};

    update();

    EXPECT_EQ(readFile(m_oddsPath), SmallestFeed);
    EXPECT_EQ(mode(), mode_t{0640});
    EXPECT_EQ(accessList().find("user:nobody"), std::string::npos);
}

// A folder whose default list lets nobody read and write what is created in it: the new odds.xml
// has the old one's list, not the folder's.
class DefaultListFolderTest : public KeptAttributesTest,
                              public testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        ASSERT_EQ(::chmod(m_oddsPath.c_str(), 0640), 0);
        if (run("setfacl -d -m u:nobody:rw " + m_dir.path()) != 0 ||
            (*GetParam() && run("setfacl -m " + std::string(GetParam()) + " " + m_oddsPath) != 0))
            GTEST_SKIP() << "no access control lists here";
        serve(SmallestFeed);
    }
};

TEST_P(DefaultListFolderTest, OddsXmlKeepsExactlyItsOwnList) {
    const std::string before = accessList();
    const mode_t modeBefore = mode();

    update();

    EXPECT_EQ(readFile(m_oddsPath), SmallestFeed);
    EXPECT_EQ(accessList(), before);
    EXPECT_EQ(mode(), modeBefore);
}

// The old file's own entry, if any.
INSTANTIATE_TEST_SUITE_P(OldLists, DefaultListFolderTest, testing::Values("", "u:nobody:r"),
                         [](const auto& info) {
                             const std::string entry = info.param;
                             return entry.empty() ? std::string("none") : entry.substr(2, 6);
                         });

// A file system that keeps no attributes refuses to list them; the feed goes in all the same,
// with the old file's permission bits.
TEST_F(UpdateTest, FileSystemWithoutAttributesStillTakesTheFeed) {
    ASSERT_EQ(::chmod(m_oddsPath.c_str(), 0604), 0);
    const sys_io::ScopedFault noAttributes{
        {sys_io::Operation::Attributes, "odds.xml", 0, ENOTSUP, true}};
    serve(SmallestFeed);

    update();

    EXPECT_EQ(m_window.m_calls, Installed);
    EXPECT_EQ(readFile(m_oddsPath), SmallestFeed);
    struct stat status {};
    ASSERT_EQ(::stat(m_oddsPath.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, mode_t{0604});
}

// A disk with room for the download but not for its copy: the failed Update frees the disk.
TEST_F(UpdateTest, FullDiskKeepsNeitherTheDownloadNorTheCopy) {
    const std::string folder = m_dir.file("small-disk");
    fs::create_directory(folder);
    // Lines ended by LF alone grow by a byte each in the copy, so the copy needs more room than
    // the download.
    const std::string feed = lines(6000, 99, "\n");
    const std::string size = std::to_string(feed.size() * 3 / 2);
    if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, ("size=" + size).c_str()) != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here";
    writeFile(folder + "/odds.xml", OldOdds);
    serve(feed);
    TextFile odds;
    odds.setPath(folder + "/odds.xml");
    FakeWindow window;

    EXPECT_EQ(fileErrorOf([&] {
                  runUpdate({{folder + "/", m_server.url(FeedPath)}, odds, window.m_stop}, window);
              }),
              "Disk full");

    EXPECT_EQ(readFile(folder + "/odds.xml"), OldOdds);
    EXPECT_EQ(feed_test::filesIn(folder), std::vector<std::string>{"odds.xml"});
    ::umount(folder.c_str());
}

// A file mounted over odds.xml, as a container may have it, cannot be renamed over: the Update
// says so, rather than that another one is running.
TEST_F(UpdateTest, OddsXmlMountedOverIsRefusedWithAMessageOfItsOwn) {
    const std::string mounted = m_elsewhere.file("mounted.xml");
    writeFile(mounted, OldOdds);
    if (::mount(mounted.c_str(), m_oddsPath.c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "cannot mount a file here";
    const std::unique_ptr<const std::string, void (*)(const std::string*)> unmount{
        &m_oddsPath, [](const std::string* path) { ::umount(path->c_str()); }};
    serve(SmallestFeed);

    EXPECT_EQ(fileErrorOf([&] { update(); }), "File cannot be replaced");

    expectUntouchedAfterError();
    EXPECT_EQ(readFile(mounted), OldOdds);
}

// A tmpfs on `folder` for as long as this lives.
class ScopedTmpfs {
public:
    explicit ScopedTmpfs(std::string folder) : m_folder{std::move(folder)} {
        fs::create_directory(m_folder);
        m_mounted = ::mount("tmpfs", m_folder.c_str(), "tmpfs", 0, nullptr) == 0;
    }
    ~ScopedTmpfs() {
        if (m_mounted)
            ::umount(m_folder.c_str());
    }
    ScopedTmpfs(const ScopedTmpfs&) = delete;
    ScopedTmpfs& operator=(const ScopedTmpfs&) = delete;

    bool mounted() const { return m_mounted; }

private:
    std::string m_folder;
    bool m_mounted{};
};

ino_t folderNumber(const std::string& folder) {
    struct stat status {};
    EXPECT_EQ(::stat(folder.c_str(), &status), 0);
    return status.st_ino;
}

// Fresh file systems number their root folders alike, yet the folder odds.xml links into is
// another folder: its file takes the feed, and the feed folder gets no file of that name.
TEST_F(UpdateTest, LinkIntoAnotherFileSystemFillsItsTargetThereThoughTheFoldersShareANumber) {
    const ScopedTmpfs feedDisk{m_dir.file("feed")};
    const ScopedTmpfs otherDisk{m_elsewhere.file("other")};
    if (!feedDisk.mounted() || !otherDisk.mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here";
    const std::string feedFolder = m_dir.file("feed/");
    const std::string target = m_elsewhere.file("other/odds-target.xml");
    if (folderNumber(feedFolder) != folderNumber(m_elsewhere.file("other")))
        GTEST_SKIP() << "these file systems number their root folders apart";
    writeFile(target, OldOdds);
    fs::create_symlink(target, feedFolder + "odds.xml");
    serve(SmallestFeed);
    TextFile odds;
    odds.setPath(feedFolder + "odds.xml");
    FakeWindow window;

    EXPECT_TRUE(runUpdate({{feedFolder, m_server.url(FeedPath)}, odds, window.m_stop}, window));

    EXPECT_EQ(readFile(target), SmallestFeed);
    EXPECT_TRUE(fs::is_symlink(feedFolder + "odds.xml"));
    EXPECT_EQ(feed_test::filesIn(feedFolder), std::vector<std::string>{"odds.xml"});
}

// Someone who may mount puts a file of another disk over the download the moment it is written:
// the panel hides between the two.
class MountingWindow : public FakeWindow {
public:
    explicit MountingWindow(std::function<void()> mount) : m_mount{std::move(mount)} {}
    void hidePanel() override {
        FakeWindow::hidePanel();
        m_mount();
    }

private:
    std::function<void()> m_mount;
};

// Fresh file systems number their files alike: the file mounted over temp has the download's
// number, yet it lies on another disk and is no download.
TEST_F(UpdateTest, FileOfAnotherDiskWithTheDownloadsNumberMountedOverItIsAFailedDownload) {
    const ScopedTmpfs feedDisk{m_dir.file("feed")};
    const ScopedTmpfs otherDisk{m_elsewhere.file("other")};
    if (!feedDisk.mounted() || !otherDisk.mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here";
    const std::string feedFolder = m_dir.file("feed/");
    const std::string temp = feedFolder + "temp";
    const std::string secret = lines(600, 126);
    writeFile(feedFolder + "odds.xml", OldOdds);
    serve(SmallestFeed);
    bool mounted = false;
    MountingWindow window{[&] {
        const ino_t download = folderNumber(temp);
        // The other disk numbers its new files upward from its root folder's number.
        for (int i = 0; i < 100 && !mounted; ++i) {
            const std::string file = m_elsewhere.file("other/secret-" + std::to_string(i));
            writeFile(file, secret);
            mounted = folderNumber(file) == download &&
                      ::mount(file.c_str(), temp.c_str(), nullptr, MS_BIND, nullptr) == 0;
        }
    }};
    TextFile odds;
    odds.setPath(feedFolder + "odds.xml");

    const std::string outcome = fileErrorOf([&] {
        runUpdate({{feedFolder, m_server.url(FeedPath)}, odds, window.m_stop}, window);
    });
    if (!mounted)
        GTEST_SKIP() << "no file of the other disk has the download's number";
    ::umount(temp.c_str());

    EXPECT_EQ(outcome, "File not found");
    EXPECT_EQ(window.m_calls, Failed);
    EXPECT_EQ(readFile(feedFolder + "odds.xml"), OldOdds);
}

// A link to a file in the root folder, "/name", names the root folder and not the link's own:
// shown in a child whose root is a folder of the test's.
TEST_F(UpdateTest, LinkToAFileInTheRootFolderFillsThatFile) {
    const std::string root = m_elsewhere.path();
    fs::create_directory(root + "feed");
    writeFile(root + "odds-target.xml", OldOdds);
    fs::create_symlink("/odds-target.xml", root + "feed/odds.xml");
    serve(SmallestFeed);
    const std::string url = m_server.url(FeedPath);

    const std::string outcome = inChild([&]() -> std::string {
        // The download module and libcurl are loaded while their files are still in reach; an
        // address that is none fetches nothing.
        const std::atomic<bool> noStop{false};
        if (runDownload("", AT_FDCWD, "unused", {}, noStop).end != DownloadEnd::NoAnswer)
            return "(no download module)";
        if (::chroot(root.c_str()) != 0 || ::chdir("/") != 0)
            return "(no chroot)";
        TextFile odds;
        odds.setPath("/feed/odds.xml");
        FakeWindow window;
        return fileErrorOf([&] { runUpdate({{"/feed/", url}, odds, window.m_stop}, window); });
    });
    if (outcome == "(no chroot)")
        GTEST_SKIP() << "cannot change the root folder here";

    EXPECT_EQ(outcome, "(no file error)");
    EXPECT_EQ(readFile(root + "odds-target.xml"), SmallestFeed);
    EXPECT_TRUE(fs::is_symlink(root + "feed/odds.xml"));
    EXPECT_EQ(feed_test::filesIn(root + "feed"), std::vector<std::string>{"odds.xml"});
}

// odds.xml as a chain of links: up to the limit the file at its end takes the feed; a loop, or
// one link more, ends in the system's "too many links" error at once, with the folder as it was.
struct LinkChain {
    const char* name;
    int links;
    bool loop;
    const char* outcome;
};

class LinkChainTest : public UpdateTest, public testing::WithParamInterface<LinkChain> {};

TEST_P(LinkChainTest, EndsInTheFileOrInItsErrorWithinTheTimeOut) {
    const LinkChain& chain = GetParam();
    fs::remove(m_oddsPath);
    if (chain.loop) {
        fs::create_symlink("odds.xml", m_oddsPath);
    } else {
        // odds.xml -> link-1 -> ... -> target.xml, `links` links in all.
        for (int i = 0; i < chain.links; ++i)
            fs::create_symlink(i + 1 == chain.links
                                   ? m_elsewhere.file("target.xml")
                                   : m_elsewhere.file("link-" + std::to_string(i + 1)),
                               i == 0 ? m_oddsPath : m_elsewhere.file("link-" + std::to_string(i)));
        writeFile(m_elsewhere.file("target.xml"), OldOdds);
    }
    serve(SmallestFeed);

    // In a child, so that an Update that never ends fails the test instead of hanging it.
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::string outcome = "(installed)";
        try {
            update();
        } catch (const FileError& error) {
            outcome = error.what();
        }
        (void)!::write(pipe[1], outcome.data(), outcome.size());
        ::_exit(0);
    }
    ::close(pipe[1]);
    int status = 0;
    for (int waited = 0; waited < 100 && ::waitpid(child, &status, WNOHANG) == 0; ++waited)
        ::usleep(100'000);
    if (::waitpid(child, &status, WNOHANG) == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        ::close(pipe[0]);
        FAIL() << "the Update did not end within ten seconds";
    }
    char text[64] = {};
    const ssize_t length = ::read(pipe[0], text, sizeof text - 1);
    ::close(pipe[0]);
    EXPECT_EQ(std::string(text, length > 0 ? static_cast<std::size_t>(length) : 0), chain.outcome);
    EXPECT_EQ(feed_test::filesIn(m_dir.path()), std::vector<std::string>{"odds.xml"});
    if (!chain.loop) {
        EXPECT_EQ(readFile(m_elsewhere.file("target.xml")),
                  std::string{chain.outcome} == "(installed)" ? SmallestFeed : OldOdds);
    }
}

INSTANTIATE_TEST_SUITE_P(Chains, LinkChainTest,
                         testing::Values(LinkChain{"link_to_itself", 1, true, "I/O error 40"},
                                         LinkChain{"at_the_limit", 40, false, "(installed)"},
                                         LinkChain{"one_past_the_limit", 41, false,
                                                   "I/O error 40"}),
                         [](const auto& info) { return std::string{info.param.name}; });

} // namespace
