#include "core/library/LibraryRecordReader.h"

#include "core/sensor/PositionedFile.h"
#include "core/sensor/SampleStore.h"
#include "core/sensor/SensorSampleFormat.h"
#include "core/sensor/SensorTrackReader.h"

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
    records.records.reserve(qsizetype(store.sampleCount()));
    for (std::uint32_t i = 0; i < store.sampleCount(); ++i) {
        SampleStore::Slot& slot = store.slot(i);
        const char* data = reinterpret_cast<const char*>(slot.data.data());
        if (slot.data[0] == SensorSampleFormat::kGSensorKind)
            records.records << QByteArray(data, SensorSampleFormat::kGSensorSampleBytes);
        else if (slot.data[0] == SensorSampleFormat::kGpsKind)
            records.records << QByteArray(data, SensorSampleFormat::kGpsSampleBytes);
        // The reader leaves slots of other kinds untouched: mark this one used so the next
        // recording never sees a stale sample there.
        slot.data[0] = 0;
    }
    return records;
}

} // namespace

SampleRecordReader LibraryRecordReader::reader(RecordingFileMode mode) {
    auto store = std::make_shared<SampleStore>();
    return [store, mode](const QString& path) { return readRecords(path, mode, *store); };
}

} // namespace trevano
