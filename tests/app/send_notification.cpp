// Sends one desktop notification as Brenlow does, for the tests and for a look at a real
// service: prints "sent ID" or "not sent: WHY", and with --wait-activation "activated ID" once
// the user invokes its default action, or "not activated" after that many seconds.
#include "platform/qt/desktop_notifications.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

int main(int argc, char* argv[]) {
    QCoreApplication application{argc, argv};
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("action"), QStringLiteral("Offer the default action.")});
    parser.addOption({QStringLiteral("wait-activation"),
                      QStringLiteral("Wait up to <seconds> for the default action."),
                      QStringLiteral("seconds")});
    parser.addPositionalArgument(QStringLiteral("summary"), QStringLiteral("The first line."));
    parser.addPositionalArgument(QStringLiteral("body"), QStringLiteral("The lines below it."));
    parser.process(application);
    const QStringList texts = parser.positionalArguments();
    if (texts.size() != 2)
        parser.showHelp(2);

    DesktopNotifications notifications;
    QString why;
    const std::optional<quint32> id =
        notifications.send({texts[0], texts[1], parser.isSet(QStringLiteral("action"))}, why);
    if (!id) {
        std::printf("not sent: %s\n", qPrintable(why));
        return 1;
    }
    std::printf("sent %u\n", *id);
    if (!parser.isSet(QStringLiteral("wait-activation")))
        return 0;
    std::fflush(stdout);
    QObject::connect(&notifications, &DesktopNotifications::activated, [](quint32 activated) {
        std::printf("activated %u\n", activated);
        QCoreApplication::exit(0);
    });
    QTimer::singleShot(parser.value(QStringLiteral("wait-activation")).toInt() * 1000, [] {
        std::printf("not activated\n");
        QCoreApplication::exit(1);
    });
    return application.exec();
}
