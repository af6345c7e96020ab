#include "core/sensor/SensorTrackReader.h"

#include "core/common/ByteOrder.h"
#include "core/sensor/ByteSource.h"
#include "core/sensor/IsoBox.h"
#include "core/sensor/PositionedFile.h"
#include "core/sensor/SensorSampleFormat.h"
#include "core/telemetry/Mp4Movie.h"
#include "core/telemetry/Mp4SampleTable.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace trevano {

namespace {

// Chunk offsets of neighbouring samples are read together when the gap between them is
// at most this, in reads of at most kMaxReadBytes.
constexpr std::uint64_t kMaxGapBytes = 512;
constexpr std::uint64_t kMaxReadBytes = 256 * 1024;

constexpr std::uint32_t kRecorderSampleEntry = IsoBox::fourcc("gsdt");
// How many of a track's first samples must read as the recorder's before a track whose
// entry is not the recorder's is taken for its data track.
constexpr std::uint32_t kSamplesLookedAt = 16;

// The chunk offset table, when the track has one.
std::optional<IsoBox> chunkTable(ByteSource& file, const Mp4Track& track) {
    IsoBox table;
    if (findChildBox(file, track.stbl.payload_offset, track.stbl.end, IsoBox::fourcc("stco"), table) ||
        findChildBox(file, track.stbl.payload_offset, track.stbl.end, IsoBox::fourcc("co64"), table))
        return table;
    return std::nullopt;
}

// The chunk offset table's declared entry count, as probe reports it.
std::uint32_t declaredChunkCount(ByteSource& file, const IsoBox& table) {
    std::uint8_t head[8];
    if (table.payloadSize() < 8 || file.readAt(table.payload_offset, head, 8) != 8)
        return 0;
    return be32(head + 4);
}

struct PendingSample {
    std::uint64_t offset;
    std::uint32_t slot;
};

// Copies each sample to its slot, reading neighbouring samples in one go.
void copySamples(ByteSource& file, std::vector<PendingSample>& samples, SampleStore& store) {
    std::sort(samples.begin(), samples.end(),
              [](const PendingSample& a, const PendingSample& b) { return a.offset < b.offset; });
    const std::uint64_t file_size = file.size();
    std::vector<std::uint8_t> buffer;
    std::size_t first = 0;
    while (first < samples.size()) {
        if (samples[first].offset >= file_size)
            break; // sorted: the rest lie past the end as well
        // Gather a run of samples close to each other.
        std::size_t last = first;
        std::uint64_t run_end =
            std::min(file_size, samples[first].offset + SensorSampleFormat::kGpsSampleBytes);
        while (last + 1 < samples.size()) {
            const std::uint64_t next = samples[last + 1].offset;
            const std::uint64_t next_end = std::min(file_size, next + SensorSampleFormat::kGpsSampleBytes);
            if (next >= file_size || next > run_end + kMaxGapBytes ||
                next_end - samples[first].offset > kMaxReadBytes)
                break;
            ++last;
            run_end = std::max(run_end, next_end);
        }
        const std::uint64_t run_begin = samples[first].offset;
        buffer.resize(static_cast<std::size_t>(run_end - run_begin));
        const std::size_t got = file.readAt(run_begin, buffer.data(), buffer.size());
        for (std::size_t i = first; i <= last; ++i) {
            const std::uint64_t at = samples[i].offset - run_begin;
            if (at >= got)
                continue;
            const std::uint8_t kind = buffer[at];
            std::size_t length = 0;
            if (kind == SensorSampleFormat::kGpsKind)
                length = SensorSampleFormat::kGpsSampleBytes;
            else if (kind == SensorSampleFormat::kGSensorKind)
                length = SensorSampleFormat::kGSensorSampleBytes;
            if (length == 0 || at + length > got)
                continue; // another kind, or the sample reaches past the end of the file
            std::memcpy(store.slot(samples[i].slot).data.data(), buffer.data() + at, length);
        }
        first = last + 1;
    }
}

} // namespace

SensorTrackReadResult SensorTrackReader::read(const QString& path, RecordingFileMode mode,
                                              SampleStore& store) {
    PositionedFile file;
    if (!file.open(path)) {
        store.setSampleCount(0);
        SensorTrackReadResult result;
        result.open_error = file.openError();
        return result;
    }
    return read(file, mode, store);
}

