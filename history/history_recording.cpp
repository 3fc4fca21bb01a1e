#include "history/history_recording.h"

#include "history/odds_history.h"
#include "history/sqlite_database.h"
#include "history/store_files.h"
#include "history/store_vfs.h"
#include "platform/errors.h"
#include "platform/regular_file.h"
#include "platform/sys_io.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <utility>

namespace {

constexpr const char* OddsName = "odds.xml";

// The odds file as it is now, open for reading; -1 when there is none to read.
int openOddsFile(int folder, struct stat& status) {
    return openRegularFile(folder, OddsName, O_RDONLY, 0, status);
}

} // namespace

HistoryRecording::HistoryRecording(int folder, std::filesystem::path folderPath, int keepDays)
    : m_folder{folder}, m_folderPath{std::move(folderPath)}, m_keepDays{keepDays} {}

// Read only, so a failed close loses nothing; the recording has reported what went wrong.
HistoryRecording::~HistoryRecording() {
    if (m_earlierFeed >= 0)
        sys_io::close(m_earlierFeed);
}

std::string HistoryRecording::pathOf(const std::string& name) const {
    return (m_folderPath / name).string();
}

void HistoryRecording::beforeInstall(std::int64_t now) {
    struct stat status {};
    // The install puts a new file in its place, so this one stays readable as it was.
    m_earlierFeed = openOddsFile(m_folder, status);
    if (m_earlierFeed < 0 && errno != ENOENT)
        m_earlierFeedError = errno;
    // The feed there now arrived when it was written, not at this Update.
    m_earlierFeedTime = std::min<std::int64_t>(status.st_mtime, now);
}

void HistoryRecording::setAsideForeignFiles(std::int64_t now) {
    using namespace store_files;
    const std::optional<StoreHeader> header = readHeader(m_folder);
    if (header && header->schemaVersion > OddsHistory::SchemaVersion)
        throw HistoryError{"the history was written by a newer version of the program", false};
    const bool logged = !header || header->logged;
    const auto setAside = [&](const char* suffix) {
        const std::string aside =
            moveAside(m_folder, std::string{StoreName} + suffix, {""}, ".foreign", now);
        sys_io::unlinkAt(m_folder, (std::string{StoreName} + IndexSuffix).c_str());
        m_warning = std::string{"The odds history had a "} +
                    (suffix == JournalSuffix ? "journal" : "log") +
                    " that was not its own; it was moved to " + pathOf(aside);
    };
    // A store in write-ahead-log mode never has a rollback journal, nor one in rollback mode a
    // log: SQLite would replay either into it.
    if (logged && holdsData(m_folder, JournalSuffix))
        setAside(JournalSuffix);
    if (!logged && holdsData(m_folder, LogSuffix))
        setAside(LogSuffix);
    if (!logged || !holdsData(m_folder, LogSuffix))
        return;
    // A log left by a kill is replayed; one of another database would replace the store's pages.
    // A damaged store throws and goes aside with its log; one out of reach is a warning.
    OddsHistory probe{nameInFolder(m_folder, StoreName), OddsHistory::Durability::Synced,
                      OddsHistory::Access::ReadOnly};
    const bool ownLog = probe.belongsHere(header ? header->identity : 0);
    if (!ownLog)
        setAside(LogSuffix);
}

void HistoryRecording::recordFeeds(int odds, std::int64_t now) {
    OddsHistory history{nameInFolder(m_folder, store_files::StoreName)};
    // The moves the user has not heard of: since the store's last Update, through a feed that an
    // Update installed but did not record, if there was one.
    const std::int64_t recordedBefore = history.latestUpdateNumber();
    if (m_earlierFeed >= 0)
        history.record(m_earlierFeed, m_earlierFeedTime, m_keepDays,
                       OddsHistory::RecordWhen::Changed);
    history.record(odds, now, m_keepDays);
    history.stampIdentity();
    m_watchedMoves = history.watchedMovesSince(recordedBefore);
}

void HistoryRecording::afterInstall(std::int64_t now) {
    struct stat oddsStatus {};
    int odds = openOddsFile(m_folder, oddsStatus);
    bool created = false;
    try {
        // Unread, the feed would be missing from the history without a word.
        if (odds < 0)
            file_error::throwFromErrno(errno);
        if (m_earlierFeedError)
            file_error::throwFromErrno(m_earlierFeedError);
        store_files::checkNames(m_folder);
        try {
            setAsideForeignFiles(now);
            created = store_files::createStore(m_folder, oddsStatus);
            recordFeeds(odds, now);
        } catch (const HistoryError& error) {
            if (!error.damaged() || created)
                throw;
            // Never deleted: the user may want what it still holds.
            const std::string aside = store_files::setDamagedStoreAside(m_folder, now);
            m_warning = "The odds history was damaged; it was moved to " + pathOf(aside) +
                        " and a new one was started";
            created = store_files::createStore(m_folder, oddsStatus);
            recordFeeds(odds, now);
        }
        store_files::narrowModes(m_folder, oddsStatus);
        if (sys_io::close(std::exchange(odds, -1)) != 0)
            file_error::throwFromErrno(errno);
        if (m_earlierFeed >= 0 && sys_io::close(std::exchange(m_earlierFeed, -1)) != 0)
            file_error::throwFromErrno(errno);
    } catch (const std::exception& error) {
        // What this recording made is given back, so that a full disk stays no fuller.
        if (created)
            store_files::removeStore(m_folder);
        m_warning = std::string{"Odds history unavailable: "} + error.what();
    }
    if (odds >= 0)
        sys_io::close(odds);
}
