#include "history/feed_matches.h"

#include "odds/odds_table.h"
#include "odds/sports.h"
#include "odds/stamp_caption.h"
#include "odds/string_grid.h"
#include "platform/pattern_engine.h"
#include "platform/text_file.h"

namespace {

// The table's columns: date, team 1, odds 1, draw, odds 2, team 2.
enum Column { Date, Team1, Odds1, Draw, Odds2, Team2, ColumnCount };

} // namespace

FeedRecord readFeedRecord(const std::string& oddsPath, std::int64_t recordedAt) {
    PatternEngine patterns;
    TextFile oddsFile;
    oddsFile.setPath(oddsPath);
    FeedRecord record;
    record.recordedAt = recordedAt;
    for (const Sport& sport : sports()) {
        StringGrid grid{ColumnCount, 2, 1};
        StampCaption stamp;
        rebuildOddsTable({patterns, oddsFile, sport, OddsFormat::American, '.', grid, stamp});
        record.stamp = stamp.text();
        // Row 0 is the title row; a sport without matches has no other.
        for (int row = 1; row < grid.rowCount(); ++row) {
            const auto cell = [&](Column column) { return std::string{grid.cell(column, row)}; };
            record.matches.push_back(
                {{std::string{sport.word}, cell(Date), cell(Team1), cell(Team2)},
                 {cell(Odds1), cell(Draw), cell(Odds2)}});
        }
    }
    oddsFile.close();
    return record;
}
