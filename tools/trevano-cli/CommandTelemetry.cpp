#include "Commands.h"

#include "core/common/DisplayName.h"
#include "core/telemetry/TelemetryReaderRegistry.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <QXmlStreamWriter>

namespace trevano::cli {

namespace {

QString fixed(double value, int decimals) {
    return QString::number(value, 'f', decimals);
}

QString optionalFixed(const std::optional<double>& value, int decimals, double scale = 1.0) {
    return value ? fixed(*value * scale, decimals) : QString();
}

QString utcText(const std::optional<qint64>& utc_ms) {
    return utc_ms ? QDateTime::fromMSecsSinceEpoch(*utc_ms, Qt::UTC).toString(Qt::ISODateWithMs) : QString();
}

void printCsv(QTextStream& out, const Telemetry& telemetry) {
    out << telemetry.format_name << "\n";
    out << "time_ms,utc,latitude,longitude,altitude_m,speed_kmh,course_deg\n";
    for (const GpsFix& fix : telemetry.fixes) {
        out << fix.time_ms << ',' << utcText(fix.utc_ms) << ',';
        // A fix written while the receiver searched has its times and nothing more.
        if (fix.isValid())
            out << fixed(fix.latitude_deg, 7) << ',' << fixed(fix.longitude_deg, 7) << ','
                << optionalFixed(fix.altitude_m, 2) << ','
                << optionalFixed(fix.speed_mps, 2, 1.0 / GpsFix::kMetresPerSecondPerKmh) << ','
                << optionalFixed(fix.course_deg, 2) << '\n';
        else
            out << ",,,,\n";
    }
    out << "\ntime_ms,x_g,y_g,z_g\n";
    for (const AccelerationSample& s : telemetry.acceleration)
        out << s.time_ms << ',' << fixed(s.x_g, 6) << ',' << fixed(s.y_g, 6) << ',' << fixed(s.z_g, 6)
            << '\n';
}

// GPX 1.1: one track of the valid fixes, with height and time where the file gave them.
void printGpx(const Telemetry& telemetry, const QString& path) {
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly))
        return;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument(QStringLiteral("1.0"));
    xml.writeStartElement(QStringLiteral("gpx"));
    xml.writeDefaultNamespace(QStringLiteral("http://www.topografix.com/GPX/1/1"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.1"));
    xml.writeAttribute(QStringLiteral("creator"), QStringLiteral("Trevano"));
    xml.writeStartElement(QStringLiteral("trk"));
    xml.writeTextElement(QStringLiteral("name"), QFileInfo(path).fileName());
    xml.writeTextElement(QStringLiteral("src"), telemetry.format_name);
    xml.writeStartElement(QStringLiteral("trkseg"));
    for (const GpsFix& fix : telemetry.fixes) {
        if (!fix.isValid())
            continue;
        xml.writeStartElement(QStringLiteral("trkpt"));
        xml.writeAttribute(QStringLiteral("lat"), fixed(fix.latitude_deg, 7));
        xml.writeAttribute(QStringLiteral("lon"), fixed(fix.longitude_deg, 7));
        if (fix.altitude_m)
            xml.writeTextElement(QStringLiteral("ele"), fixed(*fix.altitude_m, 2));
        if (fix.utc_ms)
            xml.writeTextElement(QStringLiteral("time"), utcText(fix.utc_ms));
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
}

} // namespace

// telemetry FILE [--gpx]: the GPS fixes and acceleration of a recording, whatever camera
// wrote it, as CSV (or the fixes as GPX).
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
    if (gpx) {
        printGpx(result.telemetry, path);
    } else {
        QTextStream out(stdout);
        printCsv(out, result.telemetry);
    }
    if (result.telemetry.defect) {
        // What was read is listed; the record that did not read is named, like sensors does.
        err << "trevano-cli telemetry: " << path << ": "
            << DisplayName::singleLine(result.telemetry.defect->message) << "\n";
        return 1;
    }
    return 0;
}

} // namespace trevano::cli
