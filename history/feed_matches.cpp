#include "history/feed_matches.h"

#include "odds/odds_table.h"
#include "odds/stamp_caption.h"
#include "platform/errors.h"
#include "platform/pattern_engine.h"
#include "platform/sys_io.h"
#include "platform/text_file.h"

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// A descriptor of the same open file for the reader to take over, rewound: the caller's may
// stand anywhere. Throws the file error a rebuild would show.
int rewoundDuplicate(int fd) {
    const int duplicate = sys_io::duplicate(fd);
    if (duplicate < 0)
        file_error::throwFromErrno(errno);
    if (sys_io::seek(duplicate, 0) < 0) {
        const int error = errno;
        sys_io::close(duplicate);
        file_error::throwFromErrno(error);
    }
    return duplicate;
}

void readMatches(TextFile& oddsFile, const std::function<void(std::string_view stamp)>& takeStamp,
                 const std::function<void(const FeedMatchView&)>& takeMatch) {
    PatternEngine patterns;
    StampCaption stamp;
    bool stampTaken = false;
    scanEverySport(patterns, oddsFile, stamp,
                   [&](const Sport& sport, const StringGrid& grid, int first, int end) {
                       if (!stampTaken) {
                           takeStamp(stamp.text());
                           stampTaken = true;
                       }
                       for (int row = first; row < end; ++row)
                           takeMatch({sport.word,
                                      grid.cell(DateColumn, row),
                                      grid.cell(Team1Column, row),
                                      grid.cell(Team2Column, row),
                                      {grid.cell(Odds1Column, row), grid.cell(DrawColumn, row),
                                       grid.cell(Odds2Column, row)}});
                   });
    if (!stampTaken)
        takeStamp(stamp.text());
    oddsFile.close();
}

// The stamp, or a handful of one sport's matches, as the reading thread hands them over: each
// match's six cells (date, the teams, the three odds) in one text.
struct MatchBatch {
    std::optional<std::string> stamp;
    std::string_view sport; // the sports table's own word, which outlives every reading
    std::string cells;
    std::vector<std::size_t> ends; // each cell's end in `cells`
};

constexpr std::size_t CellsAMatch = 6;
constexpr std::size_t MatchesABatch = 64;

// Batches from the reading thread to the recording one, at most a few at a time: the reading
// waits while the recording catches up, and stops when the recording gives up.
class MatchBatches {
public:
    // False once the taker has stopped.
    bool put(MatchBatch&& batch) {
        std::unique_lock lock{m_mutex};
        m_changed.wait(lock, [&] { return m_stopped || m_batches.size() < MaxWaiting; });
        if (m_stopped)
            return false;
        m_batches.push_back(std::move(batch));
        m_changed.notify_all();
        return true;
    }
    void finish(std::exception_ptr error) {
        const std::lock_guard lock{m_mutex};
        m_finished = true;
        m_error = std::move(error);
        m_changed.notify_all();
    }
    // False after the last batch; throws what stopped the reading.
    bool take(MatchBatch& batch) {
        std::unique_lock lock{m_mutex};
        m_changed.wait(lock, [&] { return m_finished || !m_batches.empty(); });
        if (m_batches.empty()) {
            if (m_error)
                std::rethrow_exception(m_error);
            return false;
        }
        batch = std::move(m_batches.front());
        m_batches.pop_front();
        m_changed.notify_all();
        return true;
    }
    void stop() {
        const std::lock_guard lock{m_mutex};
        m_stopped = true;
        m_changed.notify_all();
    }

private:
    static constexpr std::size_t MaxWaiting = 16;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<MatchBatch> m_batches;
    bool m_finished{};
    bool m_stopped{};
    std::exception_ptr m_error;
};

struct ReadingStopped {};

void readInto(TextFile& oddsFile, MatchBatches& batches) {
    const auto put = [&](MatchBatch&& batch) {
        if (!batches.put(std::move(batch)))
            throw ReadingStopped{};
    };
    MatchBatch batch;
    readMatches(
        oddsFile,
        [&](std::string_view stamp) {
            put({std::string{stamp}, {}, {}, {}});
        },
        [&](const FeedMatchView& match) {
            if (batch.sport != match.sport || batch.ends.size() >= MatchesABatch * CellsAMatch) {
                if (!batch.ends.empty())
                    put(std::move(batch));
                batch = {std::nullopt, match.sport, {}, {}};
            }
            for (const std::string_view cell : {match.date, match.team1, match.team2, match.odds[0],
                                                match.odds[1], match.odds[2]}) {
                batch.cells += cell;
                batch.ends.push_back(batch.cells.size());
            }
        });
    if (!batch.ends.empty())
        put(std::move(batch));
}

} // namespace

void readFeedMatches(int oddsFd, const std::function<void(std::string_view stamp)>& takeStamp,
                     const std::function<void(const FeedMatchView&)>& takeMatch) {
    TextFile oddsFile;
    oddsFile.openForReading(rewoundDuplicate(oddsFd));
    // The feed is read on a thread of its own while its matches are compared with the store's.
    MatchBatches batches;
    std::jthread reader{[&] {
        try {
            readInto(oddsFile, batches);
            batches.finish(nullptr);
        } catch (const ReadingStopped&) {
            batches.finish(nullptr);
        } catch (...) {
            batches.finish(std::current_exception());
        }
    }};
    // Whatever ends the taking, the reader stops before its batches and file go.
    struct StopReader {
        MatchBatches& batches;
        std::jthread& reader;
        ~StopReader() {
            batches.stop();
            reader.join();
        }
    } stopReader{batches, reader};
    MatchBatch batch;
    while (batches.take(batch)) {
        if (batch.stamp) {
            takeStamp(*batch.stamp);
            continue;
        }
        const std::string_view cells{batch.cells};
        std::size_t start = 0;
        const auto next = [&](std::size_t index) {
            const std::string_view cell = cells.substr(start, batch.ends[index] - start);
            start = batch.ends[index];
            return cell;
        };
        for (std::size_t first = 0; first < batch.ends.size(); first += CellsAMatch) {
            const std::string_view date = next(first);
            const std::string_view team1 = next(first + 1);
            const std::string_view team2 = next(first + 2);
            takeMatch({batch.sport,
                       date,
                       team1,
                       team2,
                       {next(first + 3), next(first + 4), next(first + 5)}});
        }
    }
}

FeedRecord readFeedRecord(const std::string& oddsPath, std::int64_t recordedAt) {
    TextFile oddsFile;
    oddsFile.setPath(oddsPath);
    oddsFile.openForReading();
    FeedRecord record;
    record.recordedAt = recordedAt;
    std::map<MatchKey, int> seen;
    readMatches(
        oddsFile, [&](std::string_view stamp) { record.stamp = stamp; },
        [&](const FeedMatchView& match) {
            MatchKey key{std::string{match.sport}, std::string{match.date},
                         std::string{match.team1}, std::string{match.team2}};
            const int occurrence = seen[key]++;
            key.occurrence = occurrence;
            record.matches.push_back({std::move(key),
                                      {std::string{match.odds[0]}, std::string{match.odds[1]},
                                       std::string{match.odds[2]}}});
        });
    return record;
}
