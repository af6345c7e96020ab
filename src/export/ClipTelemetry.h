#pragma once

#include "core/recording/RecordingOptions.h"
#include "core/telemetry/Telemetry.h"
#include "export/ClipRequest.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace trevano {

// Where a clip's telemetry came from.
enum class ClipTelemetrySource {
    None,      // the recording holds none that any reader knows
    Recorder,  // the recorder's own data track: its samples are copied as they are
    OtherMake, // another camera's telemetry, written into the recorder's samples for the clip
};

// The telemetry of a clip: what views[0]'s files hold over a range of the timeline, with
// times from the clip's start. A trip's files follow each other on the timeline, each as
// long as its part says.
//
//     const ClipTelemetry t = ClipTelemetry::read(request, clip_start_ms, request.to_ms);
//     overlay.paint(..., t.telemetry);               // fixes and acceleration from the clip's start
//     writer.writeSample(data_track, {t.data_samples[i].bytes, ...});  // the clip's data track
//
// For the recorder's own files the clip's data track holds the very samples of the range,
// byte for byte; the telemetry is then what the recorder's reader makes of them, as it will
// of the clip. Another camera's fixes become 'G' samples (an RMC sentence each; a fix
// without UTC time has none to write and is left out of the data track) and its
// acceleration 'M' samples; its telemetry (a car's own signals included) stays as its
// reader read it. The data track
// starts at the clip's start: its first sample is dated 0 (the recorder's readers read no
// edit list that could say it comes later), every other keeps its time.
//
// Beside the data track every clip carries the same fixes and acceleration as Camera
// Motion Metadata (ClipCammTrack), for other programs: there every moment keeps its exact
// time, the first included.
class ClipTelemetry {
public:
    ClipTelemetrySource source = ClipTelemetrySource::None;
    Telemetry telemetry;
    std::vector<SensorSample> data_samples; // in time order, times from the clip's start
    std::vector<SensorSample> camm_samples; // 'camm' samples, in time order, from the clip's start
    std::uint32_t duration_ms = 0;          // end_ms - start_ms
    QStringList problems;                   // files whose telemetry could not be read, and why

    bool empty() const { return telemetry.empty() && data_samples.empty(); }

    // views[0]'s telemetry over [start_ms, end_ms) of the timeline.
    static ClipTelemetry read(const ClipRequest& request, std::uint32_t start_ms, std::uint32_t end_ms);

    // The side files beside a clip: "clip.mp4" gives "clip.gpx" and "clip.csv".
    static QString gpxPathFor(const QString& output_path);
    static QString csvPathFor(const QString& output_path);
    // Their contents: exactly what `trevano-cli telemetry [--gpx]` prints for them.
    QByteArray csv() const;
    QByteArray gpx(const QString& track_name) const;
};

} // namespace trevano
