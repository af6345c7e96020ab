#pragma once

#include "TestPaths.h"

#include "core/recording/RecordingOptions.h"
#include "core/recording/SensorSampleEncoder.h"

#include <QByteArray>
#include <QDir>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <vector>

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

// The folders a program run by a test keeps its preferences, library and caches in, unless
// the test gives its own: private to this test program's run (so the user's own are never
// read or changed, and tests run at once do not share them), kept from one run of the
// program to the next within it, removed at its end.
inline const QString& privateHome() {
    static QTemporaryDir home(QDir::tempPath() + QStringLiteral("/trevano-test-home-XXXXXX"));
    static const QString path = home.path();
    return path;
}

// Starts program and waits for its end; false when it was still running at the time limit
// and was killed.
inline bool runToEnd(QProcess& process, const QString& program, const QStringList& arguments,
                     const CliOptions& options) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        environment.insert(QString::fromLatin1(name),
                           privateHome() + QLatin1Char('/') + QString::fromLatin1(name).toLower());
    for (auto it = options.environment.begin(); it != options.environment.end(); ++it)
        environment.insert(it.key(), it.value());
    process.setProcessEnvironment(environment);
    if (options.in_child)
        process.setChildProcessModifier(options.in_child);
    process.start(program, arguments);
    if (process.waitForFinished(options.timeout_ms))
        return true;
    process.kill();
    process.waitForFinished();
    return false;
}

inline CliRun runCli(const QStringList& arguments, const CliOptions& options = {}) {
    QProcess process;
    CliRun run;
    run.finished = runToEnd(process, cliProgram(), arguments, options);
    run.status = process.exitStatus();
    run.exit_code = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// What a run printed, byte for byte and as lines (trimmed, split at newlines), for tests
// that compare the program's output with the figures they expect. exit_code is -1 when
// the program crashed or was killed at the time limit; after a kill nothing is kept.
struct CliOutput {
    int exit_code = -1;
    QByteArray out;
    QList<QByteArray> lines;
    QByteArray err;
};

// Runs program (the tests pass the path CMake gives them) with TZ=UTC, so local times
// print the same on every machine; options add limits or other variables.
inline CliOutput runCliInUtc(const QString& program, const QStringList& arguments, CliOptions options) {
    options.environment.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    QProcess process;
    CliOutput output;
    if (!runToEnd(process, program, arguments, options))
        return output;
    output.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    output.out = process.readAllStandardOutput();
    output.lines = output.out.isEmpty() ? QList<QByteArray>{} : output.out.trimmed().split('\n');
    output.err = process.readAllStandardError();
    return output;
}

inline CliOutput runCliInUtc(const QString& program, const QStringList& arguments, int timeout_ms) {
    CliOptions options;
    options.timeout_ms = timeout_ms;
    return runCliInUtc(program, arguments, options);
}

// The recorder's samples whose printed figures the CLI tests compare: two G-sensor
// readings, a GPS record of a receiver still searching and two fixes on 2014-05-23 at 10
// and 55.3 knots.
inline std::vector<SensorSample> knownRecorderSamples() {
    const auto rmc = [](const char* knots) {
        return QByteArray("$GPRMC,123519.000,A,3723.2475,N,12158.3416,W,") + knots + ",84.4,230514,,,A*00";
    };
    return {
        {0, SensorSampleEncoder::gSensor(127, 0, 255)},
        {50, SensorSampleEncoder::gps("$GPRMC,123518.000,V,,,,,,,230514,,,N*00")},
        {100, SensorSampleEncoder::gSensor(191, 32, 127)},
        {1000, SensorSampleEncoder::gps(rmc("10.0"))},
        {1900, SensorSampleEncoder::gps(rmc("55.3"))},
    };
}

} // namespace trevano::test
