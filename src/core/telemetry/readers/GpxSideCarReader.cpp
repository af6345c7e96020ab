#include "core/telemetry/readers/GpxSideCarReader.h"

#include "core/telemetry/SideCarFile.h"
#include "core/telemetry/TelemetryFile.h"

#include <QDateTime>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <limits>

namespace trevano {

namespace {

const QStringList& extensions() {
    static const QStringList list{QStringLiteral("gpx")};
    return list;
}

bool hasGpxRoot(const QByteArray& head) {
    QXmlStreamReader xml(head);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement)
            return xml.name() == QLatin1String("gpx");
        if (xml.hasError())
            return false;
    }
    return false;
}

std::optional<double> number(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

// One 'trkpt' as read, before its time is made relative to the track's start.
struct Point {
    GpsFix fix;
    std::optional<qint64> utc_ms;
};

// Reads the point whose start tag the reader is on, up to its end tag. Speed and course
// are GPX 1.0 elements; GPX 1.1 files keep them in extensions, read by their local names.
Point readPoint(QXmlStreamReader& xml) {
    Point point;
    const auto latitude = number(xml.attributes().value(QLatin1String("lat")).toString());
    const auto longitude = number(xml.attributes().value(QLatin1String("lon")).toString());
    if (latitude && longitude && GpsFix::isOnTheGlobe(*latitude, *longitude)) {
        point.fix.latitude_deg = *latitude;
        point.fix.longitude_deg = *longitude;
    } else {
        point.fix.validity = FixValidity::NotValid;
    }
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            --depth;
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QString name = xml.name().toString();
        if (name == QLatin1String("ele")) {
            point.fix.altitude_m = number(xml.readElementText());
        } else if (name == QLatin1String("time")) {
            const QDateTime time = QDateTime::fromString(xml.readElementText().trimmed(), Qt::ISODateWithMs);
            if (time.isValid())
                point.utc_ms = time.toMSecsSinceEpoch();
        } else if (name == QLatin1String("speed")) {
            if (const auto speed = number(xml.readElementText()); speed && *speed >= 0)
                point.fix.speed_mps = speed;
        } else if (name == QLatin1String("course")) {
            if (const auto course = number(xml.readElementText()); course && *course >= 0 && *course <= 360)
                point.fix.course_deg = course;
        } else if (name == QLatin1String("fix")) {
            if (xml.readElementText().trimmed() == QLatin1String("none"))
                point.fix.validity = FixValidity::NotValid;
        } else {
            ++depth; // an element holding others (extensions): its children are read too
        }
    }
    if (!point.fix.isValid()) {
        point.fix.latitude_deg = 0;
        point.fix.longitude_deg = 0;
        point.fix.altitude_m.reset();
        point.fix.speed_mps.reset();
        point.fix.course_deg.reset();
    }
    return point;
}

} // namespace

QString GpxSideCarReader::name() const {
    return kName;
}

bool GpxSideCarReader::claims(TelemetryFile& file) const {
    const std::optional<QByteArray> head = SideCarFile::readBeside(file.path(), extensions(), kHeadBytes);
    return head && hasGpxRoot(*head);
}

TelemetryReadResult GpxSideCarReader::read(TelemetryFile& file) const {
    TelemetryReadResult result;
    const std::optional<QByteArray> bytes = SideCarFile::readBeside(file.path(), extensions());
    if (!bytes) {
        result.error = QStringLiteral("the GPX file beside the recording cannot be read");
        return result;
    }
    std::vector<Point> points;
    QXmlStreamReader xml(*bytes);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("trkpt")) {
            Point point = readPoint(xml);
            // A point without a time cannot be placed in the recording.
            if (point.utc_ms && !xml.hasError())
                points.push_back(point);
        }
    }
    Telemetry& telemetry = result.telemetry;
    if (xml.hasError())
        telemetry.defect = TelemetryDefect{QStringLiteral("the GPX file is damaged at line %1: %2")
                                               .arg(xml.lineNumber())
                                               .arg(xml.errorString()),
                                           points.size(), 0};
    if (points.empty()) {
        result.error = QStringLiteral("the GPX file holds no track point with a time");
        return result;
    }
    const qint64 start = std::min_element(points.begin(), points.end(), [](const Point& a, const Point& b) {
                             return *a.utc_ms < *b.utc_ms;
                         })->utc_ms.value();
    telemetry.fixes.reserve(points.size());
    for (Point& point : points) {
        const qint64 elapsed = *point.utc_ms - start;
        point.fix.time_ms = elapsed > qint64(std::numeric_limits<std::uint32_t>::max())
                                ? std::numeric_limits<std::uint32_t>::max()
                                : std::uint32_t(elapsed);
        point.fix.utc_ms = point.utc_ms;
        telemetry.fixes.push_back(point.fix);
    }
    std::stable_sort(telemetry.fixes.begin(), telemetry.fixes.end(),
                     [](const GpsFix& a, const GpsFix& b) { return a.time_ms < b.time_ms; });
    return result;
}

} // namespace trevano
