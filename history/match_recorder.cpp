/*
 * Brings the store's matches table in line with one feed, inside a transaction the caller holds:
 * the constructor adds the Update row, compare() runs once for each feed match in feed order, then
 * recordDepartures() runs once after all of them. A match is keyed by sport, date, teams and
 * occurrence, where occurrence is its rank among this feed's matches with the same names. Every
 * insert or change of a match also adds a changes row under this Update. m_seen records which
 * match ids the feed has reached, so departures are the present rows it never marked.
 */
#include "history/match_recorder.h"

#include <algorithm>

namespace {

// The parameters and columns of the recorder's statements, by name.
namespace find {
enum Parameter { Sport = 1, Date, Team1, Team2 };
// Column indices are 0-based and follow the SELECT list in the constructor; Odds, Was and
// ChangedAt each start a run of three (3, 6, 9), one for each odds column.
enum Column { Id, Occurrence, Present, Odds, Was = Odds + 3, ChangedAt = Was + 3 };
} // namespace find
namespace add_match {
enum Parameter { Sport = 1, Date, Team1, Team2, Occurrence, Odds };
} // namespace add_match
namespace set_match {
// Parameter numbers are 1-based and follow the UPDATE's placeholders in order: Present 1, odds 2
// to 4, was 5 to 7, changed 8 to 10, id 11.
enum Parameter { Present = 1, Odds, Was = Odds + 3, ChangedAt = Was + 3, Id = ChangedAt + 3 };
} // namespace set_match
namespace add_change {
enum Parameter { MatchId = 1, UpdateId, Odds };
} // namespace add_change

std::optional<std::string> optionalText(const Statement& row, int column) {
    if (row.isNull(column))
        return std::nullopt;
    return std::string{row.text(column)};
}

} // namespace

MatchRecorder::MatchRecorder(Database& database, std::int64_t recordedAt, std::string_view stamp)
    : m_database{database}, m_recordedAt{recordedAt},
      m_find{database.prepare(
          "SELECT id, occurrence, present, odds1, draw, odds2, was1, was_draw, was2, changed1, "
          "changed_draw, changed2 FROM matches "
          "WHERE sport = :sport AND date = :date AND team1 = :team1 AND team2 = :team2")},
      m_addMatch{database.prepare(
          "INSERT INTO matches (sport, date, team1, team2, occurrence, present, odds1, draw, "
          "odds2) VALUES (:sport, :date, :team1, :team2, :occurrence, 1, :odds1, :draw, :odds2)")},
      m_setMatch{database.prepare(
          "UPDATE matches SET present = :present, odds1 = :odds1, draw = :draw, odds2 = :odds2, "
          "was1 = :was1, was_draw = :was_draw, was2 = :was2, changed1 = :changed1, "
          "changed_draw = :changed_draw, changed2 = :changed2 WHERE id = :id")},
      m_addChange{database.prepare("INSERT INTO changes (match_id, update_id, odds1, draw, odds2) "
                                   "VALUES (:match_id, :update_id, :odds1, :draw, :odds2)")} {
    // With no earlier Update, or a stamp other than the last one's, the recording already counts
    // as changed; otherwise only addChange() sets m_changed.
    Statement last = m_database.prepare("SELECT stamp FROM updates ORDER BY id DESC LIMIT 1");
    m_changed = !last.step() || last.text(0) != stamp;
    m_database.prepare("INSERT INTO updates (recorded_at, stamp) VALUES (:recorded_at, :stamp)")
        .bind(1, recordedAt)
        .bind(2, stamp)
        .run();
    m_updateId = m_database.lastInsertId();
}

bool MatchRecorder::seen(std::int64_t id) const {
    return static_cast<std::size_t>(id) < m_seen.size() && m_seen[static_cast<std::size_t>(id)];
}

void MatchRecorder::markSeen(std::int64_t id) {
    const auto index = static_cast<std::size_t>(id);
    if (index >= m_seen.size())
        m_seen.resize(std::max(index + 1, m_seen.size() * 2));
    m_seen[index] = true;
}

