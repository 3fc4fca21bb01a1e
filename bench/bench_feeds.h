#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

// Generated feeds for the benchmarks, written once per size into a temporary folder that goes
// at exit.
class BenchFeeds {
public:
    BenchFeeds();
    ~BenchFeeds();
    BenchFeeds(const BenchFeeds&) = delete;
    BenchFeeds& operator=(const BenchFeeds&) = delete;

    const std::string& dir() const { return m_dir; }
    // The path of a feed of about `megabytes` MiB, and its exact size.
    std::pair<std::string, std::uint64_t> feed(int megabytes);

private:
    std::string m_dir;
    std::map<int, std::pair<std::string, std::uint64_t>> m_feeds;
};

BenchFeeds& benchFeeds();
