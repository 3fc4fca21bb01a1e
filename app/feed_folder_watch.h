#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>
#include <filesystem>

// Tells when another program may have put a new odds.xml in place. An Update renames its copy
// over the file, or over the file that the link odds.xml leads to, so the watch is on the
// folders of both rather than on the file. The changes of one install come as a burst and are
// reported once, a moment after the first. A folder that is missing or cannot be watched is
// not followed; each report tries it again.
class FeedFolderWatch : public QObject {
    Q_OBJECT
public:
    FeedFolderWatch(std::filesystem::path oddsFile, QObject* parent);

    // Reports once more after the same moment, for a report that came while the window was busy.
    void reportLater();

signals:
    void folderChanged();

private:
    void watchFolders();

    const std::filesystem::path m_oddsFile;
    QFileSystemWatcher m_watcher;
    QTimer m_settle;
};
