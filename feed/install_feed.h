#pragma once

#include "platform/text_file.h"

// Copies an accepted feed, open for reading, line by line over odds.xml. The copy is complete
// and on disk before it replaces odds.xml in one step, so a failure leaves odds.xml as it was.
void installFeed(TextFile& temp, TextFile& oddsFile);
