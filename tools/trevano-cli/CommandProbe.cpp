#include "Commands.h"
#include "SensorFileArguments.h"

#include "core/common/DisplayName.h"
#include "core/telemetry/TelemetryReaderRegistry.h"

#include <QTextStream>

#include <memory>

namespace trevano::cli {

namespace {

const char* statusName(SensorTrackStatus status) {
    switch (status) {
    case SensorTrackStatus::Read:
        return "read";
    case SensorTrackStatus::Unreadable:
        return "unreadable";
    case SensorTrackStatus::NoDataTrack:
        return "no_data_track";
    case SensorTrackStatus::NoChunkOffsets:
        return "no_chunk_offsets";
    }
    return "unknown";
}

} // namespace

int runProbe(const QStringList& arguments) {
    QTextStream err(stderr);
    QTextStream out(stdout);
    SensorFileArguments args;
    auto data = std::make_unique<SensorData>();
    SensorExtractionResult result;
    if (const auto exit_code = args.parseAndExtract("probe", arguments, {}, *data, result, err))
        return *exit_code;
    const SensorTrackReadResult& r = result.read;
    // The two-video flag starts cleared and keeps that value when the reader leaves it.
    out << "status=" << statusName(r.status) << "\n"
        << "samples=" << r.sample_count << "\n"
        << "gsensor=" << data->gsensor.size() << "\n"
        << "gps=" << data->gps.size() << "\n"
        << "video_tracks=" << r.video_tracks << "\n"
        << "two_video=" << (r.two_video.value_or(false) ? 1 : 0) << "\n"
        << "duration_ms=" << r.movie_duration_ms << "\n"
        << "data_timescale=" << r.data_timescale << "\n"
        << "chunk_offset_entries=" << r.chunk_offset_entries << "\n"
        << "file_size=" << r.file_size << "\n"
        << "bytes_read=" << r.bytes_read << "\n";
    // Whichever camera wrote it: the reader that answers and what it read.
    const TelemetryResult telemetry = TelemetryReaderRegistry::standard().read(args.path);
    out << "telemetry_format="
        << (telemetry.telemetry.format_name.isEmpty() ? QStringLiteral("none")
                                                      : telemetry.telemetry.format_name)
        << "\n"
        << "telemetry_fixes=" << telemetry.telemetry.fixes.size() << "\n"
        << "telemetry_acceleration=" << telemetry.telemetry.acceleration.size() << "\n";
    if (result.outcome == SensorExtractionOutcome::DecodeFailed) {
        // The reason quotes bytes of the recording: one line, nothing a terminal acts on.
        const QString error = DisplayName::singleLine(result.error);
        out << "decode_error=" << error << "\n";
        out.flush();
        err << "trevano-cli probe: " << args.path << ": " << error << "\n";
        return 1;
    }
    return 0;
}

} // namespace trevano::cli
