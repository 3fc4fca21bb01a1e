#include "odds/sports.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::array<Sport, 6> AllSports{{
    {"Football", "football", "CFL", "AF"},
    {"Soccer", "soccer", "SOC", "FB"},
    {"Basketball", "basketball", "WNBA", "BK"},
    {"Baseball", "baseball", "MLB", "BB"},
    {"Tennis", "tennis", "TN", "TN"},
    {"Golf", "golf", "GF", "GF"},
}};

} // namespace

std::span<const Sport> sports() {
    return AllSports;
}

const Sport& initialSport() {
    return AllSports[1];
}

const Sport* findSport(std::string_view word) {
    const auto found = std::ranges::find(AllSports, word, &Sport::word);
    return found == AllSports.end() ? nullptr : &*found;
}
