#include "core/telemetry/TelemetryText.h"

#include "core/telemetry/VehicleSignalText.h"

#include <QBuffer>
#include <QDateTime>
#include <QTextStream>
#include <QXmlStreamWriter>

namespace trevano {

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

} // namespace

QByteArray TelemetryText::csv(const Telemetry& telemetry) {
    QByteArray bytes;
    QTextStream out(&bytes, QIODevice::WriteOnly);
    out << telemetry.format_name << "\n";
    out << "time_ms,utc,latitude,longitude,altitude_m,speed_kmh,course_deg\n";
    for (const GpsFix& fix : telemetry.fixes) {
        out << fix.time_ms << ',' << utcText(fix.utc_ms) << ',';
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
    if (telemetry.hasVehicleSignals()) {
        out << "\ntime_ms,speed_kmh,accelerator_pct,steering_deg,brake,blinker,gear,autopilot\n";
        for (const VehicleSignalSample& s : telemetry.vehicle_signals)
            out << s.time_ms << ',' << optionalFixed(s.speed_mps, 2, 1.0 / GpsFix::kMetresPerSecondPerKmh)
                << ',' << optionalFixed(s.accelerator_percent, 1) << ',' << optionalFixed(s.steering_deg, 1)
                << ',' << VehicleSignalText::csvWord(s.brake) << ',' << VehicleSignalText::csvWord(s.blinker)
                << ',' << VehicleSignalText::csvWord(s.gear) << ',' << VehicleSignalText::csvWord(s.autopilot)
                << '\n';
    }
    out.flush();
    return bytes;
}

QByteArray TelemetryText::gpx(const Telemetry& telemetry, const QString& track_name) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter xml(&buffer);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument(QStringLiteral("1.0"));
    xml.writeStartElement(QStringLiteral("gpx"));
    xml.writeDefaultNamespace(QStringLiteral("http://www.topografix.com/GPX/1/1"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.1"));
    xml.writeAttribute(QStringLiteral("creator"), QStringLiteral("Trevano"));
    xml.writeStartElement(QStringLiteral("trk"));
    xml.writeTextElement(QStringLiteral("name"), track_name);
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
    return bytes;
}

} // namespace trevano
