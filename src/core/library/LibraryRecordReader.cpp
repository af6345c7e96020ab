#include "core/library/LibraryRecordReader.h"

#include "core/sensor/SampleStore.h"
#include "core/sensor/SensorSampleFormat.h"
#include "core/sensor/SensorTrackReader.h"

#include <QFile>

#include <memory>

namespace trevano {

namespace {

SampleRecords readRecords(const QString& path, RecordingFileMode mode, SampleStore& store) {
    SampleRecords records;
    const SensorTrackReadResult read = SensorTrackReader::read(path, mode, store);
    records.bytes_read = qint64(read.bytes_read);
    if (read.status == SensorTrackStatus::Unreadable) {
        // A file that opens but holds no movie box (a recording cut short) simply has no
        // samples; one that cannot be opened at all must not pass unnoticed.
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            records.readable = false;
            records.error = file.errorString();
        }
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
