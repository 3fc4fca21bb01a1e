#include "feed_generator.h"
#include "odds/odds_table.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Generated feeds, written once per size into a temporary folder that goes at exit.
class FeedFiles {
public:
    FeedFiles() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/brenlow-bench-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (!mkdtemp(buffer.data()))
            throw std::runtime_error("mkdtemp failed for " + pattern);
        m_dir = buffer.data();
    }
    ~FeedFiles() {
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }

    // The path of a feed of about `megabytes` MiB, and its exact size.
    std::pair<std::string, std::uint64_t> feed(int megabytes) {
        auto found = m_feeds.find(megabytes);
        if (found != m_feeds.end())
            return found->second;
        const std::string path = m_dir + "/odds-" + std::to_string(megabytes) + "mb.xml";
        std::ofstream out(path, std::ios::binary);
        const FeedSummary summary = writeFeed(
            out, {static_cast<std::uint64_t>(megabytes) << 20, 1, "12-12-2026 21:30:05 GMT"});
        out.close();
        if (!out)
            throw std::runtime_error("cannot write " + path);
        return m_feeds[megabytes] = {path, summary.bytes};
    }

private:
    std::string m_dir;
    std::map<int, std::pair<std::string, std::uint64_t>> m_feeds;
};

FeedFiles& feedFiles() {
    static FeedFiles files;
    return files;
}

// One rebuild per iteration from the same engine, file variable and grid, as the window does.
void BM_RebuildSoccer(benchmark::State& state) {
    const auto [path, bytes] = feedFiles().feed(static_cast<int>(state.range(0)));
    TRegExpr engine;
    TextFile oddsFile;
    oddsFile.assign(path);
    StringGrid grid{6, 3, 1};
    std::string label;
    const Selection soccer{"SOC", "FB"};
    for (auto _ : state) {
        rebuildOddsTable({engine, oddsFile, soccer, OddsFormat::American, '.', grid, label});
        benchmark::DoNotOptimize(grid.revision());
    }
    if (grid.rowCount() < 2)
        state.SkipWithError("the feed gave no Soccer rows");
    state.counters["rows"] = grid.rowCount() - 1;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

BENCHMARK(BM_RebuildSoccer)->Arg(1)->Arg(64)->ArgName("MiB")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
