#pragma once

#include "core/telemetry/Mp4Movie.h"

#include <QByteArray>
#include <QByteArrayView>

namespace trevano {

// What the readers of cameras' text tracks share: which tracks are text tracks (handler
// 'text', 'sbtl' or 'subt', or a 'tx3g' or QuickTime 'text' sample entry) and the text of
// one of their samples (a 16-bit big-endian length, then that many bytes).
class TextTrackSample {
public:
    static bool isTextTrack(const Mp4Track& track) {
        if (!track.has_stbl)
            return false;
        switch (track.handler) {
        case IsoBox::fourcc("text"):
        case IsoBox::fourcc("sbtl"):
        case IsoBox::fourcc("subt"):
            return true;
        default:
            return track.sample_entry_type == IsoBox::fourcc("tx3g") ||
                   track.sample_entry_type == IsoBox::fourcc("text");
        }
    }

    // The sample's text: its length's worth of bytes after the length (fewer when the
    // sample is cut short); empty for a sample too short to hold a length.
    static QByteArray text(const QByteArray& sample) {
        if (sample.size() < 2)
            return {};
        const int length = (int(std::uint8_t(sample[0])) << 8) | int(std::uint8_t(sample[1]));
        return sample.mid(2, std::min<qsizetype>(length, sample.size() - 2));
    }
};

} // namespace trevano
