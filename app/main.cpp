#include "app/application.h"
#include "app/main_window.h"
#include "feed/feed_address.h"
#include "platform/qt/desktop_output.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication application{argc, argv};
    setUpApplication();
    DesktopOutput output;
    MainWindow window{output, executableDir(), feedAddress()};
    window.show();
    return application.exec();
}
