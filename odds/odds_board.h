#pragma once

#include "feed/download_file.h"
#include "feed/update.h"
#include "odds/odds_cell.h"
#include "odds/sports.h"
#include "odds/stamp_caption.h"
#include "platform/pattern_engine.h"
#include "odds/string_grid.h"
#include "platform/text_file.h"

#include <atomic>
#include <string>

// What the window shows and the state behind it: odds.xml, the selected sport and odds format,
// and the table and last-updated caption rebuilt from the file. Every change of selection and
// every Update ends with a rebuild from scratch; an error stops it where it stands and reaches
// the caller, with what was filled so far left in the table.
class OddsBoard {
public:
    // `feedDir` holds odds.xml and ends with a path separator. Nothing is read before the
    // first rebuild; the selection starts at Soccer in American odds.
    explicit OddsBoard(std::string feedDir);
    OddsBoard(const OddsBoard&) = delete;
    OddsBoard& operator=(const OddsBoard&) = delete;

    const Sport& sport() const { return m_sport; }
    OddsFormat oddsFormat() const { return m_format; }
    const StringGrid& grid() const { return m_grid; }
    std::string_view stampCaption() const { return m_stampCaption.text(); }
    const std::string& feedDir() const { return m_feedDir; }

    // The sport's texts must outlive the board, as those of sports() do.
    void selectSport(const Sport& sport);
    void setOddsFormat(OddsFormat format);
    // Takes effect at the next rebuild.
    void setDecimalSeparator(char separator) { m_decimalSeparator = separator; }
    void rebuild();

    // Fetches the feed into the folder, installs it when it is one, and rebuilds. When `stop`
    // turns true meanwhile, the Update ends early without a rebuild and returns false.
    bool update(const std::string& feedUrl, UpdateHost& host, const std::atomic<bool>& stop,
                const DownloadTimeouts& timeouts = {});

private:
    const std::string m_feedDir;
    TextFile m_oddsFile;
    PatternEngine m_patterns;
    Sport m_sport;
    OddsFormat m_format = OddsFormat::American;
    char m_decimalSeparator;
    StringGrid m_grid{6, 3, 1};
    StampCaption m_stampCaption;
};
