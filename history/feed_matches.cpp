#include "history/feed_matches.h"

#include "odds/odds_table.h"
#include "odds/stamp_caption.h"
#include "platform/errors.h"
#include "platform/pattern_engine.h"
#include "platform/sys_io.h"
#include "platform/text_file.h"

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <system_error>

namespace {

// A descriptor of the same open file for the reader to take over, rewound: the caller's may
// stand anywhere.
int rewoundDuplicate(int fd) {
    const int duplicate = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (duplicate < 0)
        throw std::system_error{errno, std::generic_category(), "odds.xml"};
    if (sys_io::seek(duplicate, 0) < 0) {
        const int error = errno;
        sys_io::close(duplicate);
        throw std::system_error{error, std::generic_category(), "odds.xml"};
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

} // namespace

void readFeedMatches(int oddsFd, const std::function<void(std::string_view stamp)>& takeStamp,
                     const std::function<void(const FeedMatchView&)>& takeMatch) {
    TextFile oddsFile;
    oddsFile.openForReading(rewoundDuplicate(oddsFd));
    readMatches(oddsFile, takeStamp, takeMatch);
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
