// brenlow-bench-history FOLDER [ROUNDS]: the odds history's costs beside their references, as
// medians over the rounds: recording a 300 kB feed (its first time and a drifted one) against
// installing it and against rebuilding its six sports' tables; the store's size after 10,000
// drifted Updates; the previous odds of a 15,000-row table; one match's 10,000 changes.
#include "feed/install_feed.h"
#include "feed_drift.h"
#include "history/feed_matches.h"
#include "history/odds_history.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double medianMs(int rounds, const std::function<void()>& prepare,
                const std::function<void()>& run) {
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        prepare();
        const auto start = Clock::now();
        run();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void write(const fs::path& path, const std::string& text) {
    std::ofstream{path, std::ios::binary | std::ios::trunc} << text;
}

void line(const char* what, double figure, double reference, double limit) {
    std::printf("%-64s %10.2f / %10.2f = %5.2f (limit %g)\n", what, figure, reference,
                figure / reference, limit);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: brenlow-bench-history FOLDER [ROUNDS]\n");
        return 2;
    }
    const fs::path folder = argv[1];
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const fs::path store = folder / "history.sqlite";
    const fs::path feed = folder / "feed.xml";
    const fs::path drifted = folder / "drifted.xml";
    const auto clearStore = [&] {
        for (const char* suffix : {"", "-journal", "-wal", "-shm"})
            fs::remove(store.string() + suffix);
    };

    DriftingFeed book{FeedOptions{.targetBytes = 300'000, .seed = 1}, DriftOptions{.seed = 1}};
    write(feed, book.text("12-12-2026 10:00:00 GMT"));
    book.step();
    write(drifted, book.text("12-12-2026 10:05:00 GMT"));
    std::printf("feed: %ju bytes, %zu matches\n", static_cast<std::uintmax_t>(fs::file_size(feed)),
                readFeedRecord(feed, 0).matches.size());

    const auto record = [&](const fs::path& odds, OddsHistory::Durability durability) {
        OddsHistory history{store, durability};
        history.record(readFeedRecord(odds, 100));
    };
    const fs::path installed = folder / "installed";
    fs::create_directories(installed);
    const double install = medianMs(
        rounds, [] {},
        [&] {
            TextFile temp;
            temp.setPath(feed);
            temp.openForReading();
            const std::atomic<bool> never{false};
            installFeed(temp, LockedFolder{installed.string() + '/'}, "odds.xml", never);
            temp.close();
        });
    const double rebuilds = medianMs(
        rounds, [] {}, [&] { readFeedRecord(feed, 0); });
    for (const auto durability :
         {OddsHistory::Durability::Synced, OddsHistory::Durability::Unsynced}) {
        const bool synced = durability == OddsHistory::Durability::Synced;
        const double first = medianMs(rounds, clearStore, [&] { record(feed, durability); });
        const double next = medianMs(
            rounds,
            [&] {
                clearStore();
                record(feed, durability);
            },
            [&] { record(drifted, durability); });
        if (synced) {
            line("record 300 kB, first time, against installFeed (ms)", first, install, 1);
            line("record 300 kB, drifted, against installFeed (ms)", next, install, 1);
        } else {
            line("record 300 kB unsynced, first time, against six rebuilds (ms)", first, rebuilds,
                 1.5);
            line("record 300 kB unsynced, drifted, against six rebuilds (ms)", next, rebuilds, 1.5);
        }
    }

    // 10,000 drifted Updates, 5 % of the prices moving each time.
    clearStore();
    {
        OddsHistory history{store, OddsHistory::Durability::Unsynced};
        DriftingFeed sequence{FeedOptions{.targetBytes = 300'000, .seed = 2},
                              DriftOptions{.seed = 2, .movePercent = 5}};
        for (int i = 0; i < 10'000; ++i) {
            if (i > 0)
                sequence.step();
            write(feed, sequence.text("stamp"));
            history.record(readFeedRecord(feed, 1'000'000 + i * 300));
        }
    }
    // The log copied into the database, so that the file holds everything.
    std::system(
        ("sqlite3 '" + store.string() + "' 'PRAGMA wal_checkpoint(TRUNCATE)' >/dev/null").c_str());
    const std::uintmax_t bytes = fs::file_size(store);
    std::uintmax_t changes = 0;
    std::uintmax_t names = 0;
    {
        std::FILE* pipe = ::popen(("sqlite3 '" + store.string() +
                                   "' 'SELECT (SELECT count(*) FROM changes), (SELECT "
                                   "sum(length(sport) + length(date) + length(team1) + "
                                   "length(team2)) FROM matches)'")
                                      .c_str(),
                                  "r");
        if (pipe) {
            std::fscanf(pipe, "%ju|%ju", &changes, &names);
            ::pclose(pipe);
        }
    }
    if (changes > 0)
        std::printf("%-64s %10ju B for %ju changes: %.1f B a change beyond the names (limit 64)\n",
                    "store after 10,000 drifted Updates", bytes, changes,
                    static_cast<double>(bytes - names) / static_cast<double>(changes));

    // A table of 15,000 rows, each with a previous price.
    clearStore();
    {
        OddsHistory history{store};
        for (int update = 0; update < 3; ++update) {
            FeedRecord record{"stamp", 100 + update, {}};
            for (int i = 0; i < 15'000; ++i)
                record.matches.push_back(
                    {{"soccer", "2026-12-13 15:00", "Home " + std::to_string(i),
                      "Away " + std::to_string(i)},
                     {"+" + std::to_string(100 + update + i % 7), "+220", "-110"}});
            history.record(record);
        }
        const double previous = medianMs(
            rounds, [] {}, [&] { history.oddsMovement("soccer"); });
        std::printf("%-64s %10.2f ms (limit 10)\n", "previous odds of a 15,000-row table",
                    previous);
    }

    // One match with 10,000 changes.
    clearStore();
    {
        OddsHistory history{store, OddsHistory::Durability::Unsynced};
        for (int update = 0; update < 10'000; ++update)
            history.record({"stamp",
                            100 + update,
                            {{{"tennis", "2026-12-13 15:00", "Ace", "Deuce"},
                              {"+" + std::to_string(100 + update), "", "-110"}}}});
        const MatchKey match{"tennis", "2026-12-13 15:00", "Ace", "Deuce"};
        const double changes10k = medianMs(
            rounds, [] {}, [&] { history.changesOf(match); });
        std::printf("%-64s %10.2f ms (limit 20)\n", "one match's 10,000 changes", changes10k);
    }
    clearStore();
    return 0;
}
