#include "app/application.h"

#include "app/classic_look.h"
#include "build_config.h"

#include <QApplication>
#include <QIcon>

void setUpApplication() {
    Q_INIT_RESOURCE(resources);
    QApplication::setApplicationName(QStringLiteral("Brenlow"));
    QApplication::setApplicationDisplayName(QStringLiteral("Brenlow"));
    QApplication::setApplicationVersion(QString::fromLatin1(build_config::Version));
    QApplication::setWindowIcon(applicationIcon());
    applyClassicLook();
}

QIcon applicationIcon() {
    QIcon icon;
    for (const int size : {16, 24, 32, 48})
        icon.addFile(QStringLiteral(":/icons/brenlow-%1.png").arg(size), QSize{size, size});
    return icon;
}

std::string executableDir() {
    return QCoreApplication::applicationDirPath().toStdString() + '/';
}
