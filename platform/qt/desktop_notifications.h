#pragma once

#include <QDBusMessage>
#include <QHash>
#include <QObject>
#include <QString>
#include <optional>

// One notification as the desktop shows it.
struct DesktopNotification {
    QString summary;          // "Everton v Chelsea", "3 watched matches moved"
    QString body;             // its lines joined by "\n"
    bool withDefaultAction{}; // a default action, "Show", that `activated` reports
};

// Sends notifications to the desktop's notification service (org.freedesktop.Notifications on
// the session bus) as Brenlow, with the program's icon and desktop entry, and reports the
// default actions the user invokes on them.
class DesktopNotifications : public QObject {
    Q_OBJECT
public:
    explicit DesktopNotifications(QObject* parent = nullptr);

    // Sends one notification and waits at most two seconds for the service's answer, so that a
    // service that never answers holds no one for long. The id the service gave it, or nullopt
    // with `why` set to one line saying why not; Qt prints nothing either way.
    std::optional<quint32> send(const DesktopNotification& notification, QString& why);

signals:
    // The user invoked the default action of notification `id`, one this object sent.
    void activated(quint32 id);

private slots:
    void onActionInvoked(quint32 id, const QString& actionKey, const QDBusMessage& signal);
    void onNotificationClosed(quint32 id, quint32 reason, const QDBusMessage& signal);

private:
    // Whether `signal` comes from the service that took notification `id`, one awaiting action.
    bool fromItsService(quint32 id, const QDBusMessage& signal) const;

    // The notifications sent with a default action and not closed yet, each with the unique bus
    // name of the service that took it: only that service's signals speak of it.
    QHash<quint32, QString> m_awaitingAction;
};
