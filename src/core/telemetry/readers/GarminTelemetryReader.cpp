#include "core/telemetry/readers/GarminTelemetryReader.h"

#include "core/common/ByteOrder.h"
#include "core/sensor/ByteSource.h"
#include "core/telemetry/Mp4SampleTable.h"
#include "core/telemetry/TelemetryFile.h"
#include "core/telemetry/TextTrackSample.h"

#include <algorithm>
#include <vector>

namespace trevano {

namespace {

constexpr QByteArrayView kMark = "PNDM";
// The text length, a size word and the mark.
constexpr std::uint32_t kHeadBytes = 2 + 4 + 4;
constexpr double kDegreesPerSemicircle = 180.0 / 2147483648.0;

// The first text track one of whose first samples holds a record; only those samples are
// looked at.
const Mp4Track* recordTrack(TelemetryFile& file) {
    for (const Mp4Track& track : file.movie().tracks) {
        if (!TextTrackSample::isTextTrack(track))
            continue;
        for (Mp4Sample sample :
             Mp4SampleTable::readFirst(file.bytes(), track, GarminTelemetryReader::kSamplesLookedAt)) {
            // The mark lies within the first bytes: only they are read.
            const std::uint32_t size = sample.size;
            sample.size = std::min<std::uint32_t>(size, kHeadBytes);
            if (GarminTelemetryReader::recordStart(Mp4SampleTable::readSample(file.bytes(), sample), size))
                return &track;
        }
    }
    return nullptr;
}

} // namespace

QString GarminTelemetryReader::name() const {
    return kName;
}

std::optional<qsizetype> GarminTelemetryReader::recordStart(QByteArrayView sample,
                                                            std::uint64_t sample_bytes) {
    qsizetype at = 0;
    // The text length, when the sample has one.
    if (sample.size() >= 2 && be16(sample.data()) + std::uint64_t(2) == sample_bytes)
        at = 2;
    if (sample.sliced(at).startsWith(kMark))
        return at;
    // A size word of the record's own, high byte zero.
    if (sample.size() - at >= 8 && sample[at] == 0 && sample.sliced(at + 4).startsWith(kMark))
        return at + 4;
    return std::nullopt;
}

bool GarminTelemetryReader::claims(TelemetryFile& file) const {
    return recordTrack(file) != nullptr;
}

TelemetryReadResult GarminTelemetryReader::read(TelemetryFile& file) const {
    TelemetryReadResult result;
    Telemetry& telemetry = result.telemetry;
    telemetry.format_name = kName;
    const Mp4Track* track = recordTrack(file);
    if (!track) {
        result.error = QStringLiteral("no text track holds GPS records");
        return result;
    }
    const std::vector<Mp4Sample> samples = Mp4SampleTable::read(file.bytes(), *track);
    const std::size_t readable = Mp4SampleTable::countWithinFile(samples, file.bytes().size());
    for (std::size_t i = 0; i < readable; ++i) {
        const Mp4Sample& sample = samples[i];
        const QByteArray bytes = Mp4SampleTable::readSample(file.bytes(), sample);
        const std::optional<qsizetype> at = recordStart(bytes, std::uint64_t(bytes.size()));
        if (!at) {
            ++telemetry.unknown_records;
            continue;
        }
        const QByteArrayView record = QByteArrayView(bytes).sliced(*at);
        if (record.size() < kRecordBytes) {
            if (!telemetry.defect)
                telemetry.defect =
                    TelemetryDefect{QStringLiteral("the GPS record of sample %1 is cut short").arg(i + 1),
                                    telemetry.fixes.size(), 0};
            continue;
        }
        const char* p = record.data();
        GpsFix fix;
        fix.time_ms = sample.time_ms;
        const qint32 latitude = qint32(be32(p + 12));
        const qint32 longitude = qint32(be32(p + 16));
        fix.latitude_deg = latitude * kDegreesPerSemicircle;
        fix.longitude_deg = longitude * kDegreesPerSemicircle;
        if (!GpsFix::isOnTheGlobe(fix.latitude_deg, fix.longitude_deg)) {
            if (!telemetry.defect)
                telemetry.defect = TelemetryDefect{
                    QStringLiteral("the GPS record of sample %1 lies off the globe").arg(i + 1),
                    telemetry.fixes.size(), 0};
            continue;
        }
        if (latitude == 0 && longitude == 0)
            fix.validity = FixValidity::NotValid; // a receiver still searching
        else
            fix.speed_mps = be16(p + 8) * kMetresPerSecondPerMph;
        telemetry.fixes.push_back(fix);
    }
    if (readable < samples.size() && !telemetry.defect)
        telemetry.defect =
            TelemetryDefect{QStringLiteral("the text track's samples overlap"), telemetry.fixes.size(), 0};
    std::stable_sort(telemetry.fixes.begin(), telemetry.fixes.end(),
                     [](const GpsFix& a, const GpsFix& b) { return a.time_ms < b.time_ms; });
    if (telemetry.empty())
        result.error = telemetry.defect ? telemetry.defect->message
                                        : QStringLiteral("the text track's GPS records hold no fix");
    return result;
}

} // namespace trevano
