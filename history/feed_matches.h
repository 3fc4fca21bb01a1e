#pragma once

#include "history/odds_history.h"

#include <cstdint>
#include <string>

// Every match of every sport in the odds file at `oddsPath`, as the table shows it in American
// odds (the feed's own form), with the feed's stamp; recorded at `recordedAt`. Throws the file
// error a rebuild would show.
FeedRecord readFeedRecord(const std::string& oddsPath, std::int64_t recordedAt);
