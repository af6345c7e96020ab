/*
 * Implements the events command. It reads the telemetry of one recording, or of one trip of a card
 * folder, and shifts it by the requested milliseconds. It then runs the driving-event detector on
 * it and prints the events on stdout as CSV or JSON. runEvents parses the arguments into a source,
 * an optional trip, a shift and detection settings loaded from the stored event settings, then
 * reads, shifts, detects and formats in that order. Diagnostics go to stderr: usage errors and an
 * unknown trip return 2, read failures 1, and success 0.
 */
#include "Commands.h"

#include "core/common/DisplayName.h"
#include "core/events/DrivingEventDetector.h"
#include "core/events/DrivingEventNames.h"
#include "core/events/EventSettingsStore.h"
#include "core/events/TripTelemetry.h"
#include "core/telemetry/TelemetryReaderRegistry.h"
#include "core/telemetry/TelemetryShift.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTextStream>

#include <cmath>
#include <optional>

namespace trevano::cli {

namespace {

// Prints the message and the command's usage line on stderr and returns 2, the exit code every
// argument error of this command uses.
int usageError(const QString& message) {
    QTextStream(stderr) << "trevano-cli events: " << message << "\n"
                        << "usage: trevano-cli " << commandUsage(QStringLiteral("events")) << "\n";
    return 2;
}

// "120", "120kmh", "120km/h" or "75mph": a limit and its unit.
bool parseSpeedLimit(const QString& text, EventDetectionSettings& settings) {
    // The number takes one to four integer digits and an optional fraction, with optional spaces
    // before the unit; no unit means km/h. So "75mph" gives 75 and MilesPerHour, and "120 km/h"
    // gives 120 and KilometresPerHour. The result is what settings.problem() reports, so range
    // checks live in the settings, and the settings are written even when that check then fails.
    static const QRegularExpression kLimit(QStringLiteral("^(\\d{1,4}(?:\\.\\d+)?)\\s*(kmh|km/h|mph)?$"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = kLimit.match(text.trimmed());
    if (!m.hasMatch())
        return false;
    settings.speed_limit = m.captured(1).toDouble();
    settings.speed_unit = m.captured(2).compare(QLatin1String("mph"), Qt::CaseInsensitive) == 0
                              ? SpeedUnit::MilesPerHour
                              : SpeedUnit::KilometresPerHour;
    return settings.problem().isEmpty();
}

// g to the hundredth, seconds and speeds to the tenth.
int decimalsOf(EventPeakUnit unit) {
    return unit == EventPeakUnit::G ? 2 : 1;
}

QString csvLine(const DrivingEvent& e) {
    // Seven fields in the header's order; the unit field is followed by a comma in both branches
    // below.
    QString line = DrivingEventNames::kindName(e.kind) + QLatin1Char(',') + QString::number(e.start_ms) +
                   QLatin1Char(',') + QString::number(e.end_ms) + QLatin1Char(',') +
                   QString::number(e.peak, 'f', decimalsOf(e.unit)) + QLatin1Char(',') +
                   DrivingEventNames::unitText(e.unit) + QLatin1Char(',');
    // Without a position a single comma is added, leaving latitude and longitude empty so every
    // line still has seven fields.
    if (e.position)
        line += QString::number(e.position->latitude_deg, 'f', 7) + QLatin1Char(',') +
                QString::number(e.position->longitude_deg, 'f', 7);
    else
        line += QLatin1Char(',');
    return line;
}

// Degrees to seven decimals (about a centimetre), as the CSV prints them.
double degrees(double value) {
    // For example 12.345678951 becomes 12.345679, the same digits the CSV's seven-decimal
    // formatting shows.
    return std::round(value * 1e7) / 1e7;
}

QByteArray json(const std::vector<DrivingEvent>& events) {
    QJsonArray array;
    for (const DrivingEvent& e : events) {
        // scale is 100 for g and 10 otherwise, so a peak of 0.456 g is written as 0.46 and 12.34 s
        // as 12.3.
        const double scale = std::pow(10.0, decimalsOf(e.unit));
        array.append(QJsonObject{
            {QStringLiteral("kind"), DrivingEventNames::kindName(e.kind)},
            {QStringLiteral("start_ms"), qint64(e.start_ms)},
            {QStringLiteral("end_ms"), qint64(e.end_ms)},
            {QStringLiteral("peak"), std::round(e.peak * scale) / scale},
            {QStringLiteral("unit"), DrivingEventNames::unitText(e.unit)},
            {QStringLiteral("latitude"),
             e.position ? QJsonValue(degrees(e.position->latitude_deg)) : QJsonValue()},
            {QStringLiteral("longitude"),
             e.position ? QJsonValue(degrees(e.position->longitude_deg)) : QJsonValue()},
        });
    }
    // JSON is written even when there are no events, unlike the CSV output, which then stays
    // empty.
    return QJsonDocument(array).toJson(QJsonDocument::Indented);
}

void writeToStdout(const QByteArray& bytes) {
    // Writes the bytes straight to the stdout stream through a QFile rather than a QTextStream; if
    // opening fails nothing is printed.
    QFile out;
    if (out.open(stdout, QIODevice::WriteOnly))
        out.write(bytes);
}

} // namespace

// events FILE|FOLDER [--trip N] [--json] [--speed-limit N[kmh|mph]]: the driving events of
// a recording, or of a folder's trip N (1 unless given), one a line.
int runEvents(const QStringList& arguments) {
    QString source;
    std::optional<int> trip;
    bool as_json = false;
    std::int32_t shift_ms = 0;
    // The thresholds the user set in the viewer (Event detection); --speed-limit overrides
    // the limit.
    EventDetectionSettings settings = EventSettingsStore::load();
    // Options may come before or after the source; each option that takes a value consumes the
    // next argument with ++i.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        if (a == QLatin1String("--json")) {
            as_json = true;
        } else if (a == QLatin1String("--trip")) {
            bool ok = false;
            // ok stays false when --trip is the last argument, so a missing value and a non-number
            // both end in the usage error; 0 and negatives are refused as well.
            const int n = i + 1 < arguments.size() ? arguments.at(++i).toInt(&ok) : 0;
            if (!ok || n < 1)
                return usageError(QStringLiteral("--trip takes a trip number, 1 or more, as scan prints it"));
            trip = n;
        } else if (a == QLatin1String("--shift-ms")) {
            QString problem;
            // When the value is missing, problem stays empty and the generic message is shown;
            // otherwise parseMs's own explanation is.
            const std::optional<std::int32_t> shift =
                i + 1 < arguments.size() ? TelemetryShift::parseMs(arguments.at(++i), &problem)
                                         : std::nullopt;
            if (!shift)
                return usageError(
                    problem.isEmpty()
                        ? QStringLiteral("--shift-ms needs a number of milliseconds")
                        : QStringLiteral("--shift-ms: %1").arg(DisplayName::singleLine(problem)));
            shift_ms = *shift;
        } else if (a == QLatin1String("--speed-limit")) {
            // A later --speed-limit overrides an earlier one, and either overrides the stored
            // limit and unit.
            if (i + 1 >= arguments.size() || !parseSpeedLimit(arguments.at(++i), settings))
                return usageError(QStringLiteral("--speed-limit takes a speed from 1 to 1000, in km/h unless "
                                                 "followed by mph (120, 75mph)"));
        } else if (a.startsWith(QLatin1String("--")) || !source.isEmpty()) {
            return usageError(QStringLiteral("unexpected argument '%1'").arg(DisplayName::singleLine(a)));
        } else {
            source = a;
        }
    }
    if (source.isEmpty())
        return usageError(QStringLiteral("no recording or folder given"));
    const QFileInfo info(source);
    // A trip number only selects among a folder's trips; with a single file it is an error rather
    // than ignored.
    if (trip && !info.isDir())
        return usageError(QStringLiteral("--trip takes a folder"));

