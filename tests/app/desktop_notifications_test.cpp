/*
 * Checks DesktopNotifications against RecordingNotificationService, a service that records the
 * Notify calls it gets on a private session bus. notifyArguments compares each recorded call, as
 * compact JSON, with the call that expectedCall builds from the notification and the id the
 * service answered with. activation sends one notification, hands the service and that id to the
 * row's AfterSend, and once the service has settled compares the ids that activated carried with
 * the row's expectation. notSent runs the separate sender program against a bus address or a
 * service answer chosen by the row, and checks the single line it prints and its exit code.
 */
#include "build_config.h"
#include "platform/qt/desktop_notifications.h"
#include "recording_notification_service.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <functional>

// Notifications as the desktop's notification service gets them, its answers and its signals,
// against the recording service on a private session bus.
class DesktopNotificationsTest : public QObject {
    Q_OBJECT
private slots:
    void notifyArguments_data();
    void notifyArguments();
    void activation_data();
    void activation();
    void notSent_data();
    void notSent();
};

namespace {

// What a row does to the notification it sent.
using AfterSend = std::function<void(RecordingNotificationService&, quint32 id)>;

// The call the service should record for `notification` under `id`: both the icon and the
// desktop-entry hint carry the build's AppId, replaces_id 0 asks for a new notification rather
// than replacing one, and a notification without the default action sends an empty action list.
QJsonObject expectedCall(quint32 id, const DesktopNotification& notification) {
    const QString appId = QString::fromUtf8(build_config::AppId);
    return {
        {"id", qint64{id}},
        {"app_name", "Brenlow"},
        {"replaces_id", 0},
        {"app_icon", appId},
        {"summary", notification.summary},
        {"body", notification.body},
        {"actions", notification.withDefaultAction ? QJsonArray{"default", "Show"} : QJsonArray{}},
        {"hints", QJsonObject{{"desktop-entry", appId}}},
        {"hint_types", QJsonObject{{"desktop-entry", "s"}}},
        {"expire_timeout", -1},
    };
}

// As text, so that a difference shows.
QByteArray json(const QJsonObject& object) {
    // QJsonObject keeps its keys sorted, so two objects with the same members give the same text
    // whatever order they were built in.
    return QJsonDocument{object}.toJson(QJsonDocument::Compact);
}

} // namespace

// Registered so that QTest::addColumn and QFETCH can carry these types through the rows.
Q_DECLARE_METATYPE(DesktopNotification)
Q_DECLARE_METATYPE(AfterSend)
Q_DECLARE_METATYPE(std::optional<RecordingNotificationService::Answer>)

void DesktopNotificationsTest::notifyArguments_data() {
    QTest::addColumn<DesktopNotification>("notification");
    // The third value is whether the notification offers the default action; no_action leaves it
    // out.
    QTest::newRow("one_match") << DesktopNotification{
        "Everton v Chelsea", "Everton +150 → +170\nDraw +230 → +210", true};
    QTest::newRow("several_matches") << DesktopNotification{
        "3 watched matches moved", "Everton v Chelsea\nLakers v Celtics\nNadal v Federer", true};
    QTest::newRow("no_action") << DesktopNotification{"Atlético v Sevilla", "1X2 moved", false};
}

void DesktopNotificationsTest::notifyArguments() {
    QFETCH(DesktopNotification, notification);
    RecordingNotificationService service;
    QVERIFY(service.ready());
    DesktopNotifications notifications;
    QString why;
    // Ids are the service's: the second call gets another.
    const std::optional<quint32> first = notifications.send(notification, why);
    const std::optional<quint32> second = notifications.send(notification, why);
    // `why` is shared by both sends and holds the reason from whichever one failed.
    QVERIFY2(first && second, qPrintable(why));
    QCOMPARE_NE(*first, *second);
    // The service refuses arguments of any other types, as a real one does.
    const QList<QJsonObject> calls = service.calls();
    // Two sends, so exactly two recorded calls: nothing sent twice and nothing extra.
    QCOMPARE(calls.size(), 2);
    QCOMPARE(json(calls[0]), json(expectedCall(*first, notification)));
    QCOMPARE(json(calls[1]), json(expectedCall(*second, notification)));
}

