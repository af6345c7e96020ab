#pragma once

#include <QByteArray>

#include <cstdint>
#include <vector>

namespace trevano {

class ByteSource;
struct Mp4Track;

// Where one sample of a track lies and when it plays.
struct Mp4Sample {
    std::uint64_t offset = 0;      // in the file
    std::uint32_t size = 0;        // bytes
    std::uint32_t time_ms = 0;     // start, from the track's start (rounded down)
    std::uint32_t duration_ms = 0; // (rounded down)
    // When the sample is shown: its start plus the composition offset of 'ctts' (pictures
    // coded out of order), never before 0. The start itself when the table has no offsets.
    std::uint32_t presentation_ms = 0;
};

// A track's samples located through its sample table: chunk offsets ('stco'/'co64'), the
// samples of each chunk ('stsc'), their sizes ('stsz' or the compact 'stz2') and their
// durations ('stts') with their composition offsets ('ctts'), so a chunk that holds several samples yields
// every one of them.
//
// Hostile tables are bounded by what the file holds: only entries a table really contains
// are read, a sample that would reach past the end of the file is left out (and so are the
// ones after it in its chunk) unless the caller asks for them, and at most kMaxSamples are
// listed. A track without sample sizes has one sample of unknown size (0) per chunk.
//
//     for (const Mp4Sample& s : Mp4SampleTable::read(file, *movie.trackWithEntry(IsoBox::fourcc("gpmd"))))
//         decode(Mp4SampleTable::readSample(file, s), s.time_ms);
// Whether samples whose bytes lie (partly) past the end of the file are listed: a reader
// that keeps one slot per sample of the table lists them and copies what exists.
enum class SamplesPastTheEnd { LeftOut, Listed };

class Mp4SampleTable {
public:
    static constexpr std::uint32_t kMaxSamples = 2u * 1024 * 1024;
    // A telemetry sample larger than this is not one: readSample() gives it empty.
    static constexpr std::uint32_t kMaxSampleBytes = 16u * 1024 * 1024;

    // At most max_samples are listed (the first ones): a reader that looks at a track's
    // first samples reads no more of its tables than it needs.
    static std::vector<Mp4Sample> read(ByteSource& file, const Mp4Track& track,
                                       SamplesPastTheEnd past_the_end = SamplesPastTheEnd::LeftOut,
                                       std::uint32_t max_samples = kMaxSamples);
    // The first count samples only (as read() lists them): what a reader looks at to claim
    // a track.
    static std::vector<Mp4Sample> readFirst(ByteSource& file, const Mp4Track& track, std::uint32_t count);

    // How many of the samples, from the first, fit in a file of file_bytes together. Real
    // samples lie one after another: a table whose samples share their bytes would make
    // readings out of all proportion to the file, so a reader reads no more than these.
    static std::size_t countWithinFile(const std::vector<Mp4Sample>& samples, std::uint64_t file_bytes);

    // The sample's bytes (fewer when the file ends first; none past kMaxSampleBytes).
    static QByteArray readSample(ByteSource& file, const Mp4Sample& sample);
};

} // namespace trevano
