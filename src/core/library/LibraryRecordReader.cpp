#include "core/library/LibraryRecordReader.h"

namespace trevano {

// WIP: replaced by the adapter over the sensor-track reader once it is merged.
SampleRecords LibraryRecordReader::read(const QString& file_path) {
    SampleRecords result;
    result.readable = false;
    result.error = QStringLiteral("no sensor-track reader yet for %1").arg(file_path);
    return result;
}

} // namespace trevano
