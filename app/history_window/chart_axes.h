#pragma once

#include "odds/odds_cell.h"

#include <QString>
#include <cstdint>
#include <vector>

// The chart's two scales: where they start and end, and where their labelled ticks fall.

// The price axis over payouts (decimal odds), in either format, so that a move's height follows
// what it changes in payout and -100 and +100 stand level: [low, high] and its ticks' payouts.
// Decimal odds tick at round values, 1, 2 or 5 times a power of ten apart; American odds at
// round American prices, evens and beyond, never between -100 and +100.
struct PriceAxis {
    double low{};
    double high{};
    double step{};
    std::vector<double> ticks;
};

// An axis over the payouts from `low` to `high` with at most `maxTicks` ticks; one price alone
// gets a range around it.
PriceAxis priceAxis(double low, double high, int maxTicks, OddsFormat format);

// A tick's label: American odds signed as the feed writes them, decimal odds with the user's
// separator and as many decimals as the axis's step needs.
QString priceLabel(double value, const PriceAxis& axis, OddsFormat format, char decimalSeparator);

// A tick of the time axis at a round local time: its time of day, and under it the date where
// the day is not that of the tick before; one tick a day or more apart shows the date alone.
struct TimeTick {
    std::int64_t time{};
    QString label;
    QString date;
};

// The ticks from `from` to `to` (seconds since 1970), at most `maxTicks`, a round step apart;
// a single moment gets a tick of its own.
std::vector<TimeTick> timeTicks(std::int64_t from, std::int64_t to, int maxTicks);

// A moment in local time as the table and the readout write it.
QString localTime(std::int64_t time);