// Each row gives whether the notification offers the default action, what is done to it once sent,
// and whether activated must then fire once with its id.
void DesktopNotificationsTest::activation_data() {
    QTest::addColumn<bool>("withDefaultAction");
    QTest::addColumn<AfterSend>("afterSend");
    QTest::addColumn<bool>("activates");

    const AfterSend invokeDefault = [](RecordingNotificationService& service, quint32 id) {
        service.invokeAction(id, "default");
    };
    QTest::newRow("default_action") << true << invokeDefault << true;
    // The same invocation as default_action, on a notification that never offered the action.
    QTest::newRow("notification_without_action") << false << invokeDefault << false;
    // The key is "default"; "Show" is only the label sent beside it, so invoking it by that name
    // must not activate.
    QTest::newRow("other_action") << true
                                  << AfterSend{[](RecordingNotificationService& service,
                                                  quint32 id) { service.invokeAction(id, "Show"); }}
                                  << false;
    QTest::newRow("another_programs_notification")
        << true << AfterSend{[](RecordingNotificationService& service, quint32 id) {
               // An id 100 above the one sent, standing for a notification that another program
               // sent.
               service.invokeAction(id + 100, "default");
           }}
        << false;
    QTest::newRow("closed_notification")
        << true << AfterSend{[](RecordingNotificationService& service, quint32 id) {
               // Closed first, so the later invocation refers to a notification that no longer
               // exists.
               service.close(id);
               service.invokeAction(id, "default");
           }}
        << false;
    // A service the desktop restarted gives ids again from 1: its signals are of its own.
    QTest::newRow("restarted_service")
        << true << AfterSend{[](RecordingNotificationService& service, quint32 id) {
               // Waits until the restarted service is back on the bus before invoking, so the
               // signal really comes from the new service.
               service.restart();
               QVERIFY(service.ready());
               service.invokeAction(id, "default");
           }}
        << false;
    // The signal from a program that is not the service, on a connection of its own; a call
    // after it returns once the bus has passed the signal on, before the service's next.
    QTest::newRow("signal_from_another_sender")
        << true << AfterSend{[](RecordingNotificationService&, quint32 id) {
               const QString name = QStringLiteral("impostor");
               {
                   // A named connection of its own, so that the signal's sender differs from the
                   // service's.
                   QDBusConnection impostor =
                       QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
                   QDBusMessage signal =
                       QDBusMessage::createSignal("/org/freedesktop/Notifications",
                                                  "org.freedesktop.Notifications", "ActionInvoked");
                   signal << id << QStringLiteral("default");
                   QVERIFY(impostor.send(signal));
                   QVERIFY(
                       impostor.interface()->isServiceRegistered("org.freedesktop.DBus").value());
               }
               // Disconnected by name only after the block, once the last QDBusConnection object
               // using it is gone.
               QDBusConnection::disconnectFromBus(name);
           }}
        << false;
}

void DesktopNotificationsTest::activation() {
    QFETCH(bool, withDefaultAction);
    QFETCH(AfterSend, afterSend);
    QFETCH(bool, activates);
    RecordingNotificationService service;
    QVERIFY(service.ready());
    DesktopNotifications notifications;
    // Spying before the send, so that no emission can be missed.
    QSignalSpy activated{&notifications, &DesktopNotifications::activated};
    QString why;
    const std::optional<quint32> id =
        notifications.send({"Everton v Chelsea", "Draw +230 → +210", withDefaultAction}, why);
    QVERIFY2(id, qPrintable(why));
    // A failing QVERIFY inside an AfterSend returns only from the lambda, so the next line stops
    // the row there.
    afterSend(service, *id);
    if (QTest::currentTestFailed())
        return;
    // The spy is read only after settle has returned true.
    QVERIFY(service.settle());

    QList<quint32> activatedIds;
    // The first argument of each emission is the id that activated carried.
    for (const QList<QVariant>& arguments : activated)
        activatedIds.append(arguments.constFirst().toUInt());
    QCOMPARE(activatedIds, activates ? QList<quint32>{*id} : QList<quint32>{});
}

void DesktopNotificationsTest::notSent_data() {
    // An empty busAddress leaves the sender on the test's own bus; no Answer means no recording
    // service runs at all.
    QTest::addColumn<QString>("busAddress");
    QTest::addColumn<std::optional<RecordingNotificationService::Answer>>("service");
    QTest::addColumn<QString>("why");

    using Answer = RecordingNotificationService::Answer;
    // A path that cannot exist, so there is no session bus; this row's `why` is only the start of
    // the line, the bus's own error follows it.
    QTest::newRow("no_session_bus")
        << QStringLiteral("unix:path=/nonexistent/brenlow-test/bus") << std::optional<Answer>{}
        << QStringLiteral("no session bus: ");
    QTest::newRow("no_service") << QString{} << std::optional<Answer>{}
                                << QStringLiteral("no notification service on the session bus");
    QTest::newRow("refusing_service")
        << QString{} << std::optional<Answer>{Answer::Error}
        << QStringLiteral("the notification service refused it: notifications are turned off");
    // A service that never replies, so only the sender's own wait of 2 s ends the call.
    QTest::newRow("silent_service")
        << QString{} << std::optional<Answer>{Answer::Never}
        << QStringLiteral("the notification service did not answer within 2 s");
}

// Through a program of its own, so that its whole error output is seen, and a bus of its own.
void DesktopNotificationsTest::notSent() {
    QFETCH(QString, busAddress);
    QFETCH(std::optional<RecordingNotificationService::Answer>, service);
    QFETCH(QString, why);
    std::optional<RecordingNotificationService> recorder;
    if (service) {
        recorder.emplace(*service);
        QVERIFY(recorder->ready());
    } else {
        // Without a recorder, no service from an earlier row may still be answering.
        QVERIFY(waitForNoNotificationService());
    }
    QProcess sender;
    if (!busAddress.isEmpty()) {
        // Only the sender's environment changes; the test's own bus is untouched.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DBUS_SESSION_BUS_ADDRESS", busAddress);
        sender.setProcessEnvironment(environment);
    }
    sender.start(BRENLOW_SEND_NOTIFICATION, {"--action", "Everton v Chelsea", "Draw +230 → +210"});
    // It returns within its own short wait, well before D-Bus's default of 25 s.
    QVERIFY(sender.waitForFinished(20000));
    // Not a single byte on error output, warnings included.
    QCOMPARE(sender.readAllStandardError(), QByteArray{});
    const QString out = QString::fromUtf8(sender.readAllStandardOutput());
    // Exactly one line, opening with "not sent: " and the row's reason.
    QVERIFY2(out.startsWith("not sent: " + why) && out.endsWith('\n') && out.count('\n') == 1,
             qPrintable(out));
    QCOMPARE(sender.exitCode(), 1);
}

// No widgets are needed here, only the event loop, the bus and processes.
QTEST_GUILESS_MAIN(DesktopNotificationsTest)
#include "desktop_notifications_test.moc"
