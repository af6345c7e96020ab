#pragma once

#include <QByteArray>

#include <cstdint>

namespace trevano {

// One compressed sample as it goes into the media data: length-prefixed NAL units for
// H.264, a raw AAC frame for audio.
struct EncodedPacket {
    QByteArray data;
    std::int64_t pts = 0; // in the track's timescale
    std::uint32_t duration = 0;
    bool keyframe = false;
};

} // namespace trevano
