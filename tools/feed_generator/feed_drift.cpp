#include "feed_drift.h"

#include <string_view>

namespace {

// The table's three odds lines; the other bets' lines do not move, as nobody sees them.
bool isShownPrice(std::string_view line) {
    return line.find("<line name=\"odds1\">") != std::string_view::npos ||
           line.find("<line name=\"oddsdraw\">") != std::string_view::npos ||
           line.find("<line name=\"odds2\">") != std::string_view::npos;
}

// Appended rather than "+" + std::to_string(value), which GCC 12 takes for an overlapping copy
// under -O3 (-Wrestrict).
std::string signedPrice(int value) {
    std::string price = value > 0 ? "+" : "";
    price += std::to_string(value);
    return price;
}

} // namespace

DriftingFeed::DriftingFeed(const FeedOptions& base, const DriftOptions& drift)
    : m_feed{generateFeed(base)}, m_drift{drift}, m_random{drift.seed} {
    for (std::size_t index = 0; index < m_feed.lines.size(); ++index)
        if (isShownPrice(m_feed.lines[index]))
            m_prices.push_back({index, std::stoi(std::string{lineValue(m_feed.lines[index])})});
    // A few matches wait for their start.
    for (FeedLines::Match& match : m_feed.matches)
        match.shown = pick(10) != 0;
}

int DriftingFeed::moved(int value, int by) {
    // American odds skip the gap between -100 and +100: -105 shortens to +100 … and back.
    int next = value + by;
    if (value >= 100 && next < 100)
        next = -100 - (100 - next);
    else if (value <= -100 && next > -100)
        next = 100 + (next + 100);
    return next;
}

void DriftingFeed::step() {
    for (Price& price : m_prices)
        if (pick(100) < m_drift.movePercent) {
            const int by = static_cast<int>(5 + pick(4) * 5);
            price.value = moved(price.value, pick(2) == 0 ? by : -by);
            m_feed.lines[price.line] =
                withLineValue(m_feed.lines[price.line], signedPrice(price.value));
        }
    for (FeedLines::Match& match : m_feed.matches)
        if (pick(1000) < m_drift.turnoverPerMille)
            match.shown = !match.shown;
}

std::string DriftingFeed::text(const std::string& stamp) const {
    return m_feed.text(stamp);
}
