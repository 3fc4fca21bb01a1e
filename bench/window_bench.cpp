// The window on Qt's offscreen platform with about 15,000 Soccer matches in the table: a click
// on Basketball and one on Soccer, each handler run and the window repainted, beside the two
// engine rebuilds alone, which show how much of it the window adds.
#include "app/application.h"
#include "app/control_layout.h"
#include "app/main_window.h"
#include "bench_feeds.h"
#include "history/feed_matches.h"
#include "history/odds_history.h"
#include "odds/sports.h"
#include "platform/user_output.h"

#include <QApplication>
#include <QToolButton>
#include <benchmark/benchmark.h>
#include <ctime>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

// A feed whose Soccer competition holds about 15,000 matches.
constexpr int FeedMegabytes = 56;

class SilentOutput : public UserOutput {
public:
    void showError(const std::string&) override {}
    void showMessage(const std::string&) override {}
    void showWarning(const std::string&) override {}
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

// The same feed with a history in which one price in twenty moved at the latest Update, so that
// the table has marks to draw.
std::string markedWindowDir() {
    const std::string dir = benchFeeds().dir() + "/window-marks/";
    if (!std::filesystem::exists(dir + OddsHistory::FileName)) {
        std::filesystem::create_directory(dir);
        std::filesystem::copy_file(windowDir() + "odds.xml", dir + "odds.xml",
                                   std::filesystem::copy_options::overwrite_existing);
        const FeedRecord now = readFeedRecord(dir + "odds.xml", std::time(nullptr));
        FeedRecord before = now;
        before.recordedAt -= 300;
        for (std::size_t match = 0; match < before.matches.size(); match += 20)
            before.matches[match].odds[0] += '0';
        OddsHistory history{dir + OddsHistory::FileName, OddsHistory::Durability::Unsynced};
        history.record(before);
        history.record(now);
    }
    return dir;
}

const Sport& sportNamed(std::string_view word) {
    const Sport* sport = findSport(word);
    if (!sport)
        throw std::invalid_argument("no sport " + std::string(word));
    return *sport;
}

void clickSport(MainWindow& window, const Sport& sport) {
    window.findChild<QToolButton*>(sportButtonName(sport))->click();
    QApplication::processEvents();
}

// Soccer's 15,000 rows and back to basketball's few, with the window shown over `dir`.
void switchSportAndBack(benchmark::State& state, const std::string& dir) {
    SilentOutput output;
    MainWindow window{output, {dir, "http://127.0.0.1:9/"}};
    window.show();
    QApplication::processEvents();
    for (auto _ : state) {
        clickSport(window, sportNamed("basketball"));
        clickSport(window, sportNamed("soccer"));
    }
    state.counters["rows"] = window.board().grid().rowCount() - 1;
    window.close();
}

void BM_SwitchSportAndBack(benchmark::State& state) {
    switchSportAndBack(state, windowDir());
}

void BM_SwitchSportAndBackWithMarks(benchmark::State& state) {
    switchSportAndBack(state, markedWindowDir());
}

void BM_EngineRebuildsAlone(benchmark::State& state) {
    OddsBoard board{{windowDir(), "http://127.0.0.1:9/"}};
    for (auto _ : state) {
        board.selectSport(sportNamed("basketball"));
        board.selectSport(sportNamed("soccer"));
    }
    state.counters["rows"] = board.grid().rowCount() - 1;
}

BENCHMARK(BM_SwitchSportAndBack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SwitchSportAndBackWithMarks)->Unit(benchmark::kMillisecond);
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
