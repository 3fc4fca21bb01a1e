// The Soccer rebuild, engine only. Without arguments it runs on generated 1 and 64 MiB feeds;
// given feed files after the benchmark flags, it runs on each of them instead.
#include "bench_feeds.h"
#include "board/odds_board.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace {

// The folder an odds board reads `path` from as its odds.xml: the file's own folder when it has
// that name, else a folder beside the generated feeds that links to it.
std::string boardDir(const std::string& path) {
    const std::filesystem::path file = std::filesystem::absolute(path);
    if (file.filename() == "odds.xml")
        return file.parent_path().string() + "/";
    const std::string dir = benchFeeds().dir() + "/board-" + file.stem().string() + "/";
    if (!std::filesystem::exists(dir + "odds.xml")) {
        std::filesystem::create_directory(dir);
        std::filesystem::create_symlink(file, dir + "odds.xml");
    }
    return dir;
}

// One rebuild per iteration from the same board, as the window's rebuilds are; it starts at
// Soccer in American odds.
void rebuildSoccer(benchmark::State& state, const std::string& path, std::uint64_t bytes) {
    OddsBoard board{{boardDir(path), "http://127.0.0.1:9/unused"}};
    board.setDecimalSeparator('.');
    for (auto _ : state) {
        board.rebuild();
        benchmark::DoNotOptimize(board.grid().revision());
    }
    state.counters["rows"] = board.grid().rowCount() - 1;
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
