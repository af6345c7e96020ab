#pragma once

#include "core/library/LibraryBuilder.h"

namespace trevano {

// The library build's pass over a recording: the data-track records, read by the same
// sensor-track reader as playback, so both agree on every file.
class LibraryRecordReader {
public:
    static SampleRecords read(const QString& file_path);
    static SampleRecordReader reader() { return &LibraryRecordReader::read; }
};

} // namespace trevano
