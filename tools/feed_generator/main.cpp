/*
 * Reads flag and value pairs and needs --bytes and --out. It writes either one generated feed to a
 * file or, with --sequence, that many drifting feeds into a folder. Usage errors print the usage
 * text and return 2, and a file that cannot be created or written returns 1.
 */
#include "feed_drift.h"
#include "feed_generator.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view Usage =
    "usage: brenlow-feedgen --bytes N [--seed S] [--stamp TEXT] --out FILE\n"
    "       brenlow-feedgen --bytes N [--seed S] --sequence COUNT --out FOLDER\n"
    "The second form writes COUNT feeds of one book whose odds drift, FOLDER/feed-1.xml on.\n";

// A whole unsigned decimal number, or nothing.
std::optional<std::uint64_t> number(std::string_view text) {
    // Signs, spaces and empty text are refused here, before stoull sees them.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    return std::stoull(std::string(text));
}

int usage(std::string_view problem) {
    std::cerr << "brenlow-feedgen: " << problem << "\n" << Usage;
    return 2;
}

// Feeds five minutes apart, each a step on from the one before.
int writeSequence(const FeedOptions& options, std::uint64_t count, const std::string& folder) {
    // Only the seed is set; the move and turnover shares keep their defaults.
    DriftingFeed feed{options, DriftOptions{.seed = options.seed}};
    for (std::uint64_t i = 1; i <= count; ++i) {
        // Feed 1 is the generated feed as it stands.
        if (i > 1)
            feed.step();
        const std::string path = folder + "/feed-" + std::to_string(i) + ".xml";
        // Binary, so the CR LF line ends go out unchanged.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        // The time is 5·i minutes past 10:00: i = 13 gives 65 minutes, which is hour 11, minute 5,
        // so 11:05:00.
        out << feed.text("12-12-2026 " + std::to_string(10 + i * 5 / 60) + ":" +
                         (i * 5 % 60 < 10 ? "0" : "") + std::to_string(i * 5 % 60) + ":00 GMT");
        out.close();
        // Checked after close, so a failed flush counts too, and so does a stream that never
        // opened.
        if (!out) {
            std::cerr << "brenlow-feedgen: cannot write " << path << "\n";
            return 1;
        }
    }
    std::cout << folder << ": " << count << " feeds\n";
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    FeedOptions options;
    std::optional<std::uint64_t> bytes;
    std::optional<std::uint64_t> sequence;
    std::string outPath;
    for (int i = 1; i < argc; ++i) {
        const std::string_view flag = argv[i];
        // Every flag takes a value, so a flag left last is an error.
        if (i + 1 >= argc)
            return usage(std::string(flag) + " needs a value");
        const std::string_view value = argv[++i];
        if (flag == "--bytes") {
            bytes = number(value);
            if (!bytes)
                return usage("--bytes takes a whole number");
        } else if (flag == "--seed") {
            const auto seed = number(value);
            // Up to 4294967295, the largest value a uint32_t holds.
            if (!seed || *seed > 0xFFFFFFFFu)
                return usage("--seed takes a whole number below 2^32");
            options.seed = static_cast<std::uint32_t>(*seed);
        } else if (flag == "--stamp") {
            // In the sequence form each feed's own time replaces this, since FeedLines::text
            // rewrites the stamp line.
            options.stamp = value;
        } else if (flag == "--sequence") {
            sequence = number(value);
            if (!sequence || *sequence == 0)
                return usage("--sequence takes a count from 1 up");
        } else if (flag == "--out") {
            outPath = value;
        } else {
            return usage("unknown option " + std::string(flag));
        }
    }
    if (!bytes || outPath.empty())
        return usage("--bytes and --out are required");
    options.targetBytes = *bytes;
    if (sequence)
        return writeSequence(options, *sequence, outPath);

    // Opened before writing, so a bad path fails before any feed is generated.
    std::ofstream out(outPath, std::ios::binary | std::ios::trunc);
    if (!out) {
        std::cerr << "brenlow-feedgen: cannot create " << outPath << "\n";
        return 1;
    }
    const FeedSummary summary = writeFeed(out, options);
    out.close();
    if (!out) {
        std::cerr << "brenlow-feedgen: cannot write " << outPath << "\n";
        return 1;
    }
    std::cout << outPath << ": " << summary.bytes << " bytes, " << summary.matches << " matches, "
              << summary.soccerMatches << " in Soccer\n";
    return 0;
}
