#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

struct CliResult {
    int exitCode;
    QByteArray out;
    QByteArray err;
};

// Runs the built brenlow-cli under LC_ALL=C and `environment`, and waits for it to end; one still
// running after a minute is killed and gives exit code -1.
CliResult runCli(const QStringList& arguments, const QString& workingDir = {},
                 const std::vector<std::pair<QString, QString>>& environment = {});

// True when the run ended with exit status 0; otherwise prints its status and error output, so
// that a failing test shows why.
bool ranWell(const CliResult& result);
