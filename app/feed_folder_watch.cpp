#include "app/feed_folder_watch.h"

#include "platform/sys_io.h"

#include <chrono>
#include <utility>

namespace {

// Long enough for the staging file's rename and the download's removal to come as one report,
// short enough to pass for at once.
constexpr std::chrono::milliseconds SettleTime{200};

QString folderOf(const std::filesystem::path& file) {
    const std::filesystem::path folder = file.parent_path();
    // Resolved, so that one folder reached by two paths is watched once.
    const std::string resolved = sys_io::realPath(folder.empty() ? "." : folder.c_str());
    return QString::fromStdString(resolved.empty() ? folder.string() : resolved);
}

} // namespace

FeedFolderWatch::FeedFolderWatch(std::filesystem::path oddsFile, QObject* parent)
    : QObject{parent}, m_oddsFile{std::move(oddsFile)} {
    m_settle.setSingleShot(true);
    m_settle.setInterval(SettleTime);
    // The first change of a burst starts the wait and the rest fall within it, so that a folder
    // that never rests still gets its reports.
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] {
        if (!m_settle.isActive())
            m_settle.start();
    });
    connect(&m_settle, &QTimer::timeout, this, [this] {
        watchFolders();
        emit folderChanged();
    });
    watchFolders();
}

void FeedFolderWatch::reportLater() {
    m_settle.start();
}

// The folder itself, and the folder of the file that odds.xml leads to when it is a link; a
// folder watched before that is neither any more is dropped.
void FeedFolderWatch::watchFolders() {
    QStringList folders{folderOf(m_oddsFile)};
    const std::string target = sys_io::realPath(m_oddsFile.c_str());
    if (!target.empty())
        folders += folderOf(target);
    folders.removeDuplicates();
    for (const QString& folder : m_watcher.directories()) {
        if (!folders.contains(folder))
            m_watcher.removePath(folder);
    }
    for (const QString& folder : folders) {
        if (!m_watcher.directories().contains(folder) && !folder.isEmpty())
            m_watcher.addPath(folder);
    }
}
