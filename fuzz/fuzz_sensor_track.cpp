// Feeds arbitrary files to the sensor track reader, then decodes whatever it copied and
// builds the GPS timeline, in both file modes. The input is read from memory through the
// same byte-source interface the reader uses for files, so no run touches the disk.

#include "core/sensor/GpsTimeline.h"
#include "core/sensor/MemoryByteSource.h"
#include "core/sensor/SensorSampleDecoder.h"
#include "core/sensor/SensorSampleFormat.h"
#include "core/sensor/SensorTrackReader.h"

#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace trevano;
    for (RecordingFileMode mode : {RecordingFileMode::TwoFile, RecordingFileMode::SingleFile}) {
        // A store of its own for every input: the same start each time, and its size shows
        // what the input made the reader allocate.
        SampleStore store;
        MemoryByteSource source(std::span<const std::uint8_t>(data, size));
        const SensorTrackReadResult r = SensorTrackReader::read(source, mode, store);
        if (store.sampleCount() != r.sample_count || store.slotCount() < r.sample_count)
            std::abort();
        if (r.file_size != size || r.bytes_read != source.bytesRead())
            std::abort();
        if (std::uint64_t(r.sample_count) * SensorSampleFormat::kGSensorSampleBytes > size)
            std::abort(); // samples must stay proportional to the file
        if (r.bytes_read > 8 * (r.file_size + 1024))
            std::abort(); // reads must stay proportional to the file
        GSensorList g;
        GpsList gps;
        SensorSampleDecoder::decode(store, DecimalCommaMode::Point, g, gps);
        GpsTimeline timeline;
        timeline.build(gps);
        if (!gps.empty() && timeline.recordIndex(timeline.placedSeconds()) == GpsTimeline::kPlaceholder)
            std::abort(); // every second after the last placed record shows a record
    }
    return 0;
}
