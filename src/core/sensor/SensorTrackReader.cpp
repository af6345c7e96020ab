#include "core/sensor/SensorTrackReader.h"

#include "core/sensor/ByteSource.h"
#include "core/sensor/IsoBox.h"
#include "core/sensor/PositionedFile.h"
#include "core/sensor/SensorSampleFormat.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace trevano {

namespace {

constexpr std::uint32_t kMoov = IsoBox::fourcc("moov");
constexpr std::uint32_t kMvhd = IsoBox::fourcc("mvhd");
constexpr std::uint32_t kTrak = IsoBox::fourcc("trak");
constexpr std::uint32_t kMdia = IsoBox::fourcc("mdia");
constexpr std::uint32_t kMdhd = IsoBox::fourcc("mdhd");
constexpr std::uint32_t kMinf = IsoBox::fourcc("minf");
constexpr std::uint32_t kVmhd = IsoBox::fourcc("vmhd");
constexpr std::uint32_t kNmhd = IsoBox::fourcc("nmhd");
constexpr std::uint32_t kStbl = IsoBox::fourcc("stbl");
constexpr std::uint32_t kStco = IsoBox::fourcc("stco");
constexpr std::uint32_t kCo64 = IsoBox::fourcc("co64");
constexpr std::uint32_t kStts = IsoBox::fourcc("stts");

constexpr std::uint32_t kDefaultTimescale = 1000;
// Chunk offsets of neighbouring samples are read together when the gap between them is
// at most this, in reads of at most kMaxReadBytes.
constexpr std::uint64_t kMaxGapBytes = 512;
constexpr std::uint64_t kMaxReadBytes = 256 * 1024;
// stts entries are read in blocks of this many.
constexpr std::size_t kSttsBlockEntries = 4096;

std::uint32_t be32(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

std::uint64_t be64(const std::uint8_t* p) {
    return (std::uint64_t(be32(p)) << 32) | be32(p + 4);
}

enum class MediaHeader { Other, Video, Null };

struct TrackInfo {
    MediaHeader header = MediaHeader::Other;
    std::uint32_t timescale = 0;
    IsoBox stbl;
    bool has_stbl = false;
};

// The media header's timescale: version 0 has 32-bit times, version 1 64-bit ones.
std::uint32_t readTimescale(ByteSource& file, const IsoBox& mdhd) {
    std::uint8_t buffer[24];
    const std::size_t got =
        file.readAt(mdhd.payload_offset, buffer, std::min<std::uint64_t>(24, mdhd.payloadSize()));
    if (got < 4)
        return 0;
    const std::size_t at = buffer[0] == 1 ? 20 : 12;
    return got >= at + 4 ? be32(buffer + at) : 0;
}

// Movie duration in ms from 'mvhd'.
std::uint64_t readMovieDurationMs(ByteSource& file, const IsoBox& mvhd) {
    std::uint8_t buffer[32];
    const std::size_t got =
        file.readAt(mvhd.payload_offset, buffer, std::min<std::uint64_t>(32, mvhd.payloadSize()));
    if (got < 4)
        return 0;
    std::uint64_t timescale = 0;
    std::uint64_t duration = 0;
    if (buffer[0] == 1) {
        if (got < 32)
            return 0;
        timescale = be32(buffer + 20);
        duration = be64(buffer + 24);
    } else {
        if (got < 20)
            return 0;
        timescale = be32(buffer + 12);
        duration = be32(buffer + 16);
    }
    if (timescale == 0)
        return 0;
    const long double ms = static_cast<long double>(duration) * 1000 / timescale;
    return ms >= static_cast<long double>(std::numeric_limits<std::uint64_t>::max())
               ? 0
               : static_cast<std::uint64_t>(ms);
}

TrackInfo inspectTrack(ByteSource& file, const IsoBox& trak) {
    TrackInfo info;
    IsoBox mdia;
    if (!findChildBox(file, trak.payload_offset, trak.end, kMdia, mdia))
        return info;
    IsoBoxIterator children(file, mdia.payload_offset, mdia.end);
    IsoBox box;
    while (children.next(box)) {
        if (box.type == kMdhd) {
            info.timescale = readTimescale(file, box);
        } else if (box.type == kMinf) {
            IsoBoxIterator minf(file, box.payload_offset, box.end);
            IsoBox child;
            while (minf.next(child)) {
                if (child.type == kVmhd && info.header == MediaHeader::Other)
                    info.header = MediaHeader::Video;
                else if (child.type == kNmhd && info.header == MediaHeader::Other)
                    info.header = MediaHeader::Null;
                else if (child.type == kStbl && !info.has_stbl) {
                    info.stbl = child;
                    info.has_stbl = true;
                }
            }
        }
    }
    return info;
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

// Reads the chunk offset table into the slots. Returns the number of entries the table
// declares and sets *slot_count to the number of slots assigned, which is also the store's
// sample count from then on.
std::uint32_t readChunkOffsets(ByteSource& file, const IsoBox& table, bool wide, SampleStore& store,
                               std::uint32_t* slot_count) {
    *slot_count = 0;
    std::uint8_t head[8];
    if (table.payloadSize() < 8 || file.readAt(table.payload_offset, head, 8) != 8)
        return 0;
    const std::uint32_t declared = be32(head + 4);
    const std::size_t entry_bytes = wide ? 8 : 4;
    const std::uint64_t present = (table.payloadSize() - 8) / entry_bytes;
    // The declared count is not trusted: only entries the table really holds are read, and
    // never more samples than the rest of the file has room for (each takes at least the
    // 18 bytes of a G-sensor sample), so what a file makes us allocate stays proportional
    // to its size however long the recording.
    const std::uint64_t room = (file.size() - table.payloadSize()) / SensorSampleFormat::kGSensorSampleBytes;
    const auto count = static_cast<std::uint32_t>(std::min<std::uint64_t>({declared, present, room}));
    std::vector<std::uint8_t> entries(std::size_t(count) * entry_bytes);
    const std::size_t got = file.readAt(table.payload_offset + 8, entries.data(), entries.size());
    const auto readable = static_cast<std::uint32_t>(got / entry_bytes);
    std::vector<PendingSample> pending;
    pending.reserve(readable);
    for (std::uint32_t i = 0; i < readable; ++i) {
        const std::uint8_t* p = entries.data() + std::size_t(i) * entry_bytes;
        pending.push_back({wide ? be64(p) : be32(p), i});
    }
    store.setSampleCount(readable);
    copySamples(file, pending, store);
    *slot_count = readable;
    return declared;
}

// Start of sample k in ms, rounded down: ticks * 1000 / timescale without the product
// overflowing, and at most the largest 32-bit time.
std::uint32_t ticksToMs(std::uint64_t ticks, std::uint32_t timescale) {
    constexpr std::uint64_t kMaxMs = std::numeric_limits<std::uint32_t>::max();
    const std::uint64_t whole_seconds = ticks / timescale;
    if (whole_seconds > kMaxMs / 1000)
        return std::numeric_limits<std::uint32_t>::max();
    const std::uint64_t ms = whole_seconds * 1000 + (ticks % timescale) * 1000 / timescale;
    return static_cast<std::uint32_t>(std::min(ms, kMaxMs));
}

// Sets slot k's time to the start of sample k: the sum of the durations of samples
// 0 .. k-1, converted to ms with the track's timescale. Only the recording's samples
// (the store's sample count) get a time, however many the table describes.
void readSampleTimes(ByteSource& file, const IsoBox& stts, std::uint32_t timescale, SampleStore& store) {
    std::uint8_t head[8];
    if (stts.payloadSize() < 8 || file.readAt(stts.payload_offset, head, 8) != 8)
        return;
    const std::uint64_t declared = be32(head + 4);
    const std::uint64_t entries = std::min<std::uint64_t>(declared, (stts.payloadSize() - 8) / 8);
    const std::size_t samples_total = store.sampleCount();
    // At most 2^32 samples of at most 2^32 ticks each: the sum fits in 64 bits.
    std::uint64_t ticks = 0;
    std::size_t k = 0;
    std::vector<std::uint8_t> block;
    for (std::uint64_t e = 0; e < entries && k < samples_total;) {
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(kSttsBlockEntries, entries - e));
        block.resize(n * 8);
        const std::size_t got = file.readAt(stts.payload_offset + 8 + e * 8, block.data(), block.size()) / 8;
        if (got == 0)
            return;
        for (std::size_t i = 0; i < got && k < samples_total; ++i) {
            const std::uint32_t count = be32(block.data() + i * 8);
            const std::uint32_t delta = be32(block.data() + i * 8 + 4);
            const std::uint64_t samples = std::min<std::uint64_t>(count, samples_total - k);
            for (std::uint64_t s = 0; s < samples; ++s) {
                store.slot(k++).time_ms = ticksToMs(ticks, timescale);
                ticks += delta;
            }
        }
        e += got;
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

    IsoBox moov;
    const bool has_moov = findChildBox(file, 0, file.size(), kMoov, moov);
    if (!has_moov) {
        result.bytes_read = file.bytesRead();
        return result;
    }

    TrackInfo data_track;
    bool found_data_track = false;
    int videos_before_data = 0;
    IsoBoxIterator children(file, moov.payload_offset, moov.end);
    IsoBox box;
    while (children.next(box)) {
        if (box.type == kMvhd) {
            result.movie_duration_ms = readMovieDurationMs(file, box);
            continue;
        }
        if (box.type != kTrak)
            continue;
        const TrackInfo track = inspectTrack(file, box);
        if (track.header == MediaHeader::Video) {
            ++result.video_tracks;
            if (!found_data_track)
                ++videos_before_data;
        } else if (track.header == MediaHeader::Null && !found_data_track) {
            data_track = track;
            found_data_track = true;
        }
    }

    if (mode == RecordingFileMode::SingleFile && (found_data_track || videos_before_data > 0))
        result.two_video = videos_before_data == 2;

    result.status = SensorTrackStatus::NoDataTrack;
    if (found_data_track) {
        result.data_timescale = data_track.timescale;
        IsoBox table;
        bool wide = false;
        bool has_table = false;
        IsoBox stts;
        bool has_stts = false;
        if (data_track.has_stbl) {
            IsoBoxIterator stbl(file, data_track.stbl.payload_offset, data_track.stbl.end);
            IsoBox child;
            while (stbl.next(child)) {
                if ((child.type == kStco || child.type == kCo64) && !has_table) {
                    table = child;
                    wide = child.type == kCo64;
                    has_table = true;
                } else if (child.type == kStts && !has_stts) {
                    stts = child;
                    has_stts = true;
                }
            }
        }
        std::uint32_t slot_count = 0;
        if (has_table)
            result.chunk_offset_entries = readChunkOffsets(file, table, wide, store, &slot_count);
        if (slot_count == 0) {
            result.status = SensorTrackStatus::NoChunkOffsets;
        } else {
            result.status = SensorTrackStatus::Read;
            result.sample_count = store.sampleCount();
        }
        if (has_stts)
            readSampleTimes(file, stts, data_track.timescale ? data_track.timescale : kDefaultTimescale,
                            store);
    }
    result.bytes_read = file.bytesRead();
    return result;
}

} // namespace trevano
