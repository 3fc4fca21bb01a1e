#pragma once

#include <string>
#include <vector>

namespace test_feeds {

// A match as the feed lists it; an empty date leaves out its Date line.
struct Listed {
    std::string team1;
    std::string team2;
    std::string odds1;
    std::string draw;
    std::string odds2;
    std::string date = "2026-12-13 15:00";
};

inline std::string match(const Listed& listed) {
    std::string text =
        "  <Match id=\"1\">\n      <Name>" + listed.team1 + " v " + listed.team2 + "</Name>\n";
    if (!listed.date.empty())
        text += "      <Date>" + listed.date + "</Date>\n";
    return text + "    <Bet type=\"SM\">\n      <line name=\"odds1\">" + listed.odds1 +
           "</line>\n      <line name=\"oddsdraw\">" + listed.draw +
           "</line>\n      <line name=\"odds2\">" + listed.odds2 +
           "</line>\n    </Bet>\n  </Match>\n";
}

// A competition of the feed: `id` and `code` as the sport's table names them.
inline std::string competition(const std::string& id, const std::string& code,
                               const std::vector<Listed>& matches) {
    std::string text =
        "<Competition id=\"" + id + "\" sprtyp=\"" + code + "\" compno=\"7\" name=\"League\">\n";
    for (const Listed& listed : matches)
        text += match(listed);
    return text + "</Competition>\n";
}

// The whole feed; its stamp reads "12-12-2026\r\n<time> GMT" in the caption.
inline std::string feed(const std::string& time, const std::string& competitions) {
    return "<?xml version=\"1.0\"?>\n<!--12-12-2026 " + time + " GMT-->\n" + competitions;
}

} // namespace test_feeds
