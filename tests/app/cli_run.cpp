#include "cli_run.h"

#include <QProcess>
#include <QtGlobal>

CliResult runCli(const QStringList& arguments, const QString& workingDir,
                 const std::vector<std::pair<QString, QString>>& environment) {
    QProcess process;
    process.setWorkingDirectory(workingDir);
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    variables.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    for (const auto& [name, value] : environment)
        variables.insert(name, value);
    process.setProcessEnvironment(variables);
    process.start(QStringLiteral(BRENLOW_CLI), arguments);
    // A run still going after a minute is stuck (none here takes seconds): it is killed, so that
    // the test fails instead of hanging, and never passes for a run that ended well.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return {-1, process.readAllStandardOutput(), "(killed: still running after a minute)"};
    }
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

bool ranWell(const CliResult& result) {
    if (result.exitCode != 0)
        qWarning("brenlow-cli ended with exit status %d:\n%s", result.exitCode,
                 result.err.constData());
    return result.exitCode == 0;
}
