#include "app/application.h"
#include "app/main_window.h"
#include "board/feed_location.h"
#include "board/update.h"
#include "cli/cli_arguments.h"
#include "cli/cli_driver.h"
#include "cli/output_format.h"
#include "feed/feed_address.h"

#include <QApplication>
#include <QtGlobal>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

// Qt's own diagnostics ("QStandardPaths: XDG_RUNTIME_DIR not set..." under a timer, for one)
// would read as the program's errors in a script's output or the journal; the program says all
// it has to say itself. A fatal one is kept: it explains the abort that follows.
void dropQtMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

bool holdsFeed(const std::filesystem::path& folder) {
    std::error_code error;
    return std::filesystem::exists(folder / OddsFileName, error);
}

// Watches or stops watching a match of the table, as its "Watch match" does; a match the table
// does not show is an error, so that a mistyped name is never watched in vain.
void watchMatch(MainWindow& window, UserOutput& output, const CliWatch& watch) {
    const OddsBoard& board = window.board();
    const int row =
        board.rowOf({std::string{board.sport().word}, watch.date, watch.team1, watch.team2, 0});
    if (row < 0) {
        output.showError("The table shows no match " + watch.team1 + " v " + watch.team2 + " on " +
                         watch.date + ".");
        return;
    }
    window.watchMatch(row, watch.watched);
}

} // namespace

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

    qInstallMessageHandler(dropQtMessages);
    // The same window, on no display, whatever platform a login, ssh or timer hands down.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt sees no argument of ours, so none of them can be taken for one of its own options.
    int qtArgc = 1;
    QApplication application{qtArgc, argv};
    setUpApplication();

    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    FormattedOutput output{arguments.format, stdout, stderr};
    const FeedLocation feed{arguments.dir ? std::filesystem::path{*arguments.dir} : feedDir(),
                            arguments.feedUrl.value_or(feedAddress())};
    // A folder without a feed yet, as the timer's first run finds it, gives the start the error
    // "File not found"; an Update of the run that installs a feed there puts that right.
    const bool startedWithoutFeed = !holdsFeed(feed.folder);
    MainWindow window{output, feed};
    window.setUnseen();
    window.show();
    const std::size_t startErrors = output.errorsShown();
    bool feedInstalled = false;
    bool withHistory = false;
    for (const std::string& action : arguments.actions) {
        if (action == HistoryAction) {
            withHistory = true;
        } else {
            runCliAction(window, action);
            if (action == UpdateAction && startedWithoutFeed && holdsFeed(feed.folder))
                feedInstalled = true;
        }
    }
    for (const CliWatch& watch : arguments.watches)
        watchMatch(window, output, watch);
    output.printFinalState(window, withHistory);
    window.close();
    // A script can tell a failed run, an Update's above all, from a good one.
    const bool flushed = std::fflush(stdout) == 0;
    const std::size_t errors = output.errorsShown() - (feedInstalled ? startErrors : 0);
    return flushed && errors == 0 ? 0 : 1;
}
