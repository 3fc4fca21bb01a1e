/*
 * Turns a match's recorded odds changes into chart steps, one per change in the same order. Each
 * step carries each price's shown text, its place on the price axis, and whether it differs from
 * the step before.
 */
#include "app/history_window/price_steps.h"

#include "history/odds_history.h"
#include "platform/errors.h"

namespace {

// A price stands on the axis by what it pays, decimal odds, in either format: a move's height is
// its change in payout, and -100 and +100 stand level.
std::optional<double> axisValue(const std::string& text) {
    // A text americanValue cannot read, or zero, which is no American price, has no place on the
    // axis.
    long long american = 0;
    try {
        american = americanValue(text);
    } catch (const ConvertError&) {
        return std::nullopt;
    }
    if (american == 0)
        return std::nullopt;
    // +150 gives 1 + 150/100 = 2.5, -200 gives 1 + 100/200 = 1.5, and both +100 and -100 give 2.
    return american > 0 ? 1 + static_cast<double>(american) / 100
                        : 1 + 100 / static_cast<double>(-american);
}

} // namespace

std::vector<PriceStep> priceSteps(const std::vector<OddsChange>& changes, OddsFormat format,
                                  char decimalSeparator) {
    std::vector<PriceStep> steps;
    steps.reserve(changes.size());
    for (const OddsChange& change : changes) {
        // A change without odds skips the loop: the step is out of the feed, with empty texts, no
        // values and no price marked changed.
        PriceStep step{change.time, change.odds.has_value(), {}, {}, {}};
        const PriceStep* before = steps.empty() ? nullptr : &steps.back();
        for (int price = 0; change.odds && price < PriceCount; ++price) {
            const std::string& text = (*change.odds)[price];
            step.value[price] = axisValue(text);
            // In Decimals a price with no axis value keeps an empty text.
            if (format == OddsFormat::American || step.value[price])
                step.shown[price] = formattedOdds(text, format, decimalSeparator);
            // Compared by shown text, so two unreadable prices in Decimals both show empty and
            // count as unchanged.
            step.changed[price] =
                !before || !before->inFeed || before->shown[price] != step.shown[price];
        }
        steps.push_back(std::move(step));
    }
    return steps;
}
