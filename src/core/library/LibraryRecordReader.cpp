#include "core/library/LibraryRecordReader.h"

#include "core/sensor/PositionedFile.h"
#include "core/sensor/SampleStore.h"
#include "core/sensor/SensorTrackReader.h"
#include "core/telemetry/TelemetryReaderRegistry.h"
#include "core/telemetry/readers/RecorderTelemetryReader.h"

#include <memory>

namespace trevano {

namespace {

SampleRecords readRecords(const QString& path, RecordingFileMode mode, SampleStore& store) {
    SampleRecords records;
    const SensorTrackReadResult read = SensorTrackReader::read(path, mode, store);
    records.bytes_read = qint64(read.bytes_read);
    if (read.status == SensorTrackStatus::Unreadable) {
        // Nothing of it can be read: the build leaves it out and says why. The reason comes
        // from the reader's own open, which never waits on a pipe or a device.
        records.readable = false;
        if (read.open_error == PositionedFile::kFolder)
            records.error = QStringLiteral("it is a folder, not a file");
        else if (!read.open_error.isEmpty())
            records.error = read.open_error;
        else if (read.file_size == 0)
            records.error = QStringLiteral("the file is empty");
        else
            records.error =
                QStringLiteral("no movie box ('moov'): the recording was cut short or is not an MP4 file");
        return records;
    }
    if (read.status == SensorTrackStatus::Read) {
        records.telemetry = RecorderTelemetryReader::fromStore(store);
        // The reader leaves slots of other kinds untouched: mark every slot used so the next
        // recording never sees a stale sample there.
        for (std::uint32_t i = 0; i < store.sampleCount(); ++i)
            store.slot(i).data[0] = 0;
    } else {
        // Another camera's recording: its telemetry through whichever reader knows it.
        const TelemetryResult other = TelemetryReaderRegistry::standard().read(path);
        records.telemetry = other.telemetry;
        records.bytes_read += qint64(other.bytes_read);
    }
    return records;
}

} // namespace

SampleRecordReader LibraryRecordReader::reader(RecordingFileMode mode) {
    auto store = std::make_shared<SampleStore>();
    return [store, mode](const QString& path) { return readRecords(path, mode, *store); };
}

} // namespace trevano
