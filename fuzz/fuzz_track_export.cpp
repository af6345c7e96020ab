// The Road Track exports' input path: arbitrary data-track records become library rows
// (LibrarySample::fromRecord), the valid fixes become tracks named by arbitrary bytes,
// and the KML and GPX documents written from them must be well-formed XML with one
// placemark or track per recording.
//
// Input: records separated by '\n'; a record starting with '#' names the next track
// (any bytes, also invalid UTF-8 and XML specials).

#include "core/library/GpxTraceWriter.h"
#include "core/library/KmlTraceWriter.h"
#include "core/library/LibrarySample.h"

#include <QByteArray>
#include <QList>
#include <QXmlStreamReader>

#include <cstdint>
#include <cstdlib>

namespace {

// Counts the elements of that name; aborts when the document is not well-formed.
int elementsNamed(const QByteArray& document, const char* name) {
    QXmlStreamReader xml(document);
    int count = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String(name))
            ++count;
    }
    if (xml.hasError())
        std::abort();
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace trevano;
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QList<RecordingTrack> tracks;
    tracks.append({QStringLiteral("rec_141023_120000_1.mp4"), {}});
    for (const QByteArray& line : input.split('\n')) {
        if (line.startsWith('#')) {
            tracks.append({QString::fromUtf8(line.mid(1)), {}});
            continue;
        }
        // Records of the data track are 128 bytes at most, padded with NUL.
        QByteArray record = line.left(128);
        if (record.startsWith('G'))
            record.resize(128, '\0');
        if (const auto sample = LibrarySample::fromRecord(record); sample && sample->type == SampleType::Gps)
            tracks.last().points.append({sample->latitude, sample->longitude});
    }
    // The query leaves out recordings without a valid fix.
    tracks.removeIf([](const RecordingTrack& track) { return track.points.isEmpty(); });

    if (elementsNamed(KmlTraceWriter::document(tracks), "Placemark") != tracks.size())
        std::abort();
    if (elementsNamed(GpxTraceWriter::document(tracks), "trk") != tracks.size())
        std::abort();
    return 0;
}
