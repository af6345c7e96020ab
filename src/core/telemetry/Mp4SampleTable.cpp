#include "core/telemetry/Mp4SampleTable.h"

#include "core/common/ByteOrder.h"
#include "core/sensor/ByteSource.h"
#include "core/sensor/IsoBox.h"
#include "core/telemetry/Mp4Movie.h"

#include <algorithm>
#include <limits>

namespace trevano {

namespace {

constexpr std::uint32_t kStco = IsoBox::fourcc("stco");
constexpr std::uint32_t kCo64 = IsoBox::fourcc("co64");
constexpr std::uint32_t kStsc = IsoBox::fourcc("stsc");
constexpr std::uint32_t kStsz = IsoBox::fourcc("stsz");
constexpr std::uint32_t kStz2 = IsoBox::fourcc("stz2");
constexpr std::uint32_t kStts = IsoBox::fourcc("stts");
constexpr std::uint32_t kCtts = IsoBox::fourcc("ctts");
constexpr std::uint32_t kDefaultTimescale = 1000;

// A full box's entries: the count it declares, cut to the entries its payload holds and
// to limit, read in one go. header_bytes is what precedes the entries (version/flags,
// count and any other fields).
std::vector<std::uint8_t> readEntries(ByteSource& file, const IsoBox& box, std::uint64_t header_bytes,
                                      std::uint64_t declared, std::uint64_t entry_bytes, std::uint64_t limit,
                                      std::uint64_t* count) {
    *count = 0;
    if (box.payloadSize() < header_bytes || entry_bytes == 0)
        return {};
    const std::uint64_t present = (box.payloadSize() - header_bytes) / entry_bytes;
    const std::uint64_t n = std::min({declared, present, limit});
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(n * entry_bytes));
    const std::size_t got = file.readAt(box.payload_offset + header_bytes, bytes.data(), bytes.size());
    *count = got / entry_bytes;
    return bytes;
}

std::uint32_t ticksToMs(std::uint64_t ticks, std::uint32_t timescale) {
    constexpr std::uint64_t kMaxMs = std::numeric_limits<std::uint32_t>::max();
    const std::uint64_t whole_seconds = ticks / timescale;
    if (whole_seconds > kMaxMs / 1000)
        return std::numeric_limits<std::uint32_t>::max();
    const std::uint64_t ms = whole_seconds * 1000 + (ticks % timescale) * 1000 / timescale;
    return static_cast<std::uint32_t>(std::min(ms, kMaxMs));
}

// Sample sizes from 'stsz' (one size for all, or one per sample) or 'stz2' (4, 8 or 16
// bits per sample). At most limit samples.
std::vector<std::uint32_t> readSizes(ByteSource& file, const IsoBox& box, std::uint64_t limit) {
    std::uint8_t head[12];
    if (box.payloadSize() < 12 || file.readAt(box.payload_offset, head, 12) != 12)
        return {};
    std::vector<std::uint32_t> sizes;
    std::uint64_t count = 0;
    if (box.type == kStsz) {
        const std::uint32_t uniform = be32(head + 4);
        const std::uint64_t declared = be32(head + 8);
        if (uniform != 0) {
            // No table: the count is bounded by how many such samples the file can hold.
            const std::uint64_t n = std::min({declared, limit, file.size() / uniform});
            sizes.assign(static_cast<std::size_t>(n), uniform);
            return sizes;
        }
        const auto bytes = readEntries(file, box, 12, declared, 4, limit, &count);
        sizes.reserve(static_cast<std::size_t>(count));
        for (std::uint64_t i = 0; i < count; ++i)
            sizes.push_back(be32(bytes.data() + i * 4));
        return sizes;
    }
    // stz2: reserved (3 bytes) and field size (1 byte) in place of the uniform size.
    const std::uint8_t field_bits = head[7];
    const std::uint64_t declared = be32(head + 8);
    if (field_bits != 4 && field_bits != 8 && field_bits != 16)
        return {};
    const std::uint64_t present_bytes = box.payloadSize() - 12;
    const std::uint64_t present = present_bytes * 8 / field_bits;
    const std::uint64_t n = std::min({declared, present, limit});
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>((n * field_bits + 7) / 8));
    const std::size_t got = file.readAt(box.payload_offset + 12, bytes.data(), bytes.size());
    const std::uint64_t readable = std::min<std::uint64_t>(n, std::uint64_t(got) * 8 / field_bits);
    sizes.reserve(static_cast<std::size_t>(readable));
    for (std::uint64_t i = 0; i < readable; ++i) {
        if (field_bits == 16)
            sizes.push_back(be16(&bytes[i * 2]));
        else if (field_bits == 8)
            sizes.push_back(bytes[i]);
        else
            sizes.push_back(i % 2 == 0 ? bytes[i / 2] >> 4 : bytes[i / 2] & 0x0F);
    }
    return sizes;
}

} // namespace

