/*
 * Holds the fixed names that the generated feed draws its leagues, teams and players from, one row
 * per sport. catalogue() pairs each offered row with the competition id and sport code that
 * findSport gives for its word. It checks that the program's own sport table has no sport left
 * without a row, then adds the hockey row last. feedSports() builds that list once and hands out a
 * view of it, and awkwardOdds() hands out a fixed list of odds for the writer to mix in.
 */
#include "feed_catalogue.h"

#include "odds/sports.h"

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

namespace feedgen {
namespace {

using Names = std::string_view;

constexpr std::array<Names, 3> soccerLeagues{"Premier League", "La Liga", "Serie A"};
// Names go into the XML as they stand, so an ampersand is kept here already escaped.
constexpr std::array<Names, 12> soccerTeams{
    "Arsenal",     "Chelsea",   "Brighton &amp; Hove Albion",
    "Everton",     "Liverpool", "Aston Villa",
    "Real Madrid", "Sevilla",   "Valencia",
    "Juventus",    "AC Milan",  "Atalanta"};

constexpr std::array<Names, 1> footballLeagues{"CFL Regular Season"};
constexpr std::array<Names, 6> footballTeams{"Toronto Argonauts", "Calgary Stampeders",
                                             "BC Lions",          "Ottawa Redblacks",
                                             "Edmonton Elks",     "Montreal Alouettes"};

constexpr std::array<Names, 1> basketballLeagues{"WNBA"};
constexpr std::array<Names, 6> basketballTeams{"Las Vegas Aces",  "New York Liberty",
                                               "Seattle Storm",   "Chicago Sky",
                                               "Phoenix Mercury", "Minnesota Lynx"};

constexpr std::array<Names, 1> baseballLeagues{"MLB"};
constexpr std::array<Names, 6> baseballTeams{"Boston Red Sox",    "New York Yankees",
                                             "Chicago Cubs",      "Los Angeles Dodgers",
                                             "Toronto Blue Jays", "Houston Astros"};

constexpr std::array<Names, 2> tennisLeagues{"ATP Masters", "WTA Premier"};
constexpr std::array<Names, 6> tennisPlayers{"R. Nadal",  "N. Djokovic", "S. Williams",
                                             "A. Murray", "I. Swiatek",  "C. Alcaraz"};

constexpr std::array<Names, 1> golfLeagues{"Head to Head"};
constexpr std::array<Names, 6> golfers{"T. Woods",     "R. McIlroy", "J. Rahm",
                                       "S. Scheffler", "J. Spieth",  "C. Morikawa"};

constexpr std::array<Names, 1> hockeyLeagues{"NHL"};
constexpr std::array<Names, 6> hockeyTeams{"Toronto Maple Leafs", "Montreal Canadiens",
                                           "Boston Bruins",       "Detroit Red Wings",
                                           "Vancouver Canucks",   "Edmonton Oilers"};

// The matches of each sport the program offers, by its command-line word, Soccer first.
struct OfferedSport {
    // Must be a word findSport knows, or catalogue() throws logic_error.
    std::string_view word;
    // True adds an oddsdraw line to each match's SM bet.
    bool hasDraw;
    std::span<const Names> leagues;
    // Needs at least two teams, as a match's away side is drawn from the teams other than home.
    std::span<const Names> teams;
};

// The writer goes round the catalogue in this order, so Soccer is the first competition of every
// round.
constexpr OfferedSport offeredSports[] = {
    {"soccer", true, soccerLeagues, soccerTeams},
    {"football", false, footballLeagues, footballTeams},
    {"basketball", false, basketballLeagues, basketballTeams},
    {"baseball", false, baseballLeagues, baseballTeams},
    {"tennis", false, tennisLeagues, tennisPlayers},
    {"golf", true, golfLeagues, golfers},
};

// A competition in the feed that no button selects.
constexpr FeedSport hockey{"NHL", "HK", true, hockeyLeagues, hockeyTeams};

// The codes come from the program's own table of sports, so the feeds follow it.
std::vector<FeedSport> catalogue() {
    std::vector<FeedSport> all;
    for (const OfferedSport& offered : offeredSports) {
        const Sport* sport = findSport(offered.word);
        if (!sport)
            throw std::logic_error("no sport " + std::string(offered.word));
        all.push_back({sport->competitionId, sport->sportCode, offered.hasDraw, offered.leagues,
                       offered.teams});
    }
    // Every sport the program offers has a row above, so every button finds matches.
    if (all.size() != ::sports().size())
        throw std::logic_error("a sport without teams in the feed generator");
    // Added after the count check, so only offered rows are counted; its id and code are literal
    // rather than looked up.
    all.push_back(hockey);
    return all;
}

// -16 gives 7.25 and -80 gives 2.25, both ties; -8 gives 13.5; -1 gives the exponent form.
constexpr std::array<int, 14> awkward{-8,   -16,   -80, -2000, -105, 105, -1,
                                      -110, -1000, -11, -12,   5,    0,   -5};

} // namespace

std::span<const FeedSport> feedSports() {
    // Built on the first call, and a logic_error from catalogue() reaches that caller. The spans
    // in each row point at the arrays above, which last for the whole run.
    static const std::vector<FeedSport> all = catalogue();
    return all;
}

std::span<const int> awkwardOdds() {
    return awkward;
}

} // namespace feedgen
