/*
 * Sets the application's names, version, desktop entry, icon, look, accessibility and close
 * handling, and resolves the folders the program reads from.
 */
#include "app/application.h"

#include "app/accessible_controls.h"
#include "app/classic_look.h"
#include "app/crisp_icon.h"
#include "build_config.h"
#include "platform/feed_dir.h"
#include "platform/qt/blocked_close.h"

#include <QApplication>
#include <QIcon>

void setUpApplication() {
    // Registers the compiled-in resources before applicationIcon reads its pictures from them.
    Q_INIT_RESOURCE(resources);
    QApplication::setApplicationName(QStringLiteral("Brenlow"));
    QApplication::setApplicationDisplayName(QStringLiteral("Brenlow"));
    QApplication::setApplicationVersion(QString::fromLatin1(build_config::Version));
    // Lets the desktop match the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(build_config::AppId));
    QApplication::setWindowIcon(applicationIcon());
    applyClassicLook();
    installAccessibleControls();
    installBlockedCloseRequests();
}

QIcon applicationIcon() {
    // Sizes 16 and 32 pair their PNG with an SVG of their own; 24 and 48 pair theirs with the
    // shared SVG.
    QList<CrispSize> sizes;
    // The small sizes have sources of their own, drawn on whole pixels.
    for (const int size : {16, 24, 32, 48})
        sizes.push_back({QStringLiteral(":/icons/brenlow-%1.png").arg(size),
                         size == 16 || size == 32
                             ? QStringLiteral(":/icons/brenlow-%1.svg").arg(size)
                             : QStringLiteral(":/icons/brenlow.svg")});
    return crispIcon(sizes);
}

std::filesystem::path executableDir() {
    return QCoreApplication::applicationDirPath().toStdString();
}

std::filesystem::path feedDir() {
    // The user's folder is created on every call; the executable's folder is returned as it is.
    if (!build_config::FeedDirIsUser)
        return executableDir();
    const std::filesystem::path dir = userFeedDir();
    createPrivateDir(dir);
    return dir;
}
