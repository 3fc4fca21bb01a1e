#pragma once

#include <QString>
#include <optional>
#include <string>

// The user's own choices, kept across starts in ~/.config/brenlow/brenlow.conf (or under
// $XDG_CONFIG_HOME), shared by the window and brenlow-cli. The file is read once, when the
// settings are made, and only when it is a regular file or a link to one: a FIFO in its place
// would hold the program in open for ever, and a device or a folder holds no settings. Anything
// else keeps the defaults, is never written, and gives the warning.
class UserSettings {
public:
    UserSettings();

    // How many days the odds history keeps its changes: [history] keepDays, at least 1.
    int historyKeepDays() const { return m_historyKeepDays; }
    // Whether the table marks moved prices: [history] showMovement, on unless turned off.
    bool showsOddsMovement() const { return m_showsOddsMovement; }
    // Kept for this run, and in the file unless something other than a regular file stands there.
    void setShowsOddsMovement(bool shown);
    // Whether a move of a watched match is told through a desktop notification:
    // [notifications] enabled, on unless turned off (watching is already the user's choice).
    bool notifies() const { return m_notifies; }
    // Kept as setShowsOddsMovement keeps its choice.
    void setNotifies(bool notifies);
    // Why the file was not used, once that happened.
    const std::optional<std::string>& warning() const { return m_warning; }

private:
    // Whether the file may be opened now; when not, the warning says why.
    bool fileUsable();

    QString m_path;
    int m_historyKeepDays;
    bool m_showsOddsMovement{true};
    bool m_notifies{true};
    std::optional<std::string> m_warning;
};