// A null odds pointer records the match leaving the feed, with all three odds columns NULL.
void MatchRecorder::addChange(std::int64_t matchId, const std::array<std::string_view, 3>* odds) {
    m_addChange.bind(add_change::MatchId, matchId).bind(add_change::UpdateId, m_updateId);
    for (int col = 0; col < 3; ++col)
        if (odds)
            m_addChange.bind(add_change::Odds + col, (*odds)[static_cast<std::size_t>(col)]);
        else
            m_addChange.bindNull(add_change::Odds + col);
    m_addChange.run();
    m_changed = true;
}

void MatchRecorder::compare(const FeedMatchView& match) {
    m_sameKey.clear();
    m_find.bind(find::Sport, match.sport)
        .bind(find::Date, match.date)
        .bind(find::Team1, match.team1)
        .bind(find::Team2, match.team2);
    while (m_find.step()) {
        Known known{m_find.integer(find::Id), m_find.integer(find::Occurrence),
                    m_find.integer(find::Present) != 0};
        for (int col = 0; col < 3; ++col) {
            const auto at = static_cast<std::size_t>(col);
            known.odds[at] = optionalText(m_find, find::Odds + col);
            known.was[at] = optionalText(m_find, find::Was + col);
            known.changedAt[at] = m_find.integer(find::ChangedAt + col);
        }
        m_sameKey.push_back(std::move(known));
    }
    m_find.reset();

    // The earlier matches of this feed with the same key have taken the first occurrences.
    const auto occurrence =
        std::ranges::count_if(m_sameKey, [&](const Known& known) { return seen(known.id); });
    const auto found = std::ranges::find(m_sameKey, occurrence, &Known::occurrence);
    // No stored row has this occurrence, so the match is new; it is inserted as present and its
    // odds are recorded as a change.
    if (found == m_sameKey.end()) {
        m_addMatch.bind(add_match::Sport, match.sport)
            .bind(add_match::Date, match.date)
            .bind(add_match::Team1, match.team1)
            .bind(add_match::Team2, match.team2)
            .bind(add_match::Occurrence, static_cast<std::int64_t>(occurrence));
        for (int col = 0; col < 3; ++col)
            m_addMatch.bind(add_match::Odds + col, match.odds[static_cast<std::size_t>(col)]);
        m_addMatch.run();
        const std::int64_t id = m_database.lastInsertId();
        markSeen(id);
        addChange(id, &match.odds);
        return;
    }
    markSeen(found->id);
    const auto same = [&](std::size_t col) { return found->odds[col] == match.odds[col]; };
    // A present match whose three odds are all unchanged needs no write and adds no change.
    if (found->present && same(0) && same(1) && same(2))
        return;
    m_setMatch.bind(set_match::Present, std::int64_t{1}).bind(set_match::Id, found->id);
    for (int col = 0; col < 3; ++col) {
        const auto at = static_cast<std::size_t>(col);
        m_setMatch.bind(set_match::Odds + col, match.odds[at]);
        // Back after leaving, what it had before is no previous price.
        if (found->present && !same(at)) {
            m_setMatch.bind(set_match::Was + col, *found->odds[at])
                .bind(set_match::ChangedAt + col, m_recordedAt);
        } else if (found->present && found->was[at]) {
            m_setMatch.bind(set_match::Was + col, *found->was[at])
                .bind(set_match::ChangedAt + col, found->changedAt[at]);
        } else {
            m_setMatch.bindNull(set_match::Was + col).bindNull(set_match::ChangedAt + col);
        }
    }
    m_setMatch.run();
    addChange(found->id, &match.odds);
}

void MatchRecorder::recordDepartures() {
    // The ids are gathered first, and the SELECT is closed, before any of the rows it reads are
    // updated.
    std::vector<std::int64_t> gone;
    {
        Statement present = m_database.prepare("SELECT id FROM matches WHERE present = 1");
        while (present.step())
            if (!seen(present.integer(0)))
                gone.push_back(present.integer(0));
    }
    for (const std::int64_t id : gone) {
        // A departed match keeps its row but loses its odds and previous prices; its change has
        // NULL odds.
        m_setMatch.bind(set_match::Present, std::int64_t{0}).bind(set_match::Id, id);
        for (int col = 0; col < 3; ++col)
            m_setMatch.bindNull(set_match::Odds + col)
                .bindNull(set_match::Was + col)
                .bindNull(set_match::ChangedAt + col);
        m_setMatch.run();
        addChange(id, nullptr);
    }
}
