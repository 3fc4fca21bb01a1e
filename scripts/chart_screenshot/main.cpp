// Opens the odds history window of a drifting book's liveliest match, for scripts/screenshot.sh
// to capture: the book is recorded Update by Update into a fresh store, and the pointer rests
// over the chart so that the readout shows.
//
//   brenlow-chart-screenshot [--decimals]

#include "app/application.h"
#include "app/history_window/odds_chart_window.h"
#include "app/history_window/odds_step_chart.h"
#include "feed_drift.h"
#include "history/feed_matches.h"
#include "odds/odds_cell.h"
#include "platform/errors.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdlib>
#include <fstream>
#include <set>

namespace {

constexpr std::int64_t FirstUpdate = 1'797'062'400; // 2026-12-12 08:00 UTC
constexpr std::int64_t UpdateInterval = 20 * 60;
constexpr int Updates = 36;

// Whether the prices lie where a book's usually do, so that their moves show at the chart's
// scale: the generated ones range far wider.
bool usualPrices(const MatchOdds& odds) {
    for (const std::string& price : odds) {
        try {
            const long long value = std::llabs(americanValue(price));
            if (value < 100 || value > 400)
                return false;
        } catch (const ConvertError&) {
            return false;
        }
    }
    return true;
}

// The soccer match of usual prices whose odds changed most often.
MatchKey liveliestMatch(OddsHistory& history, const std::set<MatchKey>& matches) {
    MatchKey liveliest;
    std::size_t most = 0;
    for (const MatchKey& match : matches) {
        const std::vector<OddsChange> changes = history.changesOf(match);
        if (match.sport == "soccer" && changes.size() > most && changes.front().odds &&
            usualPrices(*changes.front().odds)) {
            liveliest = match;
            most = changes.size();
        }
    }
    return liveliest;
}

} // namespace

int main(int argc, char* argv[]) {
    const bool decimals = argc > 1 && std::string_view{argv[1]} == "--decimals";
    int qtArgc = 1;
    QApplication application{qtArgc, argv};
    setUpApplication();

    QTemporaryDir folder;
    const std::string odds = folder.filePath(QStringLiteral("odds.xml")).toStdString();
    OddsHistory history{folder.filePath(QStringLiteral("history.sqlite")).toStdString()};
    DriftingFeed book{FeedOptions{.targetBytes = 60'000, .seed = 5},
                      DriftOptions{.seed = 5, .movePercent = 12, .turnoverPerMille = 4}};
    std::set<MatchKey> matches;
    for (int update = 0; update < Updates; ++update) {
        if (update > 0)
            book.step();
        std::ofstream{odds, std::ios::binary} << book.text("Update " + std::to_string(update));
        const FeedRecord record = readFeedRecord(odds, FirstUpdate + update * UpdateInterval);
        history.record(record);
        for (const FeedMatch& match : record.matches)
            matches.insert(match.key);
    }
    const MatchKey match = liveliestMatch(history, matches);

    QWidget mainWindow;
    auto* window = new OddsChartWindow{&mainWindow, match,
                                       decimals ? OddsFormat::Decimals : OddsFormat::American, '.'};
    window->showChanges(history.changesOf(match));
    window->resize(640, 400);
    window->show();
    // The pointer two thirds of the way along the chart.
    QTimer::singleShot(200, window, [window] {
        auto* chart = window->findChild<OddsStepChart*>();
        const QPoint place{chart->width() * 2 / 3, chart->height() / 2};
        QMouseEvent move{QEvent::MouseMove, place,        chart->mapToGlobal(place),
                         Qt::NoButton,      Qt::NoButton, Qt::NoModifier};
        QApplication::sendEvent(chart, &move);
    });
    return application.exec();
}
