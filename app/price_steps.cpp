#include "app/price_steps.h"

#include "history/odds_history.h"
#include "platform/errors.h"

#include <charconv>

namespace {

// The price's place on the axis is the number its cell shows, so that a point sits where the
// table's text says; decimal odds are read back from the text the table writes.
std::optional<double> axisValue(const std::string& text, OddsFormat format) {
    long long american = 0;
    try {
        american = americanValue(text);
    } catch (const ConvertError&) {
        return std::nullopt;
    }
    if (format == OddsFormat::American)
        return static_cast<double>(american);
    const std::string decimals = decimalOdds(american, '.');
    double value = 0;
    std::from_chars(decimals.data(), decimals.data() + decimals.size(), value);
    return value;
}

} // namespace

std::vector<PriceStep> priceSteps(const std::vector<OddsChange>& changes, OddsFormat format,
                                  char decimalSeparator) {
    std::vector<PriceStep> steps;
    steps.reserve(changes.size());
    for (const OddsChange& change : changes) {
        PriceStep step{change.time, change.odds.has_value(), {}, {}, {}};
        const PriceStep* before = steps.empty() ? nullptr : &steps.back();
        for (int price = 0; change.odds && price < PriceCount; ++price) {
            const std::string& text = (*change.odds)[price];
            step.value[price] = axisValue(text, format);
            if (format == OddsFormat::American || step.value[price])
                step.shown[price] = formattedOdds(text, format, decimalSeparator);
            step.changed[price] =
                !before || !before->inFeed || before->shown[price] != step.shown[price];
        }
        steps.push_back(std::move(step));
    }
    return steps;
}
