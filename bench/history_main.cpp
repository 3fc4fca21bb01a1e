// brenlow-bench-history FOLDER [ROUNDS]: the odds history's costs beside their references, as
// medians over the rounds: recording a 300 kB feed (its first time and a drifted one) against
// installing it and against rebuilding its six sports' tables; the peak memory of an Update's
// work on a 64 MiB feed with and without recording it; pruning a store of 26,000 Updates and
// 650,000 changes; the store's size after 10,000 drifted Updates; the previous odds of a
// 15,000-row table; one match's 10,000 changes.
// brenlow-bench-history --peak ODDS FOLDER [STORE]: installs ODDS into FOLDER, rebuilds its
// Soccer table and, given STORE, records it there; prints the peak resident memory in KiB.
#include "feed/install_feed.h"
#include "feed_drift.h"
#include "feed_generator.h"
#include "history/feed_matches.h"
#include "history/odds_history.h"
#include "history/sqlite_database.h"
#include "odds/odds_table.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Calls prepare and then run `rounds` times, timing only run, sorts the times and returns the
// middle one; with an even count it takes the upper middle, so 4 rounds give times[2]. Callers
// need at least one round, which main ensures by clamping ROUNDS.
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

// Truncates the file and writes in binary mode, so the CRLF line ends in the text reach the file
// unchanged; the stream closes at the end of the statement.
void write(const fs::path& path, const std::string& text) {
    std::ofstream{path, std::ios::binary | std::ios::trunc} << text;
}

// GCC 12 takes "text" + std::to_string(n) for an overlapping copy under -O3 (-Wrestrict).
std::string numbered(std::string_view text, long long number) {
    std::string result{text};
    result += std::to_string(number);
    return result;
}

// Installs the feed file `feed` as odds.xml in `folder`, as an Update's copy does.
void installAt(const fs::path& feed, const fs::path& folder) {
    TextFile temp;
    temp.setPath(feed);
    temp.openForReading();
    const std::atomic<bool> never{false};
    // never stays false, so the copy is never asked to stop partway.
    installFeed(temp, LockedFolder{folder.string() + '/'}, "odds.xml", never);
    temp.close();
}

// What an Update does with a feed, without the download: the copy over odds.xml and the table's
// rebuild; then, given a store, the recording. Returns the process's peak memory in KiB.
long updatePeak(const fs::path& odds, const fs::path& folder, const char* store) {
    installAt(odds, folder);
    PatternEngine patterns;
    TextFile installed;
    installed.setPath(folder / "odds.xml");
    StringGrid grid{6, 2, 1};
    StampCaption stamp;
    rebuildOddsTable(
        {patterns, installed, *findSport("soccer"), OddsFormat::American, '.', grid, stamp});
    if (store) {
        OddsHistory history{store, OddsHistory::Durability::Unsynced};
        const int fd = ::open((folder / "odds.xml").c_str(), O_RDONLY | O_CLOEXEC);
        history.record(fd, 100, OddsHistory::DefaultKeepDays);
        ::close(fd);
    }
    // ru_maxrss is the peak for the whole process up to now, so it covers the install, the rebuild
    // and the recording together; this is why each measurement needs a process of its own.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The peak of one `--peak` run in a process of its own, and its wall time in ms.
std::pair<long, double> peakOfChild(const fs::path& odds, const fs::path& folder,
                                    const std::string& store) {
    const auto start = Clock::now();
    // Runs this same executable again through /proc/<pid>/exe in --peak mode, with each path in
    // single quotes for the shell; an empty store leaves the last argument out, so the child does
    // not record. The wall time includes the shell and the child's start-up.
    std::string command = numbered("'/proc/", ::getpid()) + "/exe' --peak '" + odds.string() +
                          "' '" + folder.string() + "' " + (store.empty() ? "" : "'" + store + "'");
    long peak = 0;
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
        // A child that fails or prints no number gives a peak of 0.
        if (std::fscanf(pipe, "%ld", &peak) != 1)
            peak = 0;
        ::pclose(pipe);
    }
    return {peak, std::chrono::duration<double, std::milli>(Clock::now() - start).count()};
}

