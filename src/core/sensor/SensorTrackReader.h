#pragma once

#include "core/sensor/RecordingFileMode.h"
#include "core/sensor/SampleStore.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace trevano {

class ByteSource;
struct Mp4Track;

enum class SensorTrackStatus {
    Read,           // the data track was found and its samples copied
    Unreadable,     // the file could not be opened or read, or holds no movie box
    NoDataTrack,    // no track holds the recorder's samples
    NoChunkOffsets, // the data track has no (or an empty) chunk offset table
};

struct SensorTrackReadResult {
    SensorTrackStatus status = SensorTrackStatus::Unreadable;
    std::uint32_t sample_count = 0;         // also stored in the SampleStore
    std::uint32_t chunk_offset_entries = 0; // as the chunk offset table declares
    // In single-file mode: whether exactly two video tracks come before the data track.
    // Empty when the reader leaves the caller's two-video flag as it was (two-file mode,
    // unreadable files, or no video track before the point where the search stopped).
    std::optional<bool> two_video;
    int video_tracks = 0;                // tracks with a video media header ('vmhd'), whole file
    std::uint32_t data_timescale = 0;    // of the data track's media header
    std::uint64_t movie_duration_ms = 0; // from the movie header
    std::uint64_t bytes_read = 0;        // from the file, headers and samples together
    std::uint64_t file_size = 0;
    // Why the file could not be opened (see PositionedFile::openError), e.g. "not a
    // regular file" for a pipe or a device; empty when it was opened.
    QString open_error;
};

// Reads a recording's sensor data track into the sample store by walking the MP4 box tree
// (moov > trak > mdia > mdhd/minf > vmhd/nmhd > stbl) with positioned reads: only the movie
// box and the sample bytes are read, never the video data. The data track is the first
// track with a null media header ('nmhd') whose sample entry is the recorder's ('gsdt'),
// or, whatever its entry's name (firmware that names it 'text'), whose first samples all
// read as the recorder's 18-byte 'M' and 128-byte 'G' records; other timed metadata
// ('camm', 'mett', 'gpmd', text sentences, ...) has samples of other sizes and first bytes
// and is never taken for it.
//
//     SampleStore store;
//     SensorTrackReadResult r = SensorTrackReader::read(path, RecordingFileMode::TwoFile, store);
//     if (r.two_video) two_video_flag = *r.two_video;
//     for (std::uint32_t i = 0; i < store.sampleCount(); ++i) use(store.slot(i));
//
// Samples are located through the sample table (Mp4SampleTable: chunk offsets, samples per
// chunk and sample sizes), so a chunk holding several samples yields each. Slot i receives
// sample i: an 'M' sample's 18 bytes or a 'G' sample's 128; a slot whose byte is neither,
// or whose sample would reach past the end of the file, is left as it was. Slot k's time
// is the start of sample k from the expanded 'stts' table, converted from the track's
// timescale to milliseconds (rounded down). Every sample of the
// track is read, whatever the recording's length: the store grows to hold them. The sample
// count is set in every case: 0 unless the data track was read. Hostile files (bad sizes,
// huge counts) are bounded by what they hold: only the entries a table really contains
// are read, and no more samples than the file has room for.
class SensorTrackReader {
public:
    // Reads a recording on disk; only regular files are opened.
    static SensorTrackReadResult read(const QString& path, RecordingFileMode mode, SampleStore& store);
    // Reads a recording already in memory or any other source of bytes.
    static SensorTrackReadResult read(ByteSource& source, RecordingFileMode mode, SampleStore& store);

    // Whether a track holds the recorder's data samples (see above).
    static bool isDataTrack(ByteSource& file, const Mp4Track& track);
};

} // namespace trevano
