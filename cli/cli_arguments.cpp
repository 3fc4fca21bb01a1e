/*
 * Parses and describes brenlow-cli's command line with Qt's QCommandLineParser. CliOptions
 * declares each option once. Both parseCliArguments and cliHelp build their parser from it, so the
 * help and the parsing never disagree. parseCliArguments turns values into Latin-1 strings and
 * checks the format, every --watch and --unwatch, every action word and the feed address. It
 * throws UsageError on the first fault, before any action runs. cliUsage and cliHelp share the
 * usage line and the tail of actions and exit statuses.
 */
#include "cli/cli_arguments.h"

#include "build_config.h"
#include "cli/cli_driver.h"
#include "feed/feed_address.h"

#include <QCommandLineParser>
#include <algorithm>

namespace {

const char UsageLine[] = "usage: brenlow-cli [--dir DIR] [--feed-url URL] [--format FORMAT]\n"
                         "                   [--watch MATCH] [--unwatch MATCH] [ACTION ...]\n";

// The words of OutputFormatWords joined by ", ". They are used both in --format's help and in its
// usage error.
QString formatChoices() {
    QStringList words;
    for (const std::string_view word : OutputFormatWords)
        words += QString::fromLatin1(word.data(), static_cast<qsizetype>(word.size()));
    return words.join(QStringLiteral(", "));
}

// Every option of brenlow-cli, declared once for parsing and for --help.
struct CliOptions {
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")},
                            QStringLiteral("Show this help and exit.")};
    QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")},
                               QStringLiteral("Show the version and exit.")};
    QCommandLineOption dir{QStringLiteral("dir"),
                           QStringLiteral("Keep odds.xml in <dir> instead of the usual folder."),
                           QStringLiteral("dir")};
    QCommandLineOption feedUrl{
        QStringLiteral("feed-url"),
        QStringLiteral("Fetch the odds feed from <url> (http or https) instead of the "
                       "operator's server."),
        QStringLiteral("url")};
    // The default "text" is what value() returns when --format is absent, so findOutputFormat
    // always has a word to check.
    QCommandLineOption format{
        QStringLiteral("format"),
        QStringLiteral("Print as <format>: ") + formatChoices() +
            QStringLiteral(" (text by default; tsv prints the table alone, boxes go to "
                           "standard error)."),
        QStringLiteral("format"), QStringLiteral("text")};
    QCommandLineOption watch{
        QStringLiteral("watch"),
        QStringLiteral("After the actions, watch <match> of the table they leave, given as "
                       "\"DATE|TEAM 1|TEAM 2\" as the table shows them; may be repeated."),
        QStringLiteral("match")};
    QCommandLineOption unwatch{QStringLiteral("unwatch"),
                               QStringLiteral("After the actions, stop watching <match>, given "
                                              "as for --watch; may be repeated."),
                               QStringLiteral("match")};

    // Our own --help and --version: Qt's would add --help-all, for Qt options that
    // brenlow-cli never passes on.
    void addTo(QCommandLineParser& parser) const {
        // "-platform" is one unknown option, not the letters p, l, a and so on.
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser.addOptions({help, version, dir, feedUrl, format, watch, unwatch});
    }
};

// The actions and the exit statuses, ending with a line feed.
std::string actionsAndExitStatus() {
    std::string text = "actions: ";
    // cliActionWords breaks lines with a line feed. Each break becomes a line feed plus nine
    // spaces, the width of "actions: ", so wrapped words line up under the first.
    for (const char c : cliActionWords(72))
        text += c == '\n' ? std::string{"\n         "} : std::string{c};
    return text + "\nexit status: 0, 1 when an error box was shown (the wait message is none), "
                  "2 for a usage error\n";
}

} // namespace

std::string cliUsage() {
    return UsageLine + actionsAndExitStatus();
}

std::string cliHelp() {
    QCommandLineParser parser;
    const CliOptions options;
    options.addTo(parser);
    // Qt's help starts with its own usage line, which names no program without an application.
    const QString qtHelp = parser.helpText();
    // Starting at Qt's "Options:" heading drops Qt's own usage line, which is replaced by
    // UsageLine.
    const qsizetype optionsStart = qtHelp.indexOf(QStringLiteral("Options:"));
    return std::string{UsageLine} +
           "Drives the Brenlow window without a display and prints what it shows.\n\n" +
           qtHelp.mid(optionsStart).toStdString() + '\n' + actionsAndExitStatus();
}

std::string cliVersion() {
    return std::string{"brenlow-cli "} + build_config::Version + '\n';
}

CliArguments parseCliArguments(const std::vector<std::string>& args) {
    QCommandLineParser parser;
    const CliOptions options;
    options.addTo(parser);
    parseArguments(parser, args);

    CliArguments parsed;
    parsed.help = parser.isSet(options.help);
    parsed.version = parser.isSet(options.version);
    if (parser.isSet(options.dir))
        parsed.dir = parser.value(options.dir).toLatin1().toStdString();
    if (parser.isSet(options.feedUrl))
        parsed.feedUrl = parser.value(options.feedUrl).toLatin1().toStdString();
    // Either the given word or the default "text".
    const std::string format = parser.value(options.format).toLatin1().toStdString();
    const std::optional<OutputFormat> knownFormat = findOutputFormat(format);
    if (!knownFormat)
        throw UsageError("--format must be one of " + formatChoices().toStdString());
    parsed.format = *knownFormat;
    // In the order given, --watch and --unwatch alike, so that the last one of a match holds.
    for (const QString& name : parser.optionNames()) {
        if (name != options.watch.names().front() && name != options.unwatch.names().front())
            continue;
        const bool watched = name == options.watch.names().front();
        const std::size_t index = static_cast<std::size_t>(
            std::count_if(parsed.watches.begin(), parsed.watches.end(),
                          [&](const CliWatch& each) { return each.watched == watched; }));
        const QStringList values = parser.values(watched ? options.watch : options.unwatch);
        // The value must split on '|' into exactly three parts. "D|T1" or "D|T1|T2|X" is a usage
        // error, while empty parts pass.
        const QList<QByteArray> parts = values[static_cast<qsizetype>(index)].toLatin1().split('|');
        if (parts.size() != 3)
            throw UsageError("--" + name.toStdString() + " takes \"DATE|TEAM 1|TEAM 2\"");
        parsed.watches.push_back(
            {parts[0].toStdString(), parts[1].toStdString(), parts[2].toStdString(), watched});
    }
    // Every positional argument must be an action word; one unknown word rejects the whole command
    // line.
    for (const QString& action : parser.positionalArguments()) {
        const std::string word = action.toLatin1().toStdString();
        if (!isCliAction(word))
            throw UsageError("unknown action " + word);
        parsed.actions.push_back(word);
    }
    // Any other scheme could read a local file or speak another protocol.
    if (parsed.feedUrl && !isFeedAddress(*parsed.feedUrl))
        throw UsageError(NotAFeedAddress);
    return parsed;
}
