#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class Database;

// A match as the table shows it: its sport's word, its date text and its two teams, and which
// of the sport's matches with that date and those teams it is, counted from 0 in feed order.
struct MatchKey {
    std::string sport;
    std::string date;
    std::string team1;
    std::string team2;
    int occurrence = 0;
    auto operator<=>(const MatchKey&) const = default;
};

// For looking matches up by their key in a hash table: a table's previous odds are thousands of
// lookups of keys that share their sport and often their date.
struct MatchKeyHash {
    std::size_t operator()(const MatchKey& key) const noexcept {
        std::size_t hash = std::hash<int>{}(key.occurrence);
        for (const std::string* part : {&key.sport, &key.date, &key.team1, &key.team2})
            hash = hash * 1099511628211u ^ std::hash<std::string>{}(*part);
        return hash;
    }
};

// A match's three odds as the feed gives them: first team, draw, second team.
using MatchOdds = std::array<std::string, 3>;

struct FeedMatch {
    MatchKey key;
    MatchOdds odds;
};

// Every match of a feed held at once, with its stamp and the time it was recorded (seconds since
// 1970): for tests and tools that make up feeds. Recording an odds file never holds one.
struct FeedRecord {
    std::string stamp;
    std::int64_t recordedAt{};
    std::vector<FeedMatch> matches;
};

// One recorded change of a match: its odds from then on, or none when it left the feed.
struct OddsChange {
    std::int64_t time{};
    std::string stamp;
    std::optional<MatchOdds> odds;
    bool operator==(const OddsChange&) const = default;
};

// An odds column's value before its latest change, and when that change was recorded.
struct PreviousPrice {
    std::string value;
    std::int64_t changedAt{};
    bool operator==(const PreviousPrice&) const = default;
};
using PreviousOdds = std::array<std::optional<PreviousPrice>, 3>;

// A match's odds now, and how each column came to them.
struct OddsMovement {
    MatchOdds now;
    PreviousOdds previous;
    bool operator==(const OddsMovement&) const = default;
};

// A watched match whose odds an Update changed: its odds before that Update and after it, none
// where it was not in the feed.
struct WatchedMove {
    MatchKey match;
    std::optional<MatchOdds> before;
    std::optional<MatchOdds> after;
    bool operator==(const WatchedMove&) const = default;
};

// The odds history of one feed folder, history.sqlite: every Update's changes, kept for a
// number of days. Each recording is one transaction, so a reader sees whole Updates only.
class OddsHistory {
public:
    static constexpr int SchemaVersion = 3;
    static constexpr int DefaultKeepDays = 90;
    static constexpr const char* FileName = "history.sqlite";

    // Whether a recording waits for the disk to hold it. Unsynced is for measuring the
    // recording's own cost; the program always syncs.
    enum class Durability { Synced, Unsynced };

    // How the store is opened: for recording (created when missing), for reading what others
    // record, or for reading a store in a folder that cannot hold SQLite's files beside it.
    enum class Access { ReadWrite, ReadOnly, Unchanging };

    // Opens the store; throws HistoryError, for one when its schema is newer. The version is read
    // before anything is written, so a newer version's store stays as it is.
    explicit OddsHistory(const std::filesystem::path& file,
                         Durability durability = Durability::Synced,
                         Access access = Access::ReadWrite);
    ~OddsHistory();
    OddsHistory(const OddsHistory&) = delete;
    OddsHistory& operator=(const OddsHistory&) = delete;

    // Whether no Update has been recorded yet.
    bool isEmpty();
    // Whether the store holds this program's tables or none, and, unless `identity` is 0, has that
    // identity: a log of another database replayed into the store shows as neither.
    bool belongsHere(std::uint32_t identity);
    // Gives a store without an identity one of its own, by which its log is told from another's.
    void stampIdentity();

    enum class RecordWhen { Always, Changed };

    // Records the feed of the odds file open as `oddsFd` (read from its start through a
    // duplicate; the descriptor stays the caller's and its offset is not relied on) as recorded
    // at `recordedAt`: new matches, changed odds, and matches that left the feed. Then prunes,
    // at most once a day, what is older than `keepDays` days. `Changed` records only when the
    // feed's stamp or any match's odds or presence differ from what the store last recorded,
    // as for a feed installed by an Update that ended before recording it. Returns whether an
    // Update was recorded. One transaction.
    bool record(int oddsFd, std::int64_t recordedAt, int keepDays,
                RecordWhen when = RecordWhen::Always);
    // The same for a feed held in memory, always recorded.
    void record(const FeedRecord& feed, int keepDays = DefaultKeepDays);
    // Brings a store of an earlier schema to this one, losing nothing; a recording does it too.
    void upgradeSchema();

    // A match's changes, oldest first.
    std::vector<OddsChange> changesOf(const MatchKey& match);
    // For each match of `sport` now in the feed whose odds ever changed, its odds and each
    // column's value before its latest change.
    std::unordered_map<MatchKey, OddsMovement, MatchKeyHash> oddsMovement(std::string_view sport);
    // When the latest Update was recorded; none before the first.
    std::optional<std::int64_t> latestUpdateTime();
    // The number of the latest Update recorded, 0 before the first: the Updates recorded later
    // have higher numbers.
    std::int64_t latestUpdateNumber();

    // Watches `match` or stops watching it; a watch outlives the match's leaving the feed.
    // One transaction.
    void setWatched(const MatchKey& match, bool watched);
    // The watched matches of `sport`, whether in the feed or not.
    std::vector<MatchKey> watchedMatches(std::string_view sport);
    // The watched matches whose odds the Updates recorded after Update number `since` changed,
    // or which they recorded leaving the feed, in the order the store first met them; a match
    // that came back to the feed, or whose odds moved and came back, is none.
    std::vector<WatchedMove> watchedMovesSince(std::int64_t since);

private:
    // Makes or upgrades the tables, within the caller's transaction.
    void prepareTables();
    // Prunes when the cut-off has moved past the last pruning's.
    void pruneIfDue(std::int64_t recordedAt, int keepDays);
    // Removes what is older than `cutOff` and no longer needed to know the odds at that time.
    void prune(std::int64_t cutOff, std::optional<std::int64_t> previousCutOff);
    // Puts what was committed on the disk, in the store's own file: synced, the log once, then
    // the store.
    void settle();
    std::int64_t schemaVersion();
    // Whether the store tells apart matches of one sport with the same date and teams.
    bool keepsOccurrences();
    // Whether the store has a table of watched matches.
    bool keepsWatches();

    std::unique_ptr<Database> m_database;
    bool m_hasTables{};
    bool m_synced{};
    std::size_t m_movementSize{};
};