SensorTrackReadResult SensorTrackReader::read(ByteSource& file, RecordingFileMode mode, SampleStore& store) {
    SensorTrackReadResult result;
    store.setSampleCount(0);
    result.file_size = file.size();

    const Mp4Movie movie = Mp4Movie::read(file);
    if (!movie.has_moov) {
        result.bytes_read = file.bytesRead();
        return result;
    }
    result.movie_duration_ms = movie.duration_ms;

    const Mp4Track* data_track = nullptr;
    int videos_before_data = 0;
    for (const Mp4Track& track : movie.tracks) {
        if (track.media_header == Mp4MediaHeader::Video) {
            ++result.video_tracks;
            if (!data_track)
                ++videos_before_data;
        } else if (!data_track && isDataTrack(file, track)) {
            data_track = &track;
        }
    }

    if (mode == RecordingFileMode::SingleFile && (data_track || videos_before_data > 0))
        result.two_video = videos_before_data == 2;

    result.status = SensorTrackStatus::NoDataTrack;
    if (data_track) {
        result.data_timescale = data_track->timescale;
        const std::optional<IsoBox> table = chunkTable(file, *data_track);
        result.chunk_offset_entries = table ? declaredChunkCount(file, *table) : 0;
        // Every sample of the table has a slot, its bytes copied where the file holds them.
        std::vector<Mp4Sample> samples = Mp4SampleTable::read(file, *data_track, SamplesPastTheEnd::Listed);
        // Every sample takes at least the 18 bytes of a G-sensor sample outside the table,
        // so what a file makes us allocate stays proportional to its size however many
        // samples its tables claim.
        const std::uint64_t table_bytes = table ? table->payloadSize() : 0;
        const std::uint64_t room =
            (file.size() - std::min(file.size(), table_bytes)) / SensorSampleFormat::kGSensorSampleBytes;
        if (samples.size() > room)
            samples.resize(static_cast<std::size_t>(room));
        if (samples.empty()) {
            result.status = SensorTrackStatus::NoChunkOffsets;
        } else {
            store.setSampleCount(static_cast<std::uint32_t>(samples.size()));
            std::vector<PendingSample> pending;
            pending.reserve(samples.size());
            for (std::size_t i = 0; i < samples.size(); ++i) {
                store.slot(i).time_ms = samples[i].time_ms;
                pending.push_back({samples[i].offset, static_cast<std::uint32_t>(i)});
            }
            copySamples(file, pending, store);
            result.status = SensorTrackStatus::Read;
            result.sample_count = store.sampleCount();
        }
    }
    result.bytes_read = file.bytesRead();
    return result;
}

bool SensorTrackReader::isDataTrack(ByteSource& file, const Mp4Track& track) {
    if (track.media_header != Mp4MediaHeader::Null || !track.has_stbl)
        return false;
    if (track.sample_entry_type == kRecorderSampleEntry)
        return true;
    // An entry of another name: some of the recorder's firmware names it 'text', and other
    // cameras and phones keep their own timed metadata in null-header tracks too. The
    // samples decide, never the name: the recorder writes only 18-byte 'M' and 128-byte 'G'
    // records, which no other kind of sample can pass for (a text sample begins with its
    // 2-byte length, which an 'M' or a 'G' there would make longer than the sample; motion
    // and position samples have sizes and first bytes of their own). Each of the first
    // samples must read so; a table without sizes gives samples of unknown size, and then
    // the kind byte decides.
    const std::vector<Mp4Sample> samples =
        Mp4SampleTable::read(file, track, SamplesPastTheEnd::LeftOut, kSamplesLookedAt);
    if (samples.empty())
        return false;
    for (const Mp4Sample& sample : samples) {
        std::uint8_t kind = 0;
        if (file.readAt(sample.offset, &kind, 1) != 1)
            return false;
        const bool unknown_size = sample.size == 0;
        const bool recorders = (kind == SensorSampleFormat::kGSensorKind &&
                                (unknown_size || sample.size == SensorSampleFormat::kGSensorSampleBytes)) ||
                               (kind == SensorSampleFormat::kGpsKind &&
                                (unknown_size || sample.size == SensorSampleFormat::kGpsSampleBytes));
        if (!recorders)
            return false;
    }
    return true;
}

} // namespace trevano
