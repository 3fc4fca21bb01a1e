#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

struct CliResult {
    int exitCode;
    QByteArray out;
    QByteArray err;
};

// Runs the built brenlow-cli under LC_ALL=C and waits for it to end.
CliResult runCli(const QStringList& arguments, const QString& workingDir = {});
