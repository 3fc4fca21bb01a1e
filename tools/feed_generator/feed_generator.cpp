/*
 * Writes a random odds feed as XML in CR LF lines: a header, the stamp as a comment, then rounds
 * of competitions until the byte target is passed. Each round has one competition per catalogue
 * sport, in the catalogue's order. Each competition holds matches with a name, a date, an SM bet
 * and OU and HC bets. FeedWriter keeps the one random engine, seeded from the options, and counts
 * bytes and matches as it writes, so the order of its draws fixes the whole feed.
 */
#include "feed_generator.h"

#include "feed_catalogue.h"

#include <random>
#include <sstream>
#include <string_view>

namespace {

using feedgen::FeedSport;

// Writes CR LF lines and counts the bytes. Draws numbers as `engine() % n`, not through the
// standard distributions, whose results differ between libraries, so a seed means one feed.
class FeedWriter {
public:
    FeedWriter(std::ostream& out, std::uint32_t seed) : m_out{out}, m_random{seed} {}

    void line(std::string_view text) {
        m_out << text << "\r\n";
        // Two more for the CR LF, so bytes matches what reaches the stream.
        m_summary.bytes += text.size() + 2;
    }

    std::uint32_t pick(std::uint32_t count) { return m_random() % count; }

    template <typename T> const T& pickFrom(std::span<const T> items) {
        return items[pick(static_cast<std::uint32_t>(items.size()))];
    }

    void competition(const FeedSport& sport, std::uint32_t matches) {
        m_line.str({});
        m_line << "  <Competition id=\"" << sport.id << "\" sprtyp=\"" << sport.sportCode
               << "\" compno=\"" << 1000 + pick(9000) << "\" name=\"" << pickFrom(sport.leagues)
               << "\">";
        line(m_line.str());
        for (std::uint32_t i = 0; i < matches; ++i)
            match(sport);
        line("  </Competition>");
        m_summary.matches += matches;
        // Only a competition whose id is "SOC" counts towards soccerMatches.
        if (sport.id == "SOC")
            m_summary.soccerMatches += matches;
    }

    const FeedSummary& summary() const { return m_summary; }

private:
    void match(const FeedSport& sport) {
        ++m_matchId;
        line("    <Match id=\"" + std::to_string(m_matchId) + "\">");
        const std::uint32_t home = pick(static_cast<std::uint32_t>(sport.teams.size()));
        // Offsets of 1 to size−1 from home, wrapped, never land on home. With six teams and home
        // 5, pick gives 0 to 4, so the sum is 6 to 10, which wraps to 0 to 4.
        const std::uint32_t away =
            (home + 1 + pick(static_cast<std::uint32_t>(sport.teams.size()) - 1)) %
            static_cast<std::uint32_t>(sport.teams.size());
        m_line.str({});
        m_line << "      <Name>" << sport.teams[home] << " v " << sport.teams[away] << "</Name>";
        line(m_line.str());
        m_line.str({});
        const std::uint32_t minutes = pick(4) * 15;
        // Months run 1 to 12 and days 1 to 28, so every month has them; hours run 10 to 21 and
        // minutes are 00, 15, 30 or 45.
        m_line << "      <Date>" << 1 + pick(12) << '/' << 1 + pick(28) << "/2026 " << 10 + pick(12)
               << (minutes < 10 ? ":0" : ":") << minutes << "</Date>";
        line(m_line.str());
        line("      <Bet type=\"SM\">");
        line("        <line name=\"odds1\">" + american() + "</line>");
        if (sport.hasDraw)
            line("        <line name=\"oddsdraw\">" + american() + "</line>");
        line("        <line name=\"odds2\">" + american() + "</line>");
        line("      </Bet>");
        otherBets();
        line("    </Match>");
    }

    // Totals and handicaps: odds lines the table does not show.
    void otherBets() {
        // Totals run from 2.5 to 41.5.
        const std::string points = std::to_string(2 + pick(40)) + ".5";
        line("      <Bet type=\"OU\">");
        line("        <line name=\"over\" points=\"" + points + "\">" + american() + "</line>");
        line("        <line name=\"under\" points=\"" + points + "\">" + american() + "</line>");
        line("      </Bet>");
        // Runs from 0.5 to 9.5; the home side gives it and the away side gets it.
        const std::string spread = std::to_string(pick(10)) + ".5";
        line("      <Bet type=\"HC\">");
        line("        <line name=\"home\" handicap=\"-" + spread + "\">" + american() + "</line>");
        line("        <line name=\"away\" handicap=\"+" + spread + "\">" + american() + "</line>");
        line("      </Bet>");
    }

    // Mostly everyday prices of either sign, now and then one whose decimal form is awkward.
    std::string american() {
        int value = 0;
        // One price in five comes from the awkward table. The rest run 100 to 999 of either sign:
        // pick(900) of 50 with the minus gives -150.
        if (pick(5) == 0)
            value = pickFrom(feedgen::awkwardOdds());
        else
            value = static_cast<int>(100 + pick(900)) * (pick(2) == 0 ? -1 : 1);
        // Zero takes a plus too, so the table's 0 is written +0.
        std::string text{value >= 0 ? "+" : ""};
        text += std::to_string(value);
        return text;
    }

    std::ostream& m_out;
    std::mt19937 m_random;
    FeedSummary m_summary{};
    std::ostringstream m_line;
    // Raised before use, so match ids start at 100001.
    std::uint64_t m_matchId = 100000;
};

} // namespace

FeedSummary writeFeed(std::ostream& out, const FeedOptions& options) {
    FeedWriter writer{out, options.seed};
    writer.line("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>");
    writer.line("<!--" + options.stamp + "-->");
    writer.line("<OddsFeed>");
    const auto sports = feedgen::feedSports();
    // Every competition of one round holds the same number of matches, so each sport of the
    // catalogue, Soccer included, has an equal share of them.
    std::uint32_t perCompetition = 0;
    // A round's share is drawn at its first sport. The stop check runs only from the second round
    // on, before each competition, so a feed can stop mid-round. With target 0 and seven rows,
    // indices 0 to 6 are written, then index 7 draws a share and stops.
    for (size_t index = 0;; ++index) {
        const size_t position = index % sports.size();
        if (position == 0)
            perCompetition = 4 + writer.pick(7);
        if (index >= sports.size() && writer.summary().bytes >= options.targetBytes)
            break;
        writer.competition(sports[position], perCompetition);
    }
    writer.line("</OddsFeed>");
    return writer.summary();
}

std::string generateFeed(const FeedOptions& options) {
    std::ostringstream out;
    writeFeed(out, options);
    // Moves the buffer out of the stream rather than copying it.
    return std::move(out).str();
}
