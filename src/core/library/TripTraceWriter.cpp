/*
 * Turns a trip's track into GPX or KML bytes with QXmlStreamWriter and saves either through
 * AtomicFile. GPX keeps each segment as its own trkseg. KML joins all segments into one LineString
 * and adds a TimeSpan from the earliest and latest known times. Both documents share
 * KmlTraceWriter's number text and the same indented XML prologue.
 */
#include "core/library/TripTraceWriter.h"

#include "core/library/AtomicFile.h"
#include "core/library/KmlTraceWriter.h"

#include <QDateTime>
#include <QXmlStreamWriter>

#include <algorithm>

namespace trevano {

namespace {

QString number(double value) {
    return KmlTraceWriter::coordinateText(value);
}

// Times are written in UTC with milliseconds, so 0 becomes 1970-01-01T00:00:00.000Z.
QString timeText(qint64 utc_ms) {
    return QDateTime::fromMSecsSinceEpoch(utc_ms, Qt::UTC).toString(Qt::ISODateWithMs);
}

// The indent is two spaces. The caller writes the root element next.
void startDocument(QXmlStreamWriter& xml) {
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument(QStringLiteral("1.0"));
}

} // namespace

QByteArray TripTraceWriter::gpxDocument(const TripTrack& track) {
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    startDocument(xml);
    xml.writeStartElement(QStringLiteral("gpx"));
    xml.writeDefaultNamespace(QLatin1String(kGpxNamespace));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.1"));
    xml.writeAttribute(QStringLiteral("creator"), QStringLiteral("Trevano"));
    xml.writeStartElement(QStringLiteral("trk"));
    // The name goes in as element text, so the writer escapes any XML characters it holds.
    xml.writeTextElement(QStringLiteral("name"), track.name);
    for (const TripSegment& segment : track.segments) {
        xml.writeStartElement(QStringLiteral("trkseg"));
        for (const TripPoint& point : segment.points) {
            xml.writeStartElement(QStringLiteral("trkpt"));
            xml.writeAttribute(QStringLiteral("lat"), number(point.latitude_deg));
            xml.writeAttribute(QStringLiteral("lon"), number(point.longitude_deg));
            // GPX puts the height before the time.
            if (point.altitude_m)
                xml.writeTextElement(QStringLiteral("ele"), number(*point.altitude_m));
            if (point.utc_ms)
                xml.writeTextElement(QStringLiteral("time"), timeText(*point.utc_ms));
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    // Closes trk and then gpx.
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

QByteArray TripTraceWriter::kmlDocument(const TripTrack& track) {
    // The segments are joined in their order, so the KML line runs straight from one recording's
    // last fix to the next recording's first.
    QList<TripPoint> points;
    for (const TripSegment& segment : track.segments)
        points += segment.points;
    // Only points with a time count. If no point has one, both stay empty and no TimeSpan is
    // written.
    std::optional<qint64> first_ms, last_ms;
    for (const TripPoint& point : points) {
        if (!point.utc_ms)
            continue;
        // This takes the minimum and maximum rather than the first and last timed points, so the
        // span holds whatever the order of the points.
        first_ms = first_ms ? std::min(*first_ms, *point.utc_ms) : *point.utc_ms;
        last_ms = last_ms ? std::max(*last_ms, *point.utc_ms) : *point.utc_ms;
    }
    // A line needs two points: a single fix is written twice.
    if (points.size() == 1)
        points << points.front();

    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    startDocument(xml);
    xml.writeStartElement(QStringLiteral("kml"));
    xml.writeDefaultNamespace(QLatin1String(kKmlNamespace));
    xml.writeStartElement(QStringLiteral("Document"));
    xml.writeTextElement(QStringLiteral("name"), track.name);
    xml.writeStartElement(QStringLiteral("Style"));
    xml.writeAttribute(QStringLiteral("id"), QStringLiteral("trip"));
    xml.writeStartElement(QStringLiteral("LineStyle"));
    xml.writeTextElement(QStringLiteral("color"), QLatin1String(kLineColour));
    xml.writeTextElement(QStringLiteral("width"), QLatin1String(kLineWidth));
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("Placemark"));
    xml.writeTextElement(QStringLiteral("name"), track.name);
    if (first_ms && last_ms) {
        xml.writeStartElement(QStringLiteral("TimeSpan"));
        xml.writeTextElement(QStringLiteral("begin"), timeText(*first_ms));
        xml.writeTextElement(QStringLiteral("end"), timeText(*last_ms));
        xml.writeEndElement();
    }
    // Refers to the Style with id trip written above.
    xml.writeTextElement(QStringLiteral("styleUrl"), QStringLiteral("#trip"));
    xml.writeStartElement(QStringLiteral("LineString"));
    xml.writeTextElement(QStringLiteral("altitudeMode"), QStringLiteral("clampToGround"));
    // Each line is built longitude first, as KML orders coordinates. With no points, the
    // coordinates element is empty.
    QString coordinates;
    for (const TripPoint& point : points)
        coordinates += KmlTraceWriter::coordinateLine(point.longitude_deg, point.latitude_deg);
    xml.writeTextElement(QStringLiteral("coordinates"), coordinates);
    // Closes LineString, Placemark, Document and kml, in that order.
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

// The whole document is built in memory before AtomicFile writes any of it.
void TripTraceWriter::saveGpx(const TripTrack& track, const QString& path) {
    AtomicFile::write(path, gpxDocument(track));
}

void TripTraceWriter::saveKml(const TripTrack& track, const QString& path) {
    AtomicFile::write(path, kmlDocument(track));
}

} // namespace trevano
