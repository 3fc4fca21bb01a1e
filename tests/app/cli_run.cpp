#include "cli_run.h"

#include <QProcess>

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
    process.waitForFinished(60000);
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}
