// The Soccer rebuild, engine only. Without arguments it runs on generated 1 and 64 MiB feeds;
// given feed files after the benchmark flags, it runs on each of them instead.
#include "bench_feeds.h"
#include "odds/odds_table.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace {

// One rebuild per iteration from the same engine, file variable and grid, as the window does.
void rebuildSoccer(benchmark::State& state, const std::string& path, std::uint64_t bytes) {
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
    state.counters["rows"] = grid.rowCount() - 1;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_RebuildSoccer(benchmark::State& state) {
    const auto [path, bytes] = benchFeeds().feed(static_cast<int>(state.range(0)));
    rebuildSoccer(state, path, bytes);
    if (state.counters["rows"] < 1)
        state.SkipWithError("the feed gave no Soccer rows");
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (argc > 1) {
        for (int i = 1; i < argc; ++i) {
            const std::string path = argv[i];
            const auto bytes = std::filesystem::file_size(path);
            benchmark::RegisterBenchmark(
                ("BM_RebuildSoccer/" + std::filesystem::path(path).filename().string()).c_str(),
                [path, bytes](benchmark::State& state) { rebuildSoccer(state, path, bytes); })
                ->Unit(benchmark::kMillisecond);
        }
    } else {
        benchmark::RegisterBenchmark("BM_RebuildSoccer", BM_RebuildSoccer)
            ->Arg(1)
            ->Arg(64)
            ->ArgName("MiB")
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
