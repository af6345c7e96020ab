#pragma once

#include "core/sensor/IsoBox.h"

#include <QByteArray>

#include <cstdint>
#include <vector>

namespace trevano {

class ByteSource;

// What a track's media information box says it is.
enum class Mp4MediaHeader { Other, Video, Sound, Null, Generic, Subtitle };

// One track of a movie as the telemetry readers need it: what it holds and where its
// sample table lies. Nothing of its samples is read here.
struct Mp4Track {
    std::uint32_t handler = 0; // 'hdlr' handler type: 'vide', 'soun', 'meta', 'text', 'sbtl', ...
    Mp4MediaHeader media_header = Mp4MediaHeader::Other;
    std::uint32_t sample_entry_type = 0; // the first 'stsd' entry's type: 'avc1', 'gpmd', 'camm', 'tx3g', ...
    IsoBox sample_entry;                 // that entry, whole (header included)
    std::uint32_t timescale = 0;         // of the media header; 0 when missing
    IsoBox stbl;
    bool has_stbl = false;
};

// The box outline of an MP4 (ISO base media or QuickTime) file, read with positioned reads
// of box headers and the few small boxes that say what each track is: the top-level boxes,
// the movie box and its tracks. A file without a movie box has no tracks; top-level boxes
// are still listed, for formats that keep their data outside it.
//
//     PositionedFile file; file.open(path);
//     const Mp4Movie movie = Mp4Movie::read(file);
//     for (const Mp4Track& t : movie.tracks) if (t.sample_entry_type == IsoBox::fourcc("gpmd")) ...
struct Mp4Movie {
    std::vector<IsoBox> top_level;
    IsoBox moov;
    bool has_moov = false;
    std::uint64_t duration_ms = 0; // from the movie header
    std::vector<Mp4Track> tracks;  // in file order

    // The first top-level box of a type, or nullptr.
    const IsoBox* topLevel(std::uint32_t type) const;
    // The first track whose first sample entry has this type, or nullptr.
    const Mp4Track* trackWithEntry(std::uint32_t sample_entry_type) const;

    // At most this many top-level boxes are listed: real files have a handful.
    static constexpr std::size_t kMaxTopLevelBoxes = 4096;

    static Mp4Movie read(ByteSource& file);
};

// Reads whole small boxes: payload bytes of a box up to a limit (the telemetry boxes are
// a few hundred kilobytes at most; a box claiming more is read only up to the limit).
QByteArray readBoxPayload(ByteSource& file, const IsoBox& box, std::uint64_t max_bytes);

} // namespace trevano
