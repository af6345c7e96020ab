#include "Commands.h"

#include "core/common/DisplayName.h"
#include "core/telemetry/TelemetryReaderRegistry.h"
#include "core/telemetry/TelemetryShift.h"
#include "core/telemetry/TelemetryText.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <optional>

namespace trevano::cli {

namespace {

void writeToStdout(const QByteArray& bytes) {
    QFile out;
    if (out.open(stdout, QIODevice::WriteOnly))
        out.write(bytes);
}

} // namespace

// telemetry FILE [--gpx] [--shift-ms N]: the GPS fixes and acceleration of a recording,
// whatever camera wrote it, and a car's own signals when it gave them, as CSV (or the
// fixes as GPX), moved by N ms when asked.
int runTelemetry(const QStringList& arguments) {
    QTextStream err(stderr);
    QString path;
    bool gpx = false;
    std::int32_t shift_ms = 0;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QLatin1String("--gpx")) {
            gpx = true;
        } else if (a == QLatin1String("--shift-ms")) {
            if (i + 1 >= arguments.size()) {
                err << "trevano-cli telemetry: --shift-ms needs a number of milliseconds\n";
                return 2;
            }
            QString problem;
            const std::optional<std::int32_t> shift = TelemetryShift::parseMs(arguments[++i], &problem);
            if (!shift) {
                err << "trevano-cli telemetry: --shift-ms: " << DisplayName::singleLine(problem) << "\n";
                return 2;
            }
            shift_ms = *shift;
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
    const Telemetry telemetry = TelemetryShift::applied(result.telemetry, shift_ms);
    // The same text as a clip's side files (TelemetryText).
    writeToStdout(gpx ? TelemetryText::gpx(telemetry, QFileInfo(path).fileName())
                      : TelemetryText::csv(telemetry));
    if (telemetry.defect) {
        // What was read is listed; the record that did not read is named, like sensors does.
        err << "trevano-cli telemetry: " << path << ": " << DisplayName::singleLine(telemetry.defect->message)
            << "\n";
        return 1;
    }
    return 0;
}

} // namespace trevano::cli