std::vector<Mp4Sample> Mp4SampleTable::readFirst(ByteSource& file, const Mp4Track& track,
                                                 std::uint32_t count) {
    return read(file, track, SamplesPastTheEnd::LeftOut, count);
}

std::vector<Mp4Sample> Mp4SampleTable::read(ByteSource& file, const Mp4Track& track,
                                            SamplesPastTheEnd past_the_end, std::uint32_t max_samples) {
    if (!track.has_stbl)
        return {};
    const std::uint64_t limit = std::min(max_samples, kMaxSamples);
    IsoBox chunk_table, stsc, sizes_box, stts, ctts;
    bool has_chunks = false, has_stsc = false, has_sizes = false, has_stts = false, has_ctts = false;
    IsoBoxIterator children(file, track.stbl.payload_offset, track.stbl.end);
    IsoBox child;
    while (children.next(child)) {
        if ((child.type == kStco || child.type == kCo64) && !has_chunks) {
            chunk_table = child;
            has_chunks = true;
        } else if (child.type == kStsc && !has_stsc) {
            stsc = child;
            has_stsc = true;
        } else if ((child.type == kStsz || child.type == kStz2) && !has_sizes) {
            sizes_box = child;
            has_sizes = true;
        } else if (child.type == kStts && !has_stts) {
            stts = child;
            has_stts = true;
        } else if (child.type == kCtts && !has_ctts) {
            ctts = child;
            has_ctts = true;
        }
    }
    if (!has_chunks)
        return {};

    // Chunk offsets.
    std::uint8_t head[8];
    if (chunk_table.payloadSize() < 8 || file.readAt(chunk_table.payload_offset, head, 8) != 8)
        return {};
    const bool wide = chunk_table.type == kCo64;

    std::vector<std::uint32_t> sizes;
    if (has_sizes) {
        sizes = readSizes(file, sizes_box, limit);
    } else {
        // No sizes: one sample of unknown size per chunk, as many as the table holds.
        const std::uint64_t present = (chunk_table.payloadSize() - 8) / (wide ? 8 : 4);
        sizes.assign(static_cast<std::size_t>(std::min<std::uint64_t>({be32(head + 4), present, limit})), 0);
        has_stsc = false;
    }
    if (sizes.empty())
        return {};

    std::uint64_t chunk_count = 0;
    const auto chunk_bytes =
        readEntries(file, chunk_table, 8, be32(head + 4), wide ? 8 : 4, sizes.size(), &chunk_count);

    // Sample-to-chunk runs: (first chunk, 1-based; samples per chunk; description index).
    // Without a table every chunk holds one sample.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> runs;
    if (has_stsc && stsc.payloadSize() >= 8 && file.readAt(stsc.payload_offset, head, 8) == 8) {
        std::uint64_t run_count = 0;
        const auto run_bytes = readEntries(file, stsc, 8, be32(head + 4), 12, chunk_count, &run_count);
        for (std::uint64_t i = 0; i < run_count; ++i) {
            const std::uint64_t first = be32(run_bytes.data() + i * 12);
            const std::uint64_t per_chunk = be32(run_bytes.data() + i * 12 + 4);
            // Runs must start at increasing chunks; a table that goes back ends here.
            if (first == 0 || (!runs.empty() && first <= runs.back().first))
                break;
            runs.emplace_back(first, per_chunk);
        }
    } else {
        runs.emplace_back(1, 1);
    }

    const std::uint64_t file_size = file.size();
    std::vector<Mp4Sample> samples;
    samples.reserve(sizes.size());
    std::size_t run = 0;
    for (std::uint64_t chunk = 0; chunk < chunk_count && samples.size() < sizes.size(); ++chunk) {
        while (run + 1 < runs.size() && runs[run + 1].first <= chunk + 1)
            ++run;
        if (runs.empty() || runs[run].first > chunk + 1)
            continue; // before the first run: no samples
        const std::uint8_t* p = chunk_bytes.data() + chunk * (wide ? 8 : 4);
        std::uint64_t offset = wide ? be64(p) : be32(p);
        for (std::uint64_t s = 0; s < runs[run].second && samples.size() < sizes.size(); ++s) {
            const std::uint32_t size = sizes[samples.size()];
            if ((offset > file_size || size > file_size - offset) &&
                past_the_end == SamplesPastTheEnd::LeftOut)
                break; // past the end of the file: this chunk's rest as well
            samples.push_back({offset, size, 0, 0});
            offset += size;
        }
    }

    // Times from the run-length coded durations.
    const std::uint32_t timescale = track.timescale ? track.timescale : kDefaultTimescale;
    if (has_stts && stts.payloadSize() >= 8 && file.readAt(stts.payload_offset, head, 8) == 8) {
        std::uint64_t entry_count = 0;
        const auto entries = readEntries(file, stts, 8, be32(head + 4), 8, samples.size(), &entry_count);
        std::uint64_t ticks = 0;
        std::size_t k = 0;
        for (std::uint64_t e = 0; e < entry_count && k < samples.size(); ++e) {
            const std::uint32_t count = be32(entries.data() + e * 8);
            const std::uint32_t delta = be32(entries.data() + e * 8 + 4);
            for (std::uint32_t i = 0; i < count && k < samples.size(); ++i, ++k) {
                samples[k].time_ms = ticksToMs(ticks, timescale);
                samples[k].duration_ms = ticksToMs(ticks + delta, timescale) - samples[k].time_ms;
                ticks += delta;
            }
        }
        // Samples the table gives no duration keep the last start.
        for (; k < samples.size(); ++k)
            samples[k].time_ms = ticksToMs(ticks, timescale);
    }
    for (Mp4Sample& sample : samples)
        sample.presentation_ms = sample.time_ms;
    // Composition offsets, run-length coded: unsigned in version 0, signed in version 1
    // (some writers put signed values in version 0 too: an offset that large is one).
    if (has_ctts && ctts.payloadSize() >= 8 && file.readAt(ctts.payload_offset, head, 8) == 8) {
        std::uint64_t entry_count = 0;
        const auto entries = readEntries(file, ctts, 8, be32(head + 4), 8, samples.size(), &entry_count);
        std::size_t k = 0;
        for (std::uint64_t e = 0; e < entry_count && k < samples.size(); ++e) {
            const std::uint32_t count = be32(entries.data() + e * 8);
            const auto offset = static_cast<std::int32_t>(be32(entries.data() + e * 8 + 4));
            const std::uint32_t offset_ms =
                ticksToMs(std::uint64_t(offset < 0 ? -std::int64_t(offset) : offset), timescale);
            for (std::uint32_t i = 0; i < count && k < samples.size(); ++i, ++k) {
                const std::uint32_t start = samples[k].time_ms;
                if (offset >= 0)
                    samples[k].presentation_ms = start > std::numeric_limits<std::uint32_t>::max() - offset_ms
                                                     ? start
                                                     : start + offset_ms;
                else
                    samples[k].presentation_ms = start > offset_ms ? start - offset_ms : 0;
            }
        }
    }
    return samples;
}

QByteArray Mp4SampleTable::readSample(ByteSource& file, const Mp4Sample& sample) {
    if (sample.size > kMaxSampleBytes)
        return {};
    QByteArray bytes(static_cast<qsizetype>(sample.size), Qt::Uninitialized);
    const std::size_t got = file.readAt(sample.offset, bytes.data(), sample.size);
    bytes.truncate(static_cast<qsizetype>(got));
    return bytes;
}

std::size_t Mp4SampleTable::countWithinFile(const std::vector<Mp4Sample>& samples, std::uint64_t file_bytes) {
    std::size_t count = 0;
    for (const Mp4Sample& sample : samples) {
        if (sample.size > file_bytes)
            break;
        file_bytes -= sample.size;
        ++count;
    }
    return count;
}

} // namespace trevano
