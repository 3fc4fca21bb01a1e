/*
 * Tests where the program keeps its feed folder and how it creates that folder. userFeedDir(xdg,
 * home) uses an absolute XDG_DATA_HOME, or else HOME plus .local/share, and each shown case ends
 * in brenlow. The no-argument form reads the same two variables from the real environment, so
 * ScopedEnv sets them for one test at a time. createPrivateDir must give each folder it creates
 * mode 0700 and must not touch the mode of a folder that already exists.
 */
#include "platform/feed_dir.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <sys/stat.h>

namespace {

// A nullptr stands for an unset variable, which is a different case from an empty string.
struct FeedDirCase {
    const char* name;
    const char* xdgDataHome;
    const char* home;
    const char* expected;
};

// A trailing slash on either variable is dropped, and an empty or relative XDG_DATA_HOME is
// treated as if it were unset.
const FeedDirCase feedDirCases[] = {
    {"xdg_data_home", "/data", "/home/ann", "/data/brenlow"},
    {"xdg_data_home_with_separator", "/data/", "/home/ann", "/data/brenlow"},
    {"xdg_data_home_unset", nullptr, "/home/ann", "/home/ann/.local/share/brenlow"},
    {"xdg_data_home_empty", "", "/home/ann/", "/home/ann/.local/share/brenlow"},
    {"xdg_data_home_relative_is_ignored", "data", "/home/ann", "/home/ann/.local/share/brenlow"},
    {"no_home_starts_at_the_root", nullptr, nullptr, "/.local/share/brenlow"},
};

class FeedDirTest : public testing::TestWithParam<FeedDirCase> {};

TEST_P(FeedDirTest, FollowsTheXdgRules) {
    EXPECT_EQ(userFeedDir(GetParam().xdgDataHome, GetParam().home), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Paths, FeedDirTest, testing::ValuesIn(feedDirCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    // The old value is copied into a std::string because a later setenv may invalidate the pointer
    // that getenv returned.
    ScopedEnv(const char* name, const char* value) : m_name{name} {
        if (const char* old = std::getenv(name))
            m_old = old;
        value != nullptr ? setenv(name, value, 1) : unsetenv(name);
    }
    // The destructor unsets the variable when there was no old value, so the environment ends as
    // it began.
    ~ScopedEnv() { m_old ? setenv(m_name, m_old->c_str(), 1) : unsetenv(m_name); }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

TEST(FeedDirEnvironment, ReadsXdgDataHomeThenHome) {
    const ScopedEnv home{"HOME", "/home/ann"};
    {
        const ScopedEnv xdg{"XDG_DATA_HOME", "/data"};
        EXPECT_EQ(userFeedDir(), "/data/brenlow");
    }
    // The inner scope's destructor restored whatever XDG_DATA_HOME held before, so it is unset
    // here explicitly.
    const ScopedEnv xdg{"XDG_DATA_HOME", nullptr};
    EXPECT_EQ(userFeedDir(), "/home/ann/.local/share/brenlow");
}

mode_t modeOf(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
    // file-type bits, so the result compares directly with 0700.
    return status.st_mode & 07777;
}

TEST(CreatePrivateDir, MakesEveryMissingFolderPrivate) {
    const test_support::TempDir temp;
    // Neither share nor share/brenlow exists yet, so both folders are created and both are
    // checked.
    const std::string dir = temp.file("share/brenlow/");
    createPrivateDir(dir);
    EXPECT_EQ(modeOf(temp.file("share")), 0700u);
    EXPECT_EQ(modeOf(dir), 0700u);
}

TEST(CreatePrivateDir, LeavesAnExistingFolderAsItIs) {
    const test_support::TempDir temp;
    const std::string dir = temp.file("brenlow/");
    ASSERT_EQ(::mkdir(dir.c_str(), 0750), 0);
    // chmod follows mkdir because the umask can strip bits from mkdir's mode; for example, umask
    // 077 would leave 0700 and hide the case under test.
    ASSERT_EQ(::chmod(dir.c_str(), 0750), 0);
    createPrivateDir(dir);
    EXPECT_EQ(modeOf(dir), 0750u);
}

} // namespace
