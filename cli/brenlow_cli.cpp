#include "app/application.h"
#include "app/main_window.h"
#include "cli/cli_arguments.h"
#include "cli/cli_driver.h"
#include "cli/output_format.h"
#include "feed/feed_address.h"

#include <QApplication>
#include <cstdio>
#include <filesystem>

int main(int argc, char* argv[]) {
    CliArguments arguments;
    try {
        arguments = parseCliArguments({argv + 1, argv + argc});
    } catch (const UsageError& error) {
        std::fprintf(stderr, "brenlow-cli: %s\n%s", error.what(), cliUsage().c_str());
        return 2;
    }
    if (arguments.help || arguments.version) {
        const std::string text = arguments.help ? cliHelp() : cliVersion();
        return std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0 ? 0 : 1;
    }

    // The same window, on no display, whatever platform a login, ssh or timer hands down.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt sees no argument of ours, so none of them can be taken for one of its own options.
    int qtArgc = 1;
    QApplication application{qtArgc, argv};
    setUpApplication();

    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    FormattedOutput output{arguments.format, stdout, stderr};
    MainWindow window{output,
                      {arguments.dir ? std::filesystem::path{*arguments.dir} : feedDir(),
                       arguments.feedUrl.value_or(feedAddress())}};
    window.show();
    bool withHistory = false;
    for (const std::string& action : arguments.actions) {
        if (action == HistoryAction)
            withHistory = true;
        else
            runCliAction(window, action);
    }
    output.printFinalState(window, withHistory);
    window.close();
    // A script can tell a failed run, an Update's above all, from a good one.
    const bool flushed = std::fflush(stdout) == 0;
    return flushed && !output.errorShown() ? 0 : 1;
}
