/*
 * Runs a Python notification recorder as a child process that takes the session bus's notification
 * name, and lets a test read back what it recorded and drive it over the bus. The constructor
 * subscribes to the recorder's Settled signal before the first start. start passes the answer mode
 * and a log path inside the temporary directory, then waits for the process to say it is ready.
 * stop terminates the process and then waits for the bus name to be free, which lets restart
 * delete the log and start a fresh recorder. Recorded calls are read back from the log, one JSON
 * object per line.
 */
#include "recording_notification_service.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QStringList>
#include <QTest>

namespace {

const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString TestPath = QStringLiteral("/test/NotificationRecorder");
const QString TestInterface = QStringLiteral("test.NotificationRecorder");

// The log lives in the object's temporary directory, so it goes away with the object; restart
// deletes it so the new recorder begins with an empty record.
QString logPath(const QTemporaryDir& dir) {
    return dir.filePath(QStringLiteral("notify.jsonl"));
}

// A call to the service, waited for; a failed one fails the test through its log.
void callService(const QString& path, const QString& interface, const QString& method,
                 const QList<QVariant>& arguments) {
    QDBusMessage call = QDBusMessage::createMethodCall(Service, path, interface, method);
    call.setArguments(arguments);
    // A blocking call on the session bus; an error reply only prints a warning, and the caller
    // goes on.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call);
    if (reply.type() == QDBusMessage::ErrorMessage)
        qWarning("%s failed: %s", qPrintable(method), qPrintable(reply.errorMessage()));
}

} // namespace

RecordingNotificationService::RecordingNotificationService(Answer answer) : m_answer{answer} {
    // The sender is left empty so that any sender matches, which still holds after restart gives
    // the recorder another unique bus name; connecting before start means an early Settled is not
    // missed.
    QDBusConnection::sessionBus().connect({}, TestPath, TestInterface, QStringLiteral("Settled"),
                                          &m_settled, SLOT(onSettled()));
    start();
}

RecordingNotificationService::~RecordingNotificationService() {
    stop();
}

void RecordingNotificationService::restart() {
    stop();
    QFile::remove(logPath(m_dir));
    start();
}

void RecordingNotificationService::start() {
    // The script path from the build macro is python3's first argument. Answer::Id adds no flag;
    // any flag goes before the log path, which is always last.
    QStringList arguments{QStringLiteral(BRENLOW_NOTIFICATION_RECORDER)};
    if (m_answer == Answer::Error)
        arguments << QStringLiteral("--refuse");
    else if (m_answer == Answer::Never)
        arguments << QStringLiteral("--silent");
    arguments << logPath(m_dir);
    // Only stdout is read for the ready line; the recorder's stderr goes straight to the test's
    // own stderr.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral("/usr/bin/python3"), arguments);
    // It says "ready" once the name is its own; it ends at once on an error, which it prints.
    m_ready = false;
    // Each wait lasts up to 10 s; if the process ends or stays quiet, the loop ends with m_ready
    // false. Only the first complete line is compared, so any other first line also leaves m_ready
    // false.
    while (m_process.waitForReadyRead(10000)) {
        if (m_process.canReadLine()) {
            m_ready = m_process.readLine() == "ready\n";
            break;
        }
    }
}

void RecordingNotificationService::stop() {
    m_process.terminate();
    m_process.waitForFinished();
    // The process having ended does not mean the bus has already dropped its name; waiting here
    // keeps a following start from meeting the old owner. The result is ignored.
    waitForNoNotificationService();
}

QList<QJsonObject> RecordingNotificationService::calls() const {
    QFile log{logPath(m_dir)};
    QList<QJsonObject> calls;
    if (!log.open(QIODevice::ReadOnly))
        return calls;
    while (!log.atEnd())
        calls.append(QJsonDocument::fromJson(log.readLine()).object());
    return calls;
}

void RecordingNotificationService::invokeAction(quint32 id, const QString& actionKey) {
    callService(TestPath, TestInterface, QStringLiteral("InvokeAction"), {id, actionKey});
}

bool RecordingNotificationService::settle() {
    // The count is taken before the call, so only a Settled sent after it can satisfy the wait.
    const int before = m_settled.count;
    callService(TestPath, TestInterface, QStringLiteral("Settle"), {});
    // Signals reach the receivers through the event loop, in the order they came.
    return QTest::qWaitFor([&] { return m_settled.count > before; });
}

void RecordingNotificationService::close(quint32 id) {
    // Goes through the standard interface at its standard path, the way a client of the service
    // would.
    callService(QStringLiteral("/org/freedesktop/Notifications"), Service,
                QStringLiteral("CloseNotification"), {id});
}

bool waitForNoNotificationService() {
    const QDeadlineTimer deadline{5000};
    while (QDBusConnection::sessionBus().interface()->isServiceRegistered(Service)) {
        if (deadline.hasExpired())
            return false;
        // Waiting runs the event loop, so bus replies are handled in the meantime; polling happens
        // every 20 ms for up to 5 s.
        QTest::qWait(20);
    }
    return true;
}
