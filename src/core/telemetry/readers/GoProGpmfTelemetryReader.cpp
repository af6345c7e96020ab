#include "core/telemetry/readers/GoProGpmfTelemetryReader.h"

#include "core/sensor/ByteSource.h"
#include "core/telemetry/Mp4SampleTable.h"
#include "core/telemetry/TelemetryFile.h"
#include "core/telemetry/readers/GpmfPayloadDecoder.h"

namespace trevano {

namespace {

constexpr std::uint32_t kGpmd = IsoBox::fourcc("gpmd");

} // namespace

QString GoProGpmfTelemetryReader::name() const {
    return kName;
}

bool GoProGpmfTelemetryReader::claims(TelemetryFile& file) const {
    return file.movie().trackWithEntry(kGpmd) != nullptr;
}

TelemetryReadResult GoProGpmfTelemetryReader::read(TelemetryFile& file) const {
    TelemetryReadResult result;
    const Mp4Movie& movie = file.movie();
    const Mp4Track* track = movie.trackWithEntry(kGpmd);
    if (!track) {
        result.error = QStringLiteral("the file has no GPMF track");
        return result;
    }
    const std::vector<Mp4Sample> samples = Mp4SampleTable::read(file.bytes(), *track);
    GpmfPayloadDecoder decoder;
    const std::size_t readable = Mp4SampleTable::countWithinFile(samples, file.bytes().size());
    for (std::size_t i = 0; i < readable; ++i) {
        const Mp4Sample& sample = samples[i];
        std::uint32_t duration_ms = sample.duration_ms;
        // The last payload's duration is often a whole second although the movie ends
        // sooner; its samples are spread over the time that plays.
        if (movie.duration_ms > sample.time_ms &&
            sample.time_ms + std::uint64_t(duration_ms) > movie.duration_ms)
            duration_ms = std::uint32_t(movie.duration_ms - sample.time_ms);
        decoder.decode(Mp4SampleTable::readSample(file.bytes(), sample), sample.time_ms, duration_ms);
    }
    result.telemetry = decoder.takeTelemetry();
    // A track that reads but holds neither positions nor accelerometer samples is a file
    // without telemetry, not an unreadable one.
    if (result.telemetry.empty() && result.telemetry.defect)
        result.error = result.telemetry.defect->message;
    return result;
}

} // namespace trevano
