/*
 * Calls Notify on the session bus's notification service synchronously. For each notification sent
 * with a default action, it keeps the unique bus name of the service that answered. Signals from
 * any sender reach the two slots, which act only when the sender matches the recorded name: an
 * ActionInvoked with the default key emits activated, and a NotificationClosed drops the entry.
 */
#include "platform/qt/desktop_notifications.h"

#include "build_config.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

namespace {

const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");
const QString Interface = QStringLiteral("org.freedesktop.Notifications");
const QString DefaultAction = QStringLiteral("default");
// Used both as the call's timeout and for the seconds named in the failure text, 2000 / 1000 = 2.
constexpr int AnswerTimeoutMs = 2000;

// One line on why the service's answer gave no notification.
QString whyNotSent(const QDBusError& error) {
    switch (error.type()) {
    case QDBusError::ServiceUnknown:
        return QStringLiteral("no notification service on the session bus");
    case QDBusError::NoReply:
    case QDBusError::Timeout:
    case QDBusError::TimedOut:
        return QStringLiteral("the notification service did not answer within %1 s")
            .arg(AnswerTimeoutMs / 1000);
    case QDBusError::Disconnected:
    case QDBusError::NoServer:
        return QStringLiteral("no session bus: ") + error.message();
    default:
        return QStringLiteral("the notification service refused it: ") + error.message();
    }
}

} // namespace

DesktopNotifications::DesktopNotifications(QObject* parent) : QObject{parent} {
    // From any sender: the slots keep those of the service that took the notification. Qt's own
    // tracking of the name's owner can miss an owner that changes while it starts to watch.
    QDBusConnection bus = QDBusConnection::sessionBus();
    // An empty service name subscribes to every sender.
    bus.connect({}, Path, Interface, QStringLiteral("ActionInvoked"), this,
                SLOT(onActionInvoked(quint32, QString, QDBusMessage)));
    bus.connect({}, Path, Interface, QStringLiteral("NotificationClosed"), this,
                SLOT(onNotificationClosed(quint32, quint32, QDBusMessage)));
}

std::optional<quint32> DesktopNotifications::send(const DesktopNotification& notification,
                                                  QString& why) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        why = QStringLiteral("no session bus: ") + bus.lastError().message();
        return std::nullopt;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Interface, "Notify");
    // Actions come in key and label pairs: key "default", label "Show".
    const QStringList actions = notification.withDefaultAction
                                    ? QStringList{DefaultAction, QStringLiteral("Show")}
                                    : QStringList{};
    const QVariantMap hints{
        {QStringLiteral("desktop-entry"), QString::fromUtf8(build_config::AppId)}};
    // Notify's arguments in order: application name, the id to replace (0 for a new one), icon,
    // summary, body, actions, hints and the expiry, where -1 leaves it to the service.
    call << QStringLiteral("Brenlow") << quint32{0} << QString::fromUtf8(build_config::AppId)
         << notification.summary << notification.body << actions << hints << qint32{-1};
    const QDBusMessage reply = bus.call(call, QDBus::Block, AnswerTimeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        why = whyNotSent(QDBusError{reply});
        return std::nullopt;
    }
    const QList<QVariant> arguments = reply.arguments();
    // The service must answer with exactly one unsigned 32-bit id; anything else counts as no
    // notification.
    if (reply.signature() != QLatin1String("u") || arguments.size() != 1) {
        why = QStringLiteral("the notification service answered without an id");
        return std::nullopt;
    }
    const quint32 id = arguments.front().toUInt();
    // reply.service() is the answering connection's unique name, which its later signals carry as
    // their sender.
    if (notification.withDefaultAction)
        m_awaitingAction.insert(id, reply.service());
    return id;
}

void DesktopNotifications::onActionInvoked(quint32 id, const QString& actionKey,
                                           const QDBusMessage& signal) {
    // Any other action key, or an id not awaiting action, is ignored; the entry stays after
    // activated until the service reports the close.
    if (actionKey == DefaultAction && fromItsService(id, signal))
        emit activated(id);
}

void DesktopNotifications::onNotificationClosed(quint32 id, quint32, const QDBusMessage& signal) {
    if (fromItsService(id, signal))
        m_awaitingAction.remove(id);
}

bool DesktopNotifications::fromItsService(quint32 id, const QDBusMessage& signal) const {
    const auto service = m_awaitingAction.constFind(id);
    // Both the id and the sender must match.
    return service != m_awaitingAction.cend() && *service == signal.service();
}
