#include "core/telemetry/readers/TextTrackTelemetryReader.h"

#include "core/sensor/ByteSource.h"
#include "core/telemetry/Mp4SampleTable.h"
#include "core/telemetry/NmeaFixBuilder.h"
#include "core/telemetry/NmeaSentence.h"
#include "core/telemetry/TelemetryFile.h"
#include "core/telemetry/TextGpsLine.h"
#include "core/telemetry/TextLines.h"
#include "core/telemetry/TextTrackSample.h"

#include <algorithm>

namespace trevano {

namespace {

// What one sample's text gives.
struct SampleReading {
    int readings = 0;
    std::optional<QString> defect; // the first sentence that did not read
};

// Reads the sentences and lines of one sample's text into the builder and the telemetry.
SampleReading readText(QByteArrayView text, std::uint32_t time_ms, NmeaFixBuilder& builder,
                       Telemetry& telemetry) {
    SampleReading reading;
    TextLines lines(text);
    QByteArrayView line;
    while (lines.next(line)) {
        if (!line.contains('$')) {
            if (const auto own = TextGpsLine::parse(line)) {
                telemetry.fixes.push_back(own->fix(time_ms));
                if (own->acceleration_g)
                    telemetry.acceleration.push_back({time_ms, (*own->acceleration_g)[0],
                                                      (*own->acceleration_g)[1], (*own->acceleration_g)[2]});
                ++reading.readings;
            }
            continue;
        }
        // Sentences may follow one another on a line: each runs to the next '$'.
        qsizetype at = line.indexOf('$');
        while (at >= 0) {
            const qsizetype next = line.indexOf('$', at + 1);
            QByteArrayView piece = line.sliced(at, (next < 0 ? line.size() : next) - at);
            while (!piece.isEmpty() && (piece.back() == ';' || piece.back() == ' ' || piece.back() == '\0'))
                piece.chop(1);
            if (const auto sentence = NmeaSentence::parse(piece)) {
                builder.add(*sentence, time_ms);
                ++reading.readings;
            } else if (NmeaSentence::looksLikeFixSentence(piece) && !reading.defect) {
                reading.defect = QString::fromLatin1(piece.first(std::min<qsizetype>(piece.size(), 80)));
            }
            at = next;
        }
    }
    return reading;
}

// Whether one of the track's first samples with text holds something that reads.
bool holdsGps(ByteSource& bytes, const std::vector<Mp4Sample>& samples) {
    int looked_at = 0;
    for (const Mp4Sample& sample : samples) {
        if (looked_at >= TextTrackTelemetryReader::kSamplesLookedAt)
            break;
        const QByteArray text = TextTrackSample::text(Mp4SampleTable::readSample(bytes, sample));
        if (text.trimmed().isEmpty())
            continue;
        ++looked_at;
        NmeaFixBuilder builder;
        Telemetry telemetry;
        if (readText(text, 0, builder, telemetry).readings > 0)
            return true;
    }
    return false;
}

const Mp4Track* gpsTrack(TelemetryFile& file, std::vector<Mp4Sample>& samples) {
    for (const Mp4Track& track : file.movie().tracks) {
        if (!TextTrackSample::isTextTrack(track))
            continue;
        samples = Mp4SampleTable::read(file.bytes(), track);
        if (holdsGps(file.bytes(), samples))
            return &track;
    }
    return nullptr;
}

} // namespace

QString TextTrackTelemetryReader::name() const {
    return kName;
}

bool TextTrackTelemetryReader::claims(TelemetryFile& file) const {
    std::vector<Mp4Sample> samples;
    return gpsTrack(file, samples) != nullptr;
}

TelemetryReadResult TextTrackTelemetryReader::read(TelemetryFile& file) const {
    TelemetryReadResult result;
    std::vector<Mp4Sample> samples;
    if (!gpsTrack(file, samples)) {
        result.error = QStringLiteral("no text track holds GPS sentences");
        return result;
    }
    Telemetry& telemetry = result.telemetry;
    NmeaFixBuilder builder;
    const std::size_t readable = Mp4SampleTable::countWithinFile(samples, file.bytes().size());
    for (std::size_t i = 0; i < readable; ++i) {
        const Mp4Sample& sample = samples[i];
        const QByteArray text = TextTrackSample::text(Mp4SampleTable::readSample(file.bytes(), sample));
        const std::size_t fixes_before = builder.fixCount() + telemetry.fixes.size();
        const std::size_t acceleration_before = telemetry.acceleration.size();
        const SampleReading reading = readText(text, sample.time_ms, builder, telemetry);
        if (reading.defect && !telemetry.defect)
            telemetry.defect = TelemetryDefect{
                QStringLiteral("a GPS sentence does not read (a wrong checksum or a cut sample): %1")
                    .arg(*reading.defect),
                fixes_before, acceleration_before};
    }
    if (readable < samples.size() && !telemetry.defect)
        telemetry.defect =
            TelemetryDefect{QStringLiteral("the text track's samples overlap"),
                            builder.fixCount() + telemetry.fixes.size(), telemetry.acceleration.size()};
    // Sentences and the camera's own lines are not mixed in one track; were they, the
    // fixes are merged by time.
    std::vector<GpsFix> sentences = builder.finish();
    telemetry.fixes.insert(telemetry.fixes.end(), sentences.begin(), sentences.end());
    std::stable_sort(telemetry.fixes.begin(), telemetry.fixes.end(),
                     [](const GpsFix& a, const GpsFix& b) { return a.time_ms < b.time_ms; });
    std::stable_sort(
        telemetry.acceleration.begin(), telemetry.acceleration.end(),
        [](const AccelerationSample& a, const AccelerationSample& b) { return a.time_ms < b.time_ms; });
    if (telemetry.empty())
        result.error = QStringLiteral("the text track's GPS sentences hold no fix");
    return result;
}

} // namespace trevano
