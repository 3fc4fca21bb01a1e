#include "app/Unit1.h"
#include "app/application.h"
#include "feed/feed_address.h"
#include "platform/qt/desktop_output.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication application{argc, argv};
    setUpApplication();
    DesktopOutput output;
    TForm1 Form1{output, executableDir(), feedAddress()};
    Form1.show();
    return application.exec();
}
