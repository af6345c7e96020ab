#pragma once

#include "core/common/FfmpegHandles.h"

#include "core/recording/EncodedPacket.h"

#include <QByteArray>
#include <QString>

#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace trevano {

// Encodes YUV 4:2:0 frames to H.264 with libx264 (through libavcodec) into MP4 samples:
// NAL units with 4-byte lengths, and the 'avcC' configuration built from SPS and PPS.
class H264TrackEncoder {
public:
    H264TrackEncoder() = default;
    H264TrackEncoder(const H264TrackEncoder&) = delete;
    H264TrackEncoder& operator=(const H264TrackEncoder&) = delete;
    ~H264TrackEncoder();

    // Threads x264 encodes with; before open(). Default 2.
    void setThreadCount(int thread_count) { m_thread_count = thread_count; }
    // Sliced threads (the default) share each picture among the threads, so each packet
    // comes out of the encode() of its own picture. Frame threads encode several pictures at
    // once instead, each packet coming out a few encode() calls later (flush() gives the
    // last): fewer waits for the slowest slice, for a caller that only writes a file.
    void setSlicedThreads(bool sliced) { m_sliced_threads = sliced; }

    bool open(int width, int height, int frames_per_second, int keyframe_interval_frames,
              const QByteArray& preset, int constant_rate_factor, QString* error);

    // The frame to fill before the next encode(); planes are 4:2:0.
    AVFrame* frame() { return m_frame.get(); }
    // Encodes frame() as frame number index; finished packets are appended to out.
    bool encode(std::int64_t index, std::vector<EncodedPacket>& out, QString* error);
    // Encodes picture (YUV 4:2:0 of the opened size, reference-counted) as frame number
    // index, without copying it into frame() first: x264 takes its own copy while encoding,
    // so the picture is free to go back to its pool once this returns.
    bool encode(AVFrame* picture, std::int64_t index, std::vector<EncodedPacket>& out, QString* error);
    bool flush(std::vector<EncodedPacket>& out, QString* error);

    // The AVCDecoderConfigurationRecord (payload of 'avcC').
    QByteArray decoderConfiguration() const { return m_avcc; }
    // Timescale of packets' pts and durations.
    int timescale() const { return m_frames_per_second; }

private:
    bool drain(std::vector<EncodedPacket>& out, QString* error);
    bool buildDecoderConfiguration(QString* error);

    CodecContextPtr m_context;
    FramePtr m_frame;
    PacketPtr m_packet;
    int m_frames_per_second = 30;
    int m_thread_count = 2;
    bool m_sliced_threads = true;
    QByteArray m_avcc;
};

} // namespace trevano
