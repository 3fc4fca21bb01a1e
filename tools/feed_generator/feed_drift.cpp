#include "feed_drift.h"

#include <sstream>
#include <string_view>

namespace {

// The table's three odds lines; the other bets' lines do not move, as nobody sees them.
bool isShownPrice(std::string_view line) {
    return line.find("<line name=\"odds1\">") != std::string_view::npos ||
           line.find("<line name=\"oddsdraw\">") != std::string_view::npos ||
           line.find("<line name=\"odds2\">") != std::string_view::npos;
}

std::string_view priceText(std::string_view line) {
    const std::size_t start = line.find('>') + 1;
    return line.substr(start, line.find('<', start) - start);
}

std::string withPrice(std::string_view line, int value) {
    const std::size_t start = line.find('>') + 1;
    const std::size_t end = line.find('<', start);
    return std::string{line.substr(0, start)} + (value > 0 ? "+" : "") + std::to_string(value) +
           std::string{line.substr(end)};
}

} // namespace

DriftingFeed::DriftingFeed(const FeedOptions& base, const DriftOptions& drift)
    : m_drift{drift}, m_random{drift.seed} {
    std::istringstream feed{generateFeed(base)};
    for (std::string line; std::getline(feed, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::size_t index = m_lines.size();
        if (line.find("<Match id=") != std::string::npos)
            m_matches.push_back({index, index, true});
        else if (line.find("</Match>") != std::string::npos)
            m_matches.back().endLine = index + 1;
        else if (isShownPrice(line))
            m_prices.push_back({index, std::stoi(std::string{priceText(line)})});
        m_lines.push_back(std::move(line));
    }
    // A few matches wait for their start.
    for (Match& match : m_matches)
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
            m_lines[price.line] = withPrice(m_lines[price.line], price.value);
        }
    for (Match& match : m_matches)
        if (pick(1000) < m_drift.turnoverPerMille)
            match.shown = !match.shown;
}

std::string DriftingFeed::text(const std::string& stamp) const {
    std::string feed;
    std::size_t next = 0;
    const auto copyLines = [&](std::size_t end) {
        for (; next < end; ++next) {
            feed += next == 1 ? "<!--" + stamp + "-->" : m_lines[next];
            feed += "\r\n";
        }
    };
    for (const Match& match : m_matches) {
        copyLines(match.firstLine);
        if (!match.shown)
            next = match.endLine;
        copyLines(match.endLine);
    }
    copyLines(m_lines.size());
    return feed;
}
