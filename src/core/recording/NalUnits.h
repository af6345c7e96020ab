#pragma once

#include <QByteArray>

#include <vector>

namespace trevano {

// H.264 byte-stream (Annex B) helpers: the encoder speaks start codes, MP4 wants lengths.
class NalUnits {
public:
    static constexpr int kSequenceParameterSet = 7;
    static constexpr int kPictureParameterSet = 8;

    // The NAL units of an Annex B stream, without their start codes.
    static std::vector<QByteArray> split(const QByteArray& annex_b);
};

} // namespace trevano
