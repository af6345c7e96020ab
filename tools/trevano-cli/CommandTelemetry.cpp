#include "Commands.h"

#include "core/common/DisplayName.h"
#include "core/telemetry/TelemetryReaderRegistry.h"
#include "core/telemetry/TelemetryText.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace trevano::cli {

namespace {

void writeToStdout(const QByteArray& bytes) {
    QFile out;
    if (out.open(stdout, QIODevice::WriteOnly))
        out.write(bytes);
}

} // namespace

// telemetry FILE [--gpx]: the GPS fixes and acceleration of a recording, whatever camera
// wrote it, and a car's own signals when it gave them, as CSV (or the fixes as GPX).
int runTelemetry(const QStringList& arguments) {
    QTextStream err(stderr);
    QString path;
    bool gpx = false;
    for (const QString& a : arguments) {
        if (a == QLatin1String("--gpx")) {
            gpx = true;
        } else if (a.startsWith(QLatin1String("--")) || !path.isEmpty()) {
            err << "trevano-cli telemetry: unexpected argument '" << a << "'\n";
            return 2;
        } else {
            path = a;
        }
    }
    if (path.isEmpty()) {
        err << "trevano-cli telemetry: no file given\n";
        return 2;
    }
    const TelemetryResult result = TelemetryReaderRegistry::standard().read(path);
    if (result.status == TelemetryStatus::Unreadable) {
        err << "trevano-cli telemetry: cannot read " << path << ": " << DisplayName::singleLine(result.error)
            << "\n";
        return 1;
    }
    if (result.status == TelemetryStatus::NoTelemetry) {
        QTextStream(stdout) << "no telemetry\n";
        return 0;
    }
    // The same text as a clip's side files (TelemetryText).
    writeToStdout(gpx ? TelemetryText::gpx(result.telemetry, QFileInfo(path).fileName())
                      : TelemetryText::csv(result.telemetry));
    if (result.telemetry.defect) {
        // What was read is listed; the record that did not read is named, like sensors does.
        err << "trevano-cli telemetry: " << path << ": "
            << DisplayName::singleLine(result.telemetry.defect->message) << "\n";
        return 1;
    }
    return 0;
}

} // namespace trevano::cli
