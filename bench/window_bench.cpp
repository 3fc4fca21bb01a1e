// The window on Qt's offscreen platform with about 15,000 Soccer matches in the table: a click
// on Basketball and one on Soccer, each handler run and the window repainted, beside the two
// engine rebuilds alone, which show how much of it the window adds.
#include "app/Unit1.h"
#include "app/application.h"
#include "bench_feeds.h"
#include "platform/user_output.h"

#include <QApplication>
#include <QToolButton>
#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

// A feed whose Soccer competition holds about 15,000 matches.
constexpr int FeedMegabytes = 56;

class SilentOutput : public UserOutput {
public:
    void showError(const std::string&) override {}
    void showMessage(const std::string&) override {}
    void openUrl(const std::string&) override {}
};

// A folder holding the feed as odds.xml, beside the generated feeds.
std::string windowDir() {
    const std::string dir = benchFeeds().dir() + "/window/";
    if (!std::filesystem::exists(dir + "odds.xml")) {
        std::filesystem::create_directory(dir);
        std::filesystem::copy_file(benchFeeds().feed(FeedMegabytes).first, dir + "odds.xml");
    }
    return dir;
}

void click(TForm1& form, const char* button) {
    form.findChild<QToolButton*>(QString::fromLatin1(button))->click();
    QApplication::processEvents();
}

void BM_SwitchSportAndBack(benchmark::State& state) {
    SilentOutput output;
    TForm1 form{output, windowDir(), "http://127.0.0.1:9/"};
    form.show();
    QApplication::processEvents();
    for (auto _ : state) {
        click(form, "SpeedButton2");
        click(form, "SpeedButton1");
    }
    state.counters["rows"] = form.grid().rowCount() - 1;
    form.close();
}

void BM_EngineRebuildsAlone(benchmark::State& state) {
    TRegExpr engine;
    TextFile oddsFile;
    oddsFile.assign(windowDir() + "odds.xml");
    StringGrid grid{6, 3, 1};
    std::string label;
    const Selection sports[] = {{"WNBA", "BK"}, {"SOC", "FB"}};
    for (auto _ : state)
        for (const Selection& sport : sports)
            rebuildOddsTable({engine, oddsFile, sport, OddsFormat::American, '.', grid, label});
    state.counters["rows"] = grid.rowCount() - 1;
}

BENCHMARK(BM_SwitchSportAndBack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineRebuildsAlone)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QApplication application{qtArgc, argv};
    setUpApplication();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
