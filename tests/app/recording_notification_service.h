#pragma once

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// Counts the recording service's Settled signals.
class SettledCount : public QObject {
    Q_OBJECT
public:
    int count{};
public slots:
    void onSettled() { ++count; }
};

// tests/support/notification_recorder.py as the session bus's notification service, for as
// long as it lives. Run the test on a private bus (tests/support/with_session_bus.sh).
class RecordingNotificationService {
public:
    enum class Answer { Id, Error, Never };

    // Started and owning the service's name, or not ready() when it could not.
    explicit RecordingNotificationService(Answer answer = Answer::Id);
    // Stopped, and the service's name free again.
    ~RecordingNotificationService();
    RecordingNotificationService(const RecordingNotificationService&) = delete;
    RecordingNotificationService& operator=(const RecordingNotificationService&) = delete;

    bool ready() const { return m_ready; }
    // The arguments of every Notify call so far, oldest first, with the id the service gave.
    QList<QJsonObject> calls() const;
    // As the user's click: ActionInvoked(id, actionKey) from the service, already sent on return.
    void invokeAction(quint32 id, const QString& actionKey);
    // CloseNotification(id): NotificationClosed(id, 3) from the service.
    void close(quint32 id);
    // True once every signal the service sent so far reached this process's receivers.
    bool settle();
    // Stopped and started again, as when the desktop restarts its service: its ids start again
    // from 1, its record is empty, and its bus name is another.
    void restart();

private:
    void start();
    void stop();

    Answer m_answer;
    SettledCount m_settled;
    QTemporaryDir m_dir;
    QProcess m_process;
    bool m_ready{};
};

// True once no program owns the notification service's name, within a few seconds.
bool waitForNoNotificationService();
