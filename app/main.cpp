#include "app/application.h"
#include "app/main_window.h"
#include "app/window_arguments.h"
#include "platform/qt/desktop_output.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication application{argc, argv};
    setUpApplication();
    const std::string feedUrl = windowFeedUrl(application);
    DesktopOutput output;
    MainWindow window{output, feedDir(), feedUrl};
    window.show();
    return application.exec();
}
