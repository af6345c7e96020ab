#pragma once

#include "core/library/LibraryBuilder.h"
#include "core/sensor/RecordingFileMode.h"

namespace trevano {

// The library build's pass over a recording: its telemetry, read by the same readers as
// playback (the recorder's data track through the sensor-track reader, other cameras'
// formats through the reader registry), so both agree on every file and neither reads the
// video data.
class LibraryRecordReader {
public:
    // A reader with its own sample store, reused from one recording to the next.
    static SampleRecordReader reader(RecordingFileMode mode = RecordingFileMode::TwoFile);
};

} // namespace trevano
