#pragma once

#include "TestPaths.h"

#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

// Runs the command-line program built beside the tests and keeps what it printed.
namespace trevano::test {

struct CliRun {
    bool finished = false; // false: it was still running at the time limit and was killed
    QProcess::ExitStatus status = QProcess::CrashExit;
    int exit_code = -1;
    QString out;
    QString err;
};

struct CliOptions {
    QMap<QString, QString> environment; // added to the test's own
    int timeout_ms = 60000;
    std::function<void()> in_child; // runs in the child before the program starts
};

inline QString cliProgram() {
    return programDir() + QStringLiteral("/trevano-cli");
}

inline CliRun runCli(const QStringList& arguments, const CliOptions& options = {}) {
    QProcess process;
    if (!options.environment.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (auto it = options.environment.begin(); it != options.environment.end(); ++it)
            environment.insert(it.key(), it.value());
        process.setProcessEnvironment(environment);
    }
    if (options.in_child)
        process.setChildProcessModifier(options.in_child);
    process.start(cliProgram(), arguments);
    CliRun run;
    run.finished = process.waitForFinished(options.timeout_ms);
    if (!run.finished) {
        process.kill();
        process.waitForFinished();
    }
    run.status = process.exitStatus();
    run.exit_code = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

} // namespace trevano::test
