// The Update's copy: installFeed of a generated 64 MiB temporary file into odds.xml.
#include "bench_feeds.h"
#include "feed/install_feed.h"

#include <benchmark/benchmark.h>

#include <atomic>

namespace {

void BM_InstallFeed(benchmark::State& state) {
    const auto [path, bytes] = benchFeeds().feed(static_cast<int>(state.range(0)));
    TextFile temp;
    temp.setPath(path);
    const LockedFolder folder{benchFeeds().dir()};
    const std::atomic<bool> never{false};
    // Each iteration opens the same generated file anew and closes it again, so every install
    // starts from a freshly opened source.
    for (auto _ : state) {
        temp.openForReading();
        installFeed(temp, folder, "odds.xml", never);
        temp.close();
    }
    // Bytes processed is the iteration count times the feed's exact size, so the report shows a
    // throughput.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

BENCHMARK(BM_InstallFeed)->Arg(64)->ArgName("MiB")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
