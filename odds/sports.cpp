#include "odds/sports.h"

#include <algorithm>
#include <iterator>

namespace {

// A row here is all a new sport needs in the engine; the window and the driver follow it.
constexpr Sport AllSports[] = {
    {"Football", "football", "CFL", "AF"},      {"Soccer", "soccer", "SOC", "FB"},
    {"Basketball", "basketball", "WNBA", "BK"}, {"Baseball", "baseball", "MLB", "BB"},
    {"Tennis", "tennis", "TN", "TN"},           {"Golf", "golf", "GF", "GF"},
};

} // namespace

std::span<const Sport> sports() {
    return AllSports;
}

const Sport& initialSport() {
    return *findSport("soccer");
}

const Sport* findSport(std::string_view word) {
    const auto found = std::ranges::find(AllSports, word, &Sport::word);
    return found == std::end(AllSports) ? nullptr : found;
}
