#pragma once

#include <span>
#include <string_view>

// A sport the user can pick: how its button reads and looks, the codes that name its
// competition in the feed, and the word brenlow-cli takes for its button.
struct Sport {
    std::string_view caption;       // the button's text
    std::string_view word;          // brenlow-cli's action; also names the glyph and the button
    std::string_view competitionId; // the competition's id in the feed
    std::string_view sportCode;     // its sprtyp in the feed, and the sport of the bet page
};

// Every sport in the order of its button, top to bottom.
std::span<const Sport> sports();

// The sport every start shows: Soccer.
const Sport& initialSport();

// The sport with this command-line word, or null.
const Sport* findSport(std::string_view word);
