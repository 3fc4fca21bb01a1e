#include "feed_generator.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view Usage =
    "usage: brenlow-feedgen --bytes N [--seed S] [--stamp TEXT] --out FILE\n";

// A whole unsigned decimal number, or nothing.
std::optional<std::uint64_t> number(std::string_view text) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    return std::stoull(std::string(text));
}

int usage(std::string_view problem) {
    std::cerr << "brenlow-feedgen: " << problem << "\n" << Usage;
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    FeedOptions options;
    std::optional<std::uint64_t> bytes;
    std::string outPath;
    for (int i = 1; i < argc; ++i) {
        const std::string_view flag = argv[i];
        if (i + 1 >= argc)
            return usage(std::string(flag) + " needs a value");
        const std::string_view value = argv[++i];
        if (flag == "--bytes") {
            bytes = number(value);
            if (!bytes)
                return usage("--bytes takes a whole number");
        } else if (flag == "--seed") {
            const auto seed = number(value);
            if (!seed || *seed > 0xFFFFFFFFu)
                return usage("--seed takes a whole number below 2^32");
            options.seed = static_cast<std::uint32_t>(*seed);
        } else if (flag == "--stamp") {
            options.stamp = value;
        } else if (flag == "--out") {
            outPath = value;
        } else {
            return usage("unknown option " + std::string(flag));
        }
    }
    if (!bytes || outPath.empty())
        return usage("--bytes and --out are required");
    options.targetBytes = *bytes;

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
