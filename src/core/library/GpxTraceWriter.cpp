#include "core/library/GpxTraceWriter.h"

#include "core/library/AtomicFile.h"

#include <QXmlStreamWriter>

namespace trevano {

QByteArray GpxTraceWriter::document(const QList<RecordingTrack>& tracks) {
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument(QStringLiteral("1.0"));
    xml.writeStartElement(QStringLiteral("gpx"));
    xml.writeDefaultNamespace(QLatin1String(kNamespace));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.1"));
    xml.writeAttribute(QStringLiteral("creator"), QStringLiteral("Trevano"));
    for (const auto& track : tracks) {
        xml.writeStartElement(QStringLiteral("trk"));
        xml.writeTextElement(QStringLiteral("name"), track.fname);
        xml.writeStartElement(QStringLiteral("trkseg"));
        for (const auto& point : track.points) {
            xml.writeEmptyElement(QStringLiteral("trkpt"));
            xml.writeAttribute(QStringLiteral("lat"), QString::number(point.latitude, 'g', 15));
            xml.writeAttribute(QStringLiteral("lon"), QString::number(point.longitude, 'g', 15));
        }
        xml.writeEndElement();
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

void GpxTraceWriter::save(const QList<RecordingTrack>& tracks, const QString& path) {
    AtomicFile::write(path, document(tracks));
}

} // namespace trevano