    QTextStream err(stderr);
    const QString shown = DisplayName::singleLine(source);
    Telemetry telemetry;
    if (info.isDir()) {
        const TripTelemetryReading reading =
            TripTelemetry::read(source, trip.value_or(1), TelemetryReaderRegistry::standard());
        // A trip number beyond those in the folder counts as a usage error (2); every other read
        // failure is a runtime error (1).
        if (reading.failure == TripReadFailure::NoSuchTrip) {
            err << "trevano-cli events: " << DisplayName::singleLine(reading.error) << "\n";
            return 2;
        }
        if (reading.failure != TripReadFailure::None) {
            err << "trevano-cli events: " << DisplayName::singleLine(reading.error) << "\n";
            return 1;
        }
        // Files of the trip that could not be read are reported and left out; the others are still
        // used.
        for (const QString& problem : reading.problems)
            err << "trevano-cli events: left out " << DisplayName::singleLine(problem) << "\n";
        // The command stops only when every part failed and no telemetry was read; a trip with
        // some readable files goes on.
        if (!reading.parts.empty() && qsizetype(reading.parts.size()) == reading.problems.size() &&
            reading.telemetry.empty()) {
            err << "trevano-cli events: cannot read the telemetry of any file of trip " << trip.value_or(1)
                << " in " << shown << "\n";
            return 1;
        }
        telemetry = reading.telemetry;
    } else {
        const TelemetryResult result = TelemetryReaderRegistry::standard().read(source);
        if (result.status == TelemetryStatus::Unreadable) {
            err << "trevano-cli events: cannot read " << shown << ": "
                << DisplayName::singleLine(result.error) << "\n";
            return 1;
        }
        // A defect still leaves the telemetry read before it, which is used after the warning.
        if (result.telemetry.defect)
            err << "trevano-cli events: " << shown << ": "
                << DisplayName::singleLine(result.telemetry.defect->message)
                << " (what came before it was read)\n";
        telemetry = result.telemetry;
    }

    // Events are found on the telemetry as the viewer shows it against the picture.
    telemetry = TelemetryShift::applied(std::move(telemetry), shift_ms);
    // Detection uses the loaded settings, with the limit from --speed-limit when given.
    const DrivingEventDetection detection = DrivingEventDetector(settings).detect(telemetry);
    // When braking and acceleration fall back to the GPS speed, the note tells why: readings
    // present but constant, or no readings at all.
    if (detection.manoeuvres_from == EventMeasurement::GpsSpeed)
        err << "trevano-cli events: "
            << (telemetry.hasAcceleration() ? "the G-sensor's readings never change"
                                            : "the recording has no G-sensor readings")
            << ": braking and acceleration are measured from the GPS speed's changes\n";
    if (as_json) {
        writeToStdout(json(detection.events));
        return 0;
    }
    // No events, no lines: not even the header.
    if (detection.events.empty())
        return 0;
    QTextStream out(stdout);
    // The header's column order is the one csvLine writes.
    out << "kind,start_ms,end_ms,peak,unit,latitude,longitude\n";
    for (const DrivingEvent& e : detection.events)
        out << csvLine(e) << "\n";
    return 0;
}

} // namespace trevano::cli
