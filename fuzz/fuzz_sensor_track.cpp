// Feeds arbitrary files to the sensor track reader, then decodes whatever it copied and
// builds the GPS timeline, in both file modes.

#include "core/sensor/GpsTimeline.h"
#include "core/sensor/SensorSampleDecoder.h"
#include "core/sensor/SensorTrackReader.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace {

const QString& inputPath() {
    static const QString path = QDir::tempPath() + QStringLiteral("/trevano-fuzz-%1.mp4").arg(::getpid());
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace trevano;
    static const auto store = std::make_unique<SampleStore>();
    {
        QFile file(inputPath());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    static std::uint32_t used_slots = 0;
    for (RecordingFileMode mode : {RecordingFileMode::TwoFile, RecordingFileMode::SingleFile}) {
        // Same start for every input, without clearing the whole 11 MB store each time.
        for (std::size_t i = 0; i < SampleStore::kCapacity; ++i) {
            store->slot(i).time_ms = 0;
            if (i < used_slots)
                store->slot(i).data.fill(0);
        }
        const SensorTrackReadResult r = SensorTrackReader::read(inputPath(), mode, *store);
        used_slots = std::max(used_slots, r.sample_count);
        if (r.sample_count > SampleStore::kCapacity || store->sampleCount() != r.sample_count)
            std::abort();
        if (r.bytes_read > 8 * (r.file_size + 1024))
            std::abort(); // reads must stay proportional to the file
        GSensorList g;
        GpsList gps;
        SensorSampleDecoder::decode(*store, DecimalCommaMode::Point, g, gps);
        GpsTimeline timeline;
        timeline.build(gps);
    }
    return 0;
}
