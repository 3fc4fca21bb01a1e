#include "history/feed_matches.h"

#include "odds/odds_table.h"
#include "odds/sports.h"
#include "odds/stamp_caption.h"
#include "odds/string_grid.h"
#include "platform/pattern_engine.h"
#include "platform/text_file.h"

FeedRecord readFeedRecord(const std::string& oddsPath, std::int64_t recordedAt) {
    PatternEngine patterns;
    TextFile oddsFile;
    oddsFile.setPath(oddsPath);
    FeedRecord record;
    record.recordedAt = recordedAt;
    for (const Sport& sport : sports()) {
        StringGrid grid{6, 2, 1};
        StampCaption stamp;
        rebuildOddsTable({patterns, oddsFile, sport, OddsFormat::American, '.', grid, stamp});
        record.stamp = stamp.text();
        // Row 0 is the title row; a sport without matches has no other.
        for (int row = 1; row < grid.rowCount(); ++row) {
            const auto cell = [&](OddsColumn column) {
                return std::string{grid.cell(column, row)};
            };
            record.matches.push_back(
                {{std::string{sport.word}, cell(DateColumn), cell(Team1Column), cell(Team2Column)},
                 {cell(Odds1Column), cell(DrawColumn), cell(Odds2Column)}});
        }
    }
    oddsFile.close();
    return record;
}