// A store of `updates` Updates over `days` days, `perUpdate` price changes at each, on
// `matchCount` soccer matches that all stay in the feed; returns the feed of its latest state.
std::string buildLongStore(const fs::path& store, int updates, int perUpdate, int matchCount,
                           std::int64_t start, std::int64_t interval) {
    {
        // One empty recording goes in first, through OddsHistory, before the raw inserts below;
        // the block closes that history before the raw connection opens. The loop's Update ids
        // then start at 2.
        OddsHistory history{store, OddsHistory::Durability::Unsynced};
        history.record(FeedRecord{"stamp", start, {}});
    }
    // Every match starts at +100 on odds1, the same value the insert writes into its row.
    std::vector<int> odds1(static_cast<std::size_t>(matchCount), 100);
    Database database{store.string(), DatabaseAccess::ReadWrite, 2000};
    // Synchronous writes are off and one transaction, committed at the end, wraps every insert.
    database.execute("PRAGMA synchronous = OFF; BEGIN");
    Statement addMatch = database.prepare(
        "INSERT INTO matches (id, sport, date, team1, team2, occurrence, present, odds1, draw, "
        "odds2) VALUES (?, 'soccer', '2026-12-13 15:00', ?, ?, 0, 1, '+100', '+220', '-110')");
    for (int m = 1; m <= matchCount; ++m)
        addMatch.bind(1, std::int64_t{m})
            .bind(2, numbered("Home ", m))
            .bind(3, numbered("Away ", m))
            .run();
    Statement addUpdate =
        database.prepare("INSERT INTO updates (id, recorded_at, stamp) VALUES (?, ?, 'stamp')");
    Statement addChange = database.prepare(
        "INSERT INTO changes (match_id, update_id, odds1, draw, odds2) VALUES (?, ?, ?, '+220', "
        "'-110')");
    int next = 0;
    for (int u = 2; u <= updates + 1; ++u) {
        // Update u is stamped start + (u - 1) × interval, so Update 2 lies one interval after the
        // first recording.
        addUpdate.bind(1, std::int64_t{u}).bind(2, start + (u - 1) * interval).run();
        // Changes go round the matches in turn: with 25 an Update over 2,000 matches, Update 2
        // changes matches 1 to 25, Update 3 changes 26 to 50, and the cycle starts over after 80
        // Updates.
        for (int c = 0; c < perUpdate; ++c, next = (next + 1) % matchCount) {
            int& price = odds1[static_cast<std::size_t>(next)];
            // Prices go from +100 to +199 and then back to +100, so each change differs from that
            // match's previous price.
            price = price == 199 ? 100 : price + 1;
            addChange.bind(1, std::int64_t{next + 1})
                .bind(2, std::int64_t{u})
                .bind(3, numbered("+", price))
                .run();
        }
    }
    // Each match's row then gets its last price, and the returned feed lists those same prices, so
    // the feed matches the store's latest state.
    Statement setOdds = database.prepare("UPDATE matches SET odds1 = ? WHERE id = ?");
    std::string competition =
        "<Competition id=\"SOC\" sprtyp=\"FB\" compno=\"1\" name=\"League\">\r\n";
    for (int m = 1; m <= matchCount; ++m) {
        const std::string price = numbered("+", odds1[static_cast<std::size_t>(m - 1)]);
        setOdds.bind(1, price).bind(2, std::int64_t{m}).run();
        competition += "  <Match id=\"1\">\r\n      <Name>" + numbered("Home ", m) + " v " +
                       numbered("Away ", m) +
                       "</Name>\r\n      <Date>2026-12-13 15:00</Date>\r\n    <Bet "
                       "type=\"SM\">\r\n      <line name=\"odds1\">" +
                       price +
                       "</line>\r\n      <line name=\"oddsdraw\">+220</line>\r\n      <line "
                       "name=\"odds2\">-110</line>\r\n    </Bet>\r\n  </Match>\r\n";
    }
    database.execute("COMMIT");
    return "<?xml version=\"1.0\"?>\r\n<!--stamp-->\r\n" + competition + "</Competition>\r\n";
}

