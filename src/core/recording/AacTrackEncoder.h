#pragma once

#include "core/common/FfmpegHandles.h"

#include "core/recording/EncodedPacket.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace trevano {

// Encodes a mono cabin-noise sound track to AAC-LC (libavcodec's native encoder) into
// raw AAC frames plus the AudioSpecificConfig for 'esds'.
class AacTrackEncoder {
public:
    static constexpr int kSampleRate = 22050;

    AacTrackEncoder() = default;
    AacTrackEncoder(const AacTrackEncoder&) = delete;
    AacTrackEncoder& operator=(const AacTrackEncoder&) = delete;
    ~AacTrackEncoder();

    bool open(QString* error);
    // Encodes duration_ms of engine and road noise whose pitch follows speed_mph_per_second.
    bool encodeAll(int duration_ms, const std::vector<int>& speed_mph_per_second, std::uint32_t seed,
                   std::vector<EncodedPacket>& out, QString* error);

    QByteArray audioSpecificConfig() const { return m_config; }
    int timescale() const { return kSampleRate; }
    int bitRate() const;

private:
    bool send(AVFrame* frame, std::vector<EncodedPacket>& out, QString* error);

    CodecContextPtr m_context;
    FramePtr m_frame;
    PacketPtr m_packet;
    QByteArray m_config;
};

} // namespace trevano
