#pragma once

#include "export/Mp4StreamWriter.h"

#include <QByteArray>
#include <QString>

namespace trevano {

// Sample description entries ('stsd' entries, each a whole box) for Mp4StreamWriter:
// built from an encoder's configuration, or copied from a source file to copy its stream.
//
//     Mp4TrackSetup video{Mp4TrackKind::Video, Mp4SampleEntry::avc1(w, h, encoder.decoderConfiguration()),
//     90000, w, h}; Mp4TrackSetup copied{Mp4TrackKind::Video, Mp4SampleEntry::copyFromFile(path,
//     Mp4TrackKind::Video, 0, &error)};
class Mp4SampleEntry {
public:
    // H.264: avcc is the AVCDecoderConfigurationRecord (the payload of 'avcC').
    static QByteArray avc1(int width, int height, const QByteArray& avcc);
    // AAC: audio_specific_config is the decoder's AudioSpecificConfig (libavcodec's
    // extradata); bit_rate may be 0 when unknown.
    static QByteArray mp4a(int sample_rate, int channels, const QByteArray& audio_specific_config,
                           int bit_rate = 0);
    // The recorder's data track entry, as the recorder writes it.
    static QByteArray gsdt();
    // Camera Motion Metadata's entry: a bare sample entry of type 'camm'.
    static QByteArray camm();

    // The first sample entry of a source file's track: the ordinal-th track of that kind
    // (video tracks by their video media header, sound by its sound header, data by a
    // null header), whole and as stored ('avc1', 'hvc1', 'hev1', 'mp4a', ...), with its data
    // reference pointing at the file itself as Mp4StreamWriter writes it. Empty with
    // *error set ("FILE has no second video track", "cannot read FILE: ...") otherwise.
    static QByteArray copyFromFile(const QString& path, Mp4TrackKind kind, int ordinal, QString* error);
};

} // namespace trevano
