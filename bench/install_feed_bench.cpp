// The Update's copy: installFeed of a generated 64 MiB temporary file into odds.xml.
#include "bench_feeds.h"
#include "feed/install_feed.h"

#include <benchmark/benchmark.h>

namespace {

void BM_InstallFeed(benchmark::State& state) {
    const auto [path, bytes] = benchFeeds().feed(static_cast<int>(state.range(0)));
    TextFile temp;
    temp.setPath(path);
    TextFile odds;
    odds.setPath(benchFeeds().dir() + "/odds.xml");
    for (auto _ : state) {
        temp.openForReading();
        installFeed(temp, odds);
        temp.close();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

BENCHMARK(BM_InstallFeed)->Arg(64)->ArgName("MiB")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
