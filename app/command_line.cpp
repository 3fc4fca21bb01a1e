#include "app/command_line.h"

#include "build_config.h"
#include "feed/feed_address.h"

#include <QCommandLineParser>

namespace {

struct WindowOptions {
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")},
                            QStringLiteral("Show this help and exit.")};
    QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")},
                               QStringLiteral("Show the version and exit.")};
    QCommandLineOption feedUrl{
        QStringLiteral("feed-url"),
        QStringLiteral("Fetch the odds feed from <url> (http or https) instead of the "
                       "operator's server."),
        QStringLiteral("url")};

    void addTo(QCommandLineParser& parser) const {
        // "-platform" is one unknown option, not the letters p, l, a and so on.
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser.addOptions({help, version, feedUrl});
    }
};

} // namespace

void parseArguments(QCommandLineParser& parser, const std::vector<std::string>& args) {
    // Latin-1 both ways keeps every byte of a folder or address; the first word is no argument.
    QStringList qtArgs{QString{}};
    for (const std::string& arg : args)
        qtArgs += QString::fromLatin1(arg.data(), static_cast<qsizetype>(arg.size()));
    if (!parser.parse(qtArgs))
        throw UsageError(parser.errorText().toLatin1().toStdString());
}

WindowArguments parseWindowArguments(const std::vector<std::string>& args) {
    QCommandLineParser parser;
    const WindowOptions options;
    options.addTo(parser);
    parseArguments(parser, args);
    if (!parser.positionalArguments().isEmpty())
        throw UsageError("unexpected argument " +
                         parser.positionalArguments().first().toLatin1().toStdString());

    WindowArguments parsed;
    parsed.help = parser.isSet(options.help);
    parsed.version = parser.isSet(options.version);
    if (parser.isSet(options.feedUrl))
        parsed.feedUrl = parser.value(options.feedUrl).toLatin1().toStdString();
    // Any other scheme could read a local file or speak another protocol.
    if (parsed.feedUrl && !isFeedAddress(*parsed.feedUrl))
        throw UsageError(NotAFeedAddress);
    return parsed;
}

std::string invokedName(const char* argv0) {
    const std::string path = argv0 ? argv0 : "";
    const std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string windowUsage(const std::string& program) {
    return "usage: " + program + " [--feed-url URL]\n";
}

std::string windowHelp(const std::string& program) {
    QCommandLineParser parser;
    const WindowOptions options;
    options.addTo(parser);
    // Qt's help starts with its own usage line, which would name the program by its path.
    const QString qtHelp = parser.helpText();
    return windowUsage(program) + "Shows a sportsbook's current odds.\n\n" +
           qtHelp.mid(qtHelp.indexOf(QStringLiteral("Options:"))).toStdString();
}

std::string windowVersion() {
    return std::string{"Brenlow "} + build_config::Version + '\n';
}