// Prints the figure, its reference and their ratio next to a limit; the limit is only printed, not
// checked.
void line(const char* what, double figure, double reference, double limit) {
    std::printf("%-64s %10.2f / %10.2f = %5.2f (limit %g)\n", what, figure, reference,
                figure / reference, limit);
}

} // namespace

int main(int argc, char** argv) {
    // The mode peakOfChild starts in a child process. It prints the peak on a line of its own so
    // that the parent can read it with fscanf.
    if (argc >= 4 && std::string_view{argv[1]} == "--peak") {
        std::printf("%ld\n", updatePeak(argv[2], argv[3], argc > 4 ? argv[4] : nullptr));
        return 0;
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: brenlow-bench-history FOLDER [ROUNDS]\n");
        return 2;
    }
    const fs::path folder = argv[1];
    // ROUNDS defaults to 5 and is held to at least 1, as medianMs needs.
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const fs::path store = folder / "history.sqlite";
    const fs::path feed = folder / "feed.xml";
    const fs::path drifted = folder / "drifted.xml";
    // Removes the store together with its journal, WAL and shared-memory side files, so that the
    // next recording starts from no store.
    const auto clearStore = [&] {
        for (const char* suffix : {"", "-journal", "-wal", "-shm"})
            fs::remove(store.string() + suffix);
    };

    // A fixed seed gives the same book on every run; a single step drifts it, so feed.xml and
    // drifted.xml are two consecutive states of one book.
    DriftingFeed book{FeedOptions{.targetBytes = 300'000, .seed = 1}, DriftOptions{.seed = 1}};
    write(feed, book.text("12-12-2026 10:00:00 GMT"));
    book.step();
    write(drifted, book.text("12-12-2026 10:05:00 GMT"));
    std::printf("feed: %ju bytes, %zu matches\n", static_cast<std::uintmax_t>(fs::file_size(feed)),
                readFeedRecord(feed, 0).matches.size());

    // Each recording opens its own OddsHistory and file descriptor and closes both, as one Update
    // would.
    const auto record = [&](const fs::path& odds, OddsHistory::Durability durability) {
        OddsHistory history{store, durability};
        const int fd = ::open(odds.c_str(), O_RDONLY | O_CLOEXEC);
        history.record(fd, 100, OddsHistory::DefaultKeepDays);
        ::close(fd);
    };
    const fs::path installed = folder / "installed";
    fs::create_directories(installed);
    const double install = medianMs(
        rounds, [] {}, [&] { installAt(feed, installed); });
    // The second reference rebuilds every sport's table from the same 300 kB feed within one timed
    // run.
    const double rebuilds = medianMs(
        rounds, [] {},
        [&] {
            PatternEngine patterns;
            TextFile odds;
            odds.setPath(feed);
            for (const Sport& sport : sports()) {
                StringGrid grid{6, 2, 1};
                StampCaption stamp;
                rebuildOddsTable({patterns, odds, sport, OddsFormat::American, '.', grid, stamp});
            }
        });
    for (const auto durability :
         {OddsHistory::Durability::Synced, OddsHistory::Durability::Unsynced}) {
        const bool synced = durability == OddsHistory::Durability::Synced;
        // first times a recording into an empty store; next prepares a store that already holds
        // the original feed and times only the drifted recording on top of it.
        const double first = medianMs(rounds, clearStore, [&] { record(feed, durability); });
        const double next = medianMs(
            rounds,
            [&] {
                clearStore();
                record(feed, durability);
            },
            [&] { record(drifted, durability); });
        // Synced recordings are held against the install, unsynced ones against the rebuilds.
        if (synced) {
            line("record 300 kB, first time, against installFeed (ms)", first, install, 1);
            line("record 300 kB, drifted, against installFeed (ms)", next, install, 1);
        } else {
            line("record 300 kB unsynced, first time, against six rebuilds (ms)", first, rebuilds,
                 1.5);
            line("record 300 kB unsynced, drifted, against six rebuilds (ms)", next, rebuilds, 1.5);
        }
    }

    // An Update's work on 64 MiB, each in a process of its own, with and without the history.
    {
        const fs::path big = folder / "big.xml";
        {
            std::ofstream out{big, std::ios::binary | std::ios::trunc};
            writeFeed(out, FeedOptions{.targetBytes = 64 << 20, .seed = 1});
        }
        const fs::path target = folder / "big-installed";
        fs::create_directories(target);
        const std::string bigStore = (folder / "big.sqlite").string();
        const auto clearBigStore = [&] {
            for (const char* suffix : {"", "-journal", "-wal", "-shm"})
                fs::remove(bigStore + suffix);
        };
        // Both runs use a fresh child, because ru_maxrss only grows within a process. The big
        // store is removed after the run with history, so the next run starts without it.
        const auto [without, withoutMs] = peakOfChild(big, target, "");
        clearBigStore();
        const auto [with, withMs] = peakOfChild(big, target, bigStore);
        clearBigStore();
        const double feedKiB = static_cast<double>(fs::file_size(big)) / 1024;
        std::printf("%-64s %10ld / %10ld KiB = %5.2f\n",
                    "peak RSS of an Update's work on 64 MiB, with history / without", with, without,
                    static_cast<double>(with) / static_cast<double>(without));
        // The extra memory of recording is set against the feed's size; a ratio of 1.25 would mean
        // the history added a quarter more memory than the feed's own size.
        line("the same, KiB above without, against the feed's size (KiB)",
             static_cast<double>(with - without), feedKiB, 1.25);
        std::printf("%-64s %10.0f / %10.0f ms (one run each, context)\n",
                    "the same, wall time with history / without", withMs, withoutMs);
        fs::remove(big);
        fs::remove_all(target);
    }

    // Pruning on day 91 of a store of 26,000 Updates and 650,000 changes, against the same
    // Update when no pruning is due.
    {
        constexpr std::int64_t Day = 24 * 60 * 60;
        constexpr int Updates = 26'000;
        constexpr std::int64_t Start = 1'000'000;
        // 91 days is 7,862,400 s, and integer division by 26,000 gives 302 s, so the last Update
        // lands at 7,852,000 s, just under 91 days after Start.
        constexpr std::int64_t Interval = 91 * Day / Updates;
        const fs::path longStore = folder / "long.sqlite";
        const fs::path copy = folder / "long-copy.sqlite";
        // The long store's feed overwrites feed.xml; the 300 kB feed is no longer needed by this
        // point.
        write(feed, buildLongStore(longStore, Updates, 25, 2'000, Start, Interval));
        const auto recordOnCopy = [&](int keepDays) {
            OddsHistory history{copy, OddsHistory::Durability::Synced};
            const int fd = ::open(feed.c_str(), O_RDONLY | O_CLOEXEC);
            // The timed recording comes one interval after the store's last Update, at Start +
            // 26,001 × 302.
            history.record(fd, Start + (Updates + 1) * Interval, keepDays);
            ::close(fd);
        };
        // Each round starts from an untouched copy of the long store, so a pruning in one round
        // cannot carry into the next.
        const auto freshCopy = [&] {
            for (const char* suffix : {"", "-journal", "-wal", "-shm"})
                fs::remove(copy.string() + suffix);
            fs::copy_file(longStore, copy);
        };
        // As every day from day 91 on: the Update before this one pruned up to its own cut-off.
        const auto prunedBefore = [&] {
            freshCopy();
            Database database{copy.string(), DatabaseAccess::ReadWrite, 2000};
            database.execute("DELETE FROM pruning");
            // The stored cut-off is the last Update's time less 90 days, so the timed recording's
            // own 90-day cut-off lies just one interval past it.
            database.prepare("INSERT INTO pruning (cut_off) VALUES (?)")
                .bind(1, Start + Updates * Interval - 90 * Day)
                .run();
        };
        // With keepDays 1000 nothing is old enough to prune, which gives the no-pruning reference;
        // the third timing starts from a plain copy, without the previous cut-off.
        const double pruned = medianMs(rounds, prunedBefore, [&] { recordOnCopy(90); });
        const double unpruned = medianMs(rounds, freshCopy, [&] { recordOnCopy(1000); });
        const double firstPruning = medianMs(rounds, freshCopy, [&] { recordOnCopy(90); });
        line("record on day 91 of 26,000 Updates, pruning / none due (ms)", pruned, unpruned, 1.5);
        std::printf("%-64s %10.2f ms (once, context)\n",
                    "the first pruning of those 91 days, a day's changes at once", firstPruning);
        // Removes both long stores with their side files before the next section.
        for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
            fs::remove(copy.string() + suffix);
            fs::remove(longStore.string() + suffix);
        }
    }

    // 10,000 drifted Updates, 5 % of the prices moving each time.
    clearStore();
    {
        OddsHistory history{store, OddsHistory::Durability::Unsynced};
        DriftingFeed sequence{FeedOptions{.targetBytes = 300'000, .seed = 2},
                              DriftOptions{.seed = 2, .movePercent = 5}};
        // Each Update is timed 300 s after the one before, starting at 1,000,000; the first
        // records the generated feed as it is, and each later one records it after a step that
        // moves 5 % of the prices.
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
    // The size is read after the checkpoint, so the single file holds the whole store.
    const std::uintmax_t bytes = fs::file_size(store);
    std::uintmax_t changes = 0;
    std::uintmax_t names = 0;
    {
        // sqlite3 prints the two counts separated by '|'. The total length of the names is later
        // taken from the file size, so the figure per change leaves out the stored sport, date and
        // team text.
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
    // If the count never arrived, changes stays 0 and nothing is printed, which also keeps the
    // division off zero.
    if (changes > 0)
        std::printf("%-64s %10ju B for %ju changes: %.1f B a change beyond the names (limit 64)\n",
                    "store after 10,000 drifted Updates", bytes, changes,
                    static_cast<double>(bytes - names) / static_cast<double>(changes));

    // A table of 15,000 rows, each with a previous price.
    clearStore();
    {
        OddsHistory history{store};
        // Three Updates of the same 15,000 matches, with odds1 = 100 + update + i % 7. Match 3,
        // for example, goes +103, +104, +105, so every row has a previous price that differs from
        // its current one.
        for (int update = 0; update < 3; ++update) {
            FeedRecord record{"stamp", 100 + update, {}};
            for (int i = 0; i < 15'000; ++i)
                record.matches.push_back(
                    {{"soccer", "2026-12-13 15:00", numbered("Home ", i), numbered("Away ", i)},
                     {numbered("+", 100 + update + i % 7), "+220", "-110"}});
            history.record(record);
        }
        // The store does not change between rounds, so prepare does nothing and each round reads
        // the same previous odds.
        const double previous = medianMs(
            rounds, [] {}, [&] { history.oddsMovement("soccer"); });
        std::printf("%-64s %10.2f ms (limit 10)\n", "previous odds of a 15,000-row table",
                    previous);
    }

    // One match with 10,000 changes.
    clearStore();
    {
        OddsHistory history{store, OddsHistory::Durability::Unsynced};
        // One tennis match is recorded 10,000 times, with odds1 rising from +100 to +10,099, so
        // each Update adds a change; its draw price is empty.
        for (int update = 0; update < 10'000; ++update)
            history.record({"stamp",
                            100 + update,
                            {{{"tennis", "2026-12-13 15:00", "Ace", "Deuce"},
                              {numbered("+", 100 + update), "", "-110"}}}});
        const MatchKey match{"tennis", "2026-12-13 15:00", "Ace", "Deuce"};
        const double changes10k = medianMs(
            rounds, [] {}, [&] { history.changesOf(match); });
        std::printf("%-64s %10.2f ms (limit 20)\n", "one match's 10,000 changes", changes10k);
    }
    // The last store is removed, so FOLDER keeps no history.sqlite.
    clearStore();
    return 0;
}
