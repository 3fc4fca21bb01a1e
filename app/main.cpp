/*
 * Parses the program's own arguments before Qt starts, answering usage errors, help and version on
 * the standard streams. It then builds the application and the main window on the feed folder and
 * the given or default feed address, and runs the event loop.
 */
#include "app/application.h"
#include "app/command_line.h"
#include "app/main_window.h"
#include "feed/feed_address.h"
#include "platform/qt/desktop_output.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char* argv[]) {
    const std::string program = invokedName(argv[0]);
    WindowArguments arguments;
    try {
        arguments = parseWindowArguments({argv + 1, argv + argc});
    } catch (const UsageError& error) {
        std::fprintf(stderr, "%s: %s\n%s", program.c_str(), error.what(),
                     windowUsage(program).c_str());
        // A usage error exits with status 2, after the message and the usage text on standard
        // error.
        return 2;
    }
    if (arguments.help || arguments.version) {
        const std::string text = arguments.help ? windowHelp(program) : windowVersion();
        // Status 1 if the text could not be written or flushed.
        return std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0 ? 0 : 1;
    }

    // Qt sees no argument of ours, so none of them can be taken for one of its own options.
    int qtArgc = 1;
    QApplication application{qtArgc, argv};
    setUpApplication();
    DesktopOutput output;
    // A feed address given on the command line takes the place of feedAddress().
    MainWindow window{output, {feedDir(), arguments.feedUrl.value_or(feedAddress())}};
    window.show();
    return application.exec();
}
