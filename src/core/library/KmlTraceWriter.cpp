#include "core/library/KmlTraceWriter.h"

#include "core/library/AtomicFile.h"

#include <QXmlStreamWriter>

namespace trevano {

QString KmlTraceWriter::coordinateText(double value) {
    // QString::number never uses the locale, so "." in every locale.
    return QString::number(value, 'g', 15);
}

QString KmlTraceWriter::coordinateLine(double longitude, double latitude) {
    return coordinateText(longitude) + QLatin1Char(',') + coordinateText(latitude) + QStringLiteral(",0 \r\n");
}

QByteArray KmlTraceWriter::document(const QList<RecordingTrack>& tracks) {
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument(QStringLiteral("1.0"));
    xml.writeStartElement(QStringLiteral("kml"));
    xml.writeDefaultNamespace(QLatin1String(kNamespace));
    xml.writeStartElement(QStringLiteral("Document"));
    for (const auto& track : tracks) {
        xml.writeStartElement(QStringLiteral("Style"));
        xml.writeAttribute(QStringLiteral("id"), track.fname);
        xml.writeStartElement(QStringLiteral("LineStyle"));
        xml.writeTextElement(QStringLiteral("color"), QLatin1String(kLineColour));
        xml.writeTextElement(QStringLiteral("width"), QLatin1String(kLineWidth));
        xml.writeEndElement();
        xml.writeEndElement();
    }
    for (const auto& track : tracks) {
        xml.writeStartElement(QStringLiteral("Placemark"));
        xml.writeTextElement(QStringLiteral("name"), track.fname);
        xml.writeTextElement(QStringLiteral("styleUrl"), QLatin1Char('#') + track.fname);
        xml.writeStartElement(QStringLiteral("LineString"));
        xml.writeTextElement(QStringLiteral("altitudeMode"), QStringLiteral("relative"));
        QString coordinates;
        QList<TrackFix> points = track.points;
        if (points.size() == 1)
            points << points.front();
        for (const auto& point : points)
            coordinates += coordinateLine(point.longitude, point.latitude);
        xml.writeTextElement(QStringLiteral("coordinates"), coordinates);
        xml.writeEndElement();
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

void KmlTraceWriter::save(const QList<RecordingTrack>& tracks, const QString& path) {
    AtomicFile::write(path, document(tracks));
}

} // namespace trevano
