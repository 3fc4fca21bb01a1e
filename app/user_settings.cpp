#include "app/user_settings.h"

#include "history/odds_history.h"

#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

const QString ShowMovementKey = QStringLiteral("history/showMovement");
const QString KeepDaysKey = QStringLiteral("history/keepDays");
const QString NotificationsKey = QStringLiteral("notifications/enabled");

// Where QSettings keeps the user's settings of organisation and program "brenlow". Named
// outright, so that no other file (a system-wide fallback) is opened unchecked.
QString settingsPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/brenlow/brenlow.conf");
}

// Why the file at `path` must not be opened, or nothing when it may: a regular file, a link to
// one, or none at all yet (the first choice the user makes creates it).
std::optional<std::string> refusal(const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return std::nullopt;
        return std::string{"cannot be examined: "} + std::strerror(errno);
    }
    if (S_ISREG(status.st_mode))
        return std::nullopt;
    return "is not a regular file";
}

} // namespace

UserSettings::UserSettings()
    : m_path{settingsPath()}, m_historyKeepDays{OddsHistory::DefaultKeepDays} {
    if (!fileUsable())
        return;
    const QSettings file{m_path, QSettings::IniFormat};
    m_showsOddsMovement = file.value(ShowMovementKey, true).toBool();
    m_notifies = file.value(NotificationsKey, true).toBool();
    bool isNumber = false;
    const int days = file.value(KeepDaysKey).toString().toInt(&isNumber);
    // A value that is no number of days keeps the default rather than the history's end.
    if (isNumber)
        m_historyKeepDays = std::max(days, 1);
}

void UserSettings::setShowsOddsMovement(bool shown) {
    m_showsOddsMovement = shown;
    if (!fileUsable())
        return;
    QSettings file{m_path, QSettings::IniFormat};
    file.setValue(ShowMovementKey, shown);
}

void UserSettings::setNotifies(bool notifies) {
    m_notifies = notifies;
    if (!fileUsable())
        return;
    QSettings file{m_path, QSettings::IniFormat};
    file.setValue(NotificationsKey, notifies);
}

bool UserSettings::fileUsable() {
    const std::optional<std::string> why = refusal(m_path);
    if (why && !m_warning)
        m_warning =
            "Settings file not used: " + QFile::encodeName(m_path).toStdString() + ' ' + *why;
    return !why;
}
