#include "core/telemetry/Mp4Movie.h"

#include "core/common/ByteOrder.h"
#include "core/sensor/ByteSource.h"

#include <algorithm>
#include <limits>

namespace trevano {

namespace {

constexpr std::uint32_t kMoov = IsoBox::fourcc("moov");
constexpr std::uint32_t kMvhd = IsoBox::fourcc("mvhd");
constexpr std::uint32_t kTrak = IsoBox::fourcc("trak");
constexpr std::uint32_t kMdia = IsoBox::fourcc("mdia");
constexpr std::uint32_t kMdhd = IsoBox::fourcc("mdhd");
constexpr std::uint32_t kHdlr = IsoBox::fourcc("hdlr");
constexpr std::uint32_t kMinf = IsoBox::fourcc("minf");
constexpr std::uint32_t kStbl = IsoBox::fourcc("stbl");
constexpr std::uint32_t kStsd = IsoBox::fourcc("stsd");

std::uint32_t readTimescale(ByteSource& file, const IsoBox& mdhd) {
    std::uint8_t buffer[24];
    const std::size_t got =
        file.readAt(mdhd.payload_offset, buffer, std::min<std::uint64_t>(24, mdhd.payloadSize()));
    if (got < 4)
        return 0;
    const std::size_t at = buffer[0] == 1 ? 20 : 12;
    return got >= at + 4 ? be32(buffer + at) : 0;
}

std::uint64_t readMovieDurationMs(ByteSource& file, const IsoBox& mvhd) {
    std::uint8_t buffer[32];
    const std::size_t got =
        file.readAt(mvhd.payload_offset, buffer, std::min<std::uint64_t>(32, mvhd.payloadSize()));
    std::uint64_t timescale = 0;
    std::uint64_t duration = 0;
    if (got >= 32 && buffer[0] == 1) {
        timescale = be32(buffer + 20);
        duration = be64(buffer + 24);
    } else if (got >= 20 && buffer[0] == 0) {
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

std::uint32_t readHandler(ByteSource& file, const IsoBox& hdlr) {
    std::uint8_t buffer[12];
    if (hdlr.payloadSize() < 12 || file.readAt(hdlr.payload_offset, buffer, 12) != 12)
        return 0;
    return be32(buffer + 8);
}

void readSampleEntry(ByteSource& file, const IsoBox& stsd, Mp4Track& track) {
    // Full box header (4 bytes) and entry count (4), then the entries as boxes.
    if (stsd.payloadSize() < 8)
        return;
    IsoBoxIterator entries(file, stsd.payload_offset + 8, stsd.end);
    IsoBox entry;
    if (entries.next(entry)) {
        track.sample_entry_type = entry.type;
        track.sample_entry = entry;
    }
}

Mp4Track inspectTrack(ByteSource& file, const IsoBox& trak) {
    Mp4Track track;
    IsoBox mdia;
    if (!findChildBox(file, trak.payload_offset, trak.end, kMdia, mdia))
        return track;
    IsoBoxIterator children(file, mdia.payload_offset, mdia.end);
    IsoBox box;
    while (children.next(box)) {
        if (box.type == kMdhd && track.timescale == 0) {
            track.timescale = readTimescale(file, box);
        } else if (box.type == kHdlr && track.handler == 0) {
            track.handler = readHandler(file, box);
        } else if (box.type == kMinf) {
            IsoBoxIterator minf(file, box.payload_offset, box.end);
            IsoBox child;
            while (minf.next(child)) {
                Mp4MediaHeader header = Mp4MediaHeader::Other;
                switch (child.type) {
                case IsoBox::fourcc("vmhd"):
                    header = Mp4MediaHeader::Video;
                    break;
                case IsoBox::fourcc("smhd"):
                    header = Mp4MediaHeader::Sound;
                    break;
                case IsoBox::fourcc("nmhd"):
                    header = Mp4MediaHeader::Null;
                    break;
                case IsoBox::fourcc("gmhd"):
                    header = Mp4MediaHeader::Generic;
                    break;
                case IsoBox::fourcc("sthd"):
                    header = Mp4MediaHeader::Subtitle;
                    break;
                case kStbl:
                    if (!track.has_stbl) {
                        track.stbl = child;
                        track.has_stbl = true;
                        IsoBox stsd;
                        if (findChildBox(file, child.payload_offset, child.end, kStsd, stsd))
                            readSampleEntry(file, stsd, track);
                    }
                    break;
                default:
                    break;
                }
                if (header != Mp4MediaHeader::Other && track.media_header == Mp4MediaHeader::Other)
                    track.media_header = header;
            }
        }
    }
    return track;
}

} // namespace

const IsoBox* Mp4Movie::topLevel(std::uint32_t type) const {
    for (const IsoBox& box : top_level)
        if (box.type == type)
            return &box;
    return nullptr;
}

const Mp4Track* Mp4Movie::trackWithEntry(std::uint32_t sample_entry_type) const {
    for (const Mp4Track& track : tracks)
        if (track.sample_entry_type == sample_entry_type)
            return &track;
    return nullptr;
}

Mp4Movie Mp4Movie::read(ByteSource& file) {
    Mp4Movie movie;
    IsoBoxIterator boxes(file, 0, file.size());
    IsoBox box;
    while (movie.top_level.size() < kMaxTopLevelBoxes && boxes.next(box)) {
        movie.top_level.push_back(box);
        if (box.type == kMoov && !movie.has_moov) {
            movie.moov = box;
            movie.has_moov = true;
        }
    }
    if (!movie.has_moov)
        return movie;
    IsoBoxIterator children(file, movie.moov.payload_offset, movie.moov.end);
    while (children.next(box)) {
        if (box.type == kMvhd)
            movie.duration_ms = readMovieDurationMs(file, box);
        else if (box.type == kTrak)
            movie.tracks.push_back(inspectTrack(file, box));
    }
    return movie;
}

QByteArray readBoxPayload(ByteSource& file, const IsoBox& box, std::uint64_t max_bytes) {
    const std::uint64_t wanted = std::min(box.payloadSize(), max_bytes);
    QByteArray bytes(static_cast<qsizetype>(wanted), Qt::Uninitialized);
    const std::size_t got = file.readAt(box.payload_offset, bytes.data(), static_cast<std::size_t>(wanted));
    bytes.truncate(static_cast<qsizetype>(got));
    return bytes;
}

} // namespace trevano
