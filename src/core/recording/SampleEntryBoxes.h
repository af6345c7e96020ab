#pragma once

#include <QByteArray>

namespace trevano {

// Sample description entries (each a whole box, as 'stsd' holds them) for the tracks the
// recording writer and the clip writer make: H.264 video, AAC sound and the recorder's
// data track. One place, so a clip's tracks are described as the recorder's are.
class SampleEntryBoxes {
public:
    // H.264: avcc is the AVCDecoderConfigurationRecord (the payload of 'avcC').
    static QByteArray avc1(int width, int height, const QByteArray& avcc);
    // AAC: audio_specific_config is the decoder's AudioSpecificConfig; bit_rate may be 0
    // when unknown. Rates above 65535 Hz do not fit the entry's field and are left to the
    // esds.
    static QByteArray mp4a(int sample_rate, int channels, const QByteArray& audio_specific_config,
                           int bit_rate);
    // A data track's entry of the given four-character type ("gsdt" for the recorder's).
    static QByteArray data(const QByteArray& type);
};

} // namespace trevano
