#pragma once

#include "core/recording/RecordingOptions.h"
#include "core/telemetry/Telemetry.h"

#include <QByteArray>

#include <cstdint>
#include <vector>

namespace trevano {

// A clip's fixes and acceleration as Camera Motion Metadata samples ('camm' track), the
// standard timed-metadata track that other programs (ExifTool, photo and mapping tools)
// read. Every moment that has a fix or a reading becomes one sample holding its packets,
// little-endian as the format has them:
//   type 6  a fix with its UTC time: GPS time (s since 1980-01-06, with leap seconds),
//           fix kind (0 none, 2 two-dimensional, 3 with a height), latitude, longitude,
//           height (float, 0 when not known), accuracies (0: not known), velocity east,
//           north and up (m/s, from speed and course; north when the course is not known);
//   type 5  a fix without a time: latitude, longitude, height (0 when not known); a fix of
//           that kind that is not valid has nothing to write and is left out;
//   type 3  acceleration in m/s² per axis.
// The track has no edit list, so a clip whose first moment is after its start gets an
// empty sample at 0 and every sample keeps its exact time.
//
//     track.samples = ClipCammTrack::samples(clip_telemetry, clip_duration_ms);
class ClipCammTrack {
public:
    // The samples, in time order, of what telemetry holds before duration_ms.
    static std::vector<SensorSample> samples(const Telemetry& telemetry, std::uint32_t duration_ms);

    // The handler name the track is written with.
    static inline const QByteArray kHandlerName = "CameraMotionMetadataHandler";
};

} // namespace trevano
