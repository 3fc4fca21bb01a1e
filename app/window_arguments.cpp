/*
 * Parses the window's command line: help, version and an optional --feed-url, returning either the
 * built-in feed address or a checked http(s) one.
 */
#include "app/window_arguments.h"

#include "feed/feed_address.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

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
        // showHelp() prints the help and exits with status 2, so a stray positional argument ends
        // the process here.
        parser.showHelp(2);
    }
    // Without --feed-url, the built-in address from feedAddress() is used.
    if (!parser.isSet(feedUrl))
        return feedAddress();
    const std::string url = parser.value(feedUrl).toStdString();
    // Any other scheme could read a local file or speak another protocol.
    if (!isFeedAddress(url)) {
        std::fputs("brenlow: --feed-url must be an http:// or https:// address\n", stderr);
        // A URL that isFeedAddress rejects also ends the process with status 2.
        parser.showHelp(2);
    }
    return url;
}
