/*
 * Makes a private temporary folder under $TMPDIR (or /tmp when that is unset or empty), writes
 * each generated feed into it on first request and caches it by size, and removes the folder with
 * everything in it when destroyed. benchFeeds() gives one shared instance that lives until the
 * program exits.
 */
#include "bench_feeds.h"

#include "feed_generator.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

BenchFeeds::BenchFeeds() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/brenlow-bench-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data()))
        throw std::runtime_error("mkdtemp failed for " + pattern);
    m_dir = buffer.data();
}

BenchFeeds::~BenchFeeds() {
    std::error_code ignored;
    std::filesystem::remove_all(m_dir, ignored);
}

std::pair<std::string, std::uint64_t> BenchFeeds::feed(int megabytes) {
    auto found = m_feeds.find(megabytes);
    if (found != m_feeds.end())
        return found->second;
    const std::string path = m_dir + "/odds-" + std::to_string(megabytes) + "mb.xml";
    std::ofstream out(path, std::ios::binary);
    const FeedSummary summary =
        writeFeed(out, {static_cast<std::uint64_t>(megabytes) << 20, 1, "12-12-2026 21:30:05 GMT"});
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + path);
    return m_feeds[megabytes] = {path, summary.bytes};
}

BenchFeeds& benchFeeds() {
    static BenchFeeds feeds;
    return feeds;
}
