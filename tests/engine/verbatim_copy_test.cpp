// The Update's copy takes runs of lines verbatim and starts the disk writes as it goes; what it
// installs must be exactly the file's lines by the line rules, each ended with CR LF.
#include "feed/install_feed.h"
#include "feed_generator.h"
#include "tests/support/line_rules.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <string>

using test_support::TempDir;

namespace {

using namespace std::string_literals;

std::string installed(const std::string& bytes) {
    TempDir dir;
    TextFile download;
    download.setPath(dir.write("temp", bytes));
    download.openForReading();
    const std::atomic<bool> never{false};
    {
        const LockedFolder folder{dir.path()};
        EXPECT_TRUE(installFeed(download, folder, "odds.xml", never));
    }
    download.close();
    return dir.read("odds.xml");
}

void expectSameCopy(const std::string& bytes, const std::string& what) {
    const std::string copy = installed(bytes);
    const std::string lines = test_support::referenceCopy(bytes);
    const auto differ = std::mismatch(copy.begin(), copy.end(), lines.begin(), lines.end());
    EXPECT_TRUE(copy == lines) << what << ": sizes " << copy.size() << " and " << lines.size()
                               << ", first difference at byte " << differ.first - copy.begin();
}

TEST(VerbatimCopy, HostileInputs) {
    const std::string cases[] = {
        "",
        "a\r\nb\r\n",
        "a\nb\r\n",
        "\n\n\r\n",
        "a\r\r\nb\r\n",
        "a\rb\r\nc",
        "a\r\n\x1a"
        "b\r\n",
        "a\x1a"
        "b\r\nc\r\n",
        "a\0b\r\n\0\r\n"s,
        "x\r\n\r",
        "\r\n\r\n",
    };
    for (const std::string& bytes : cases)
        expectSameCopy(bytes, "case of " + std::to_string(bytes.size()) + " bytes");
}

TEST(VerbatimCopy, GeneratedFeedsWithHostileBytesSprinkledIn) {
    const std::string feed = generateFeed({600'000, 4, "12-12-2026 21:30:05 GMT"});
    expectSameCopy(feed, "feed");
    const std::string inserts[] = {"\r", "\n", "\x1a", "\0"s, "\r\n", "\n\n"};
    for (std::uint32_t seed = 1; seed <= 4; ++seed) {
        std::mt19937 random{seed};
        std::string bytes = feed;
        for (int n = 0; n < 200; ++n)
            bytes.insert(random() % bytes.size(), inserts[random() % std::size(inserts)]);
        expectSameCopy(bytes, "seed " + std::to_string(seed));
    }
}

// The run ends where the scan finds its first irregular byte, which it looks for by blocks of
// bytes and pairs of neighbours: each kind of byte at each place in and around the blocks, and
// at the end of the read buffer.
TEST(VerbatimCopy, IrregularByteAtEachPlace) {
    std::string lines;
    while (lines.size() < 300)
        lines += "line " + std::to_string(lines.size()) + "\r\n";
    std::string longLines;
    while (longLines.size() < 256 * 1024 + 64)
        longLines += std::string(61, 'x') + "\r\n";
    // One line that runs past the buffer, which the copy passes on in pieces.
    const std::string longLine = std::string(300 * 1024, 'x') + "\r\n";
    const std::string inserts[] = {"\r", "\n", "\x1a", "\r\r", "\n\r", "\n\n"};
    for (const std::string& insert : inserts) {
        for (size_t at = 0; at <= lines.size(); ++at)
            expectSameCopy(lines.substr(0, at) + insert + lines.substr(at),
                           "short lines, " + std::to_string(at));
        for (size_t at = 256 * 1024 - 3; at <= 256 * 1024 + 2; ++at) {
            expectSameCopy(longLines.substr(0, at) + insert + longLines.substr(at),
                           "buffer's end, " + std::to_string(at));
            expectSameCopy(longLine.substr(0, at) + insert + longLine.substr(at),
                           "buffer's end in a long line, " + std::to_string(at));
        }
    }
}

// Lines and runs longer than the read and write buffers, in a file long enough for the disk
// writes to start several times along the way.
TEST(VerbatimCopy, RunsAndLinesAcrossTheBuffers) {
    std::string lines;
    for (int n = 0; n < 40'000; ++n)
        lines += "line " + std::to_string(n) + "\r\n";
    std::string bytes =
        lines + std::string(300'000, 'x') + "\r\n" + std::string(70'000, 'y') + "\n";
    while (bytes.size() < (13 << 20))
        bytes += lines + "\r";
    expectSameCopy(bytes, "long");
}

} // namespace
