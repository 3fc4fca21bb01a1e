#include "app/application.h"
#include "app/main_window.h"
#include "feed/feed_address.h"
#include "platform/qt/desktop_output.h"

#include <QApplication>
#include <QCommandLineParser>
#include <cstdio>

namespace {

// brenlow [--feed-url URL], with --help and --version. Prints help, the version or a usage
// error and ends the process when asked or when an argument is wrong; otherwise returns the
// feed address to use: URL, or the built-in one.
std::string windowFeedUrl(const QCoreApplication& application) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Shows a sportsbook's current odds."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption feedUrl{
        QStringLiteral("feed-url"),
        QStringLiteral("Fetch the odds feed from <url> instead of the operator's server."),
        QStringLiteral("url")};
    parser.addOption(feedUrl);
    parser.process(application);
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "brenlow: unexpected argument %s\n",
                     qPrintable(parser.positionalArguments().first()));
        parser.showHelp(2);
    }
    if (!parser.isSet(feedUrl))
        return feedAddress();
    const std::string url = parser.value(feedUrl).toStdString();
    // Any other scheme could read a local file or speak another protocol.
    if (!isFeedAddress(url)) {
        std::fprintf(stderr, "brenlow: %s\n", NotAFeedAddress);
        parser.showHelp(2);
    }
    return url;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication application{argc, argv};
    setUpApplication();
    const std::string feedUrl = windowFeedUrl(application);
    DesktopOutput output;
    MainWindow window{output, {feedDir(), feedUrl}};
    window.show();
    return application.exec();
}
