/*
 * Wraps libavcodec's H.264 encoder for MP4 tracks. open() configures the encoder and a reusable
 * frame, then builds the avcC record from the parameter sets that the global-header flag puts in
 * extradata. Each encode() sends one picture with pts equal to its index, and drain() collects
 * every packet that is ready, turning Annex B start codes into 4-byte lengths. flush() sends the
 * end of stream and drains the rest. The thread settings must be made before open(), and open()
 * must succeed before encode().
 */
#include "core/recording/H264TrackEncoder.h"

#include "core/recording/NalUnits.h"

#include "core/common/FfmpegError.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
}

namespace trevano {

H264TrackEncoder::~H264TrackEncoder() = default;

bool H264TrackEncoder::open(int width, int height, int frames_per_second, int keyframe_interval_frames,
                            const QByteArray& preset, int constant_rate_factor, QString* error) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_H264);
    if (!codec) {
        *error = QStringLiteral("no H.264 encoder available");
        return false;
    }
    // Stored first, so timescale() reports the rate even if open() fails later on.
    m_frames_per_second = frames_per_second;
    m_context.reset(avcodec_alloc_context3(codec));
    m_frame.reset(av_frame_alloc());
    m_packet.reset(av_packet_alloc());
    if (!m_context || !m_frame || !m_packet) {
        *error = QStringLiteral("out of memory");
        return false;
    }
    m_context->width = width;
    m_context->height = height;
    m_context->pix_fmt = AV_PIX_FMT_YUV420P;
    // A time base of one tick per frame makes pts equal the frame index and each packet's duration
    // 1.
    m_context->time_base = AVRational{1, frames_per_second};
    m_context->framerate = AVRational{frames_per_second, 1};
    // With the GOP and its minimum both equal to the interval, and scene cuts off below, keyframes
    // fall every keyframe_interval_frames pictures.
    m_context->gop_size = keyframe_interval_frames;
    m_context->keyint_min = keyframe_interval_frames;
    // No B-frames: decode order is presentation order, so no composition offsets.
    m_context->max_b_frames = 0;
    // Asks the encoder to put SPS and PPS in extradata, which buildDecoderConfiguration reads.
    m_context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // Read here only, which is why setThreadCount has to come before open().
    m_context->thread_count = m_thread_count;
    // "preset" and "crf" are libx264's private options, so they are set on priv_data rather than
    // on the context.
    av_opt_set(m_context->priv_data, "preset", preset.constData(), 0);
    av_opt_set_double(m_context->priv_data, "crf", constant_rate_factor, 0);
    // Fixed GOP like a recorder: no scene-cut keyframes, no look-ahead.
    av_opt_set(m_context->priv_data, "x264-params",
               m_sliced_threads ? "scenecut=0:sliced-threads=1:rc-lookahead=0:sync-lookahead=0"
                                : "scenecut=0:sliced-threads=0:rc-lookahead=0:sync-lookahead=0",
               0);
    int rc = avcodec_open2(m_context.get(), codec, nullptr);
    if (rc < 0) {
        *error = ffmpegErrorText("cannot open the H.264 encoder", rc);
        return false;
    }
    m_frame->format = AV_PIX_FMT_YUV420P;
    m_frame->width = width;
    m_frame->height = height;
    // Allocates the frame's planes; an alignment of 0 lets the library choose one.
    rc = av_frame_get_buffer(m_frame.get(), 0);
    if (rc < 0) {
        *error = ffmpegErrorText("cannot allocate a video frame", rc);
        return false;
    }
    // This must come after avcodec_open2, because extradata exists only once the encoder is open.
    return buildDecoderConfiguration(error);
}

bool H264TrackEncoder::buildDecoderConfiguration(QString* error) {
    const QByteArray extradata(reinterpret_cast<const char*>(m_context->extradata),
                               m_context->extradata_size);
    QByteArray sps;
    QByteArray pps;
    for (const QByteArray& nal : NalUnits::split(extradata)) {
        // nal_unit_type is the low five bits of the header byte: 0x67 gives 7 (SPS) and 0x68 gives
        // 8 (PPS).
        const int type = static_cast<unsigned char>(nal.at(0)) & 0x1F;
        if (type == NalUnits::kSequenceParameterSet && sps.isEmpty())
            sps = nal;
        else if (type == NalUnits::kPictureParameterSet && pps.isEmpty())
            pps = nal;
    }
    // At least 4 SPS bytes are needed, because bytes 1 to 3 are copied into the record below.
    if (sps.size() < 4 || pps.isEmpty()) {
        *error = QStringLiteral("the H.264 encoder gave no parameter sets");
        return false;
    }
    m_avcc.clear();
    m_avcc.append(char(1));    // configurationVersion
    m_avcc.append(sps.at(1));  // profile
    m_avcc.append(sps.at(2));  // profile compatibility
    m_avcc.append(sps.at(3));  // level
    // The six reserved bits are set and lengthSizeMinusOne is 3, matching the 4-byte lengths that
    // drain writes.
    m_avcc.append(char(0xFF)); // 4-byte NAL lengths
    // Three reserved bits are set, with an SPS count of 1.
    m_avcc.append(char(0xE1)); // one SPS
    // The SPS length as a 16-bit big-endian value.
    m_avcc.append(char(sps.size() >> 8));
    m_avcc.append(char(sps.size()));
    m_avcc.append(sps);
    m_avcc.append(char(1)); // one PPS
    m_avcc.append(char(pps.size() >> 8));
    m_avcc.append(char(pps.size()));
    m_avcc.append(pps);
    return true;
}

bool H264TrackEncoder::encode(std::int64_t index, std::vector<EncodedPacket>& out, QString* error) {
    // If the encoder still holds a reference to the frame's buffer, this gives the frame a buffer
    // of its own before the picture is sent.
    int rc = av_frame_make_writable(m_frame.get());
    if (rc < 0) {
        *error = ffmpegErrorText("cannot write a video frame", rc);
        return false;
    }
    return encode(m_frame.get(), index, out, error);
}

bool H264TrackEncoder::encode(AVFrame* picture, std::int64_t index, std::vector<EncodedPacket>& out,
                              QString* error) {
    // The picture must match the opened width, height and pixel format.
    if (!picture || picture->width != m_context->width || picture->height != m_context->height ||
        picture->format != m_context->pix_fmt) {
        *error = QStringLiteral("H.264 encoding failed: a picture of another size or format");
        return false;
    }
    // pts is counted in frames: index 45 at 30 frames per second presents at 1.5 s.
    picture->pts = index;
    const int rc = avcodec_send_frame(m_context.get(), picture);
    if (rc < 0) {
        *error = ffmpegErrorText("H.264 encoding failed", rc);
        return false;
    }
    return drain(out, error);
}

bool H264TrackEncoder::flush(std::vector<EncodedPacket>& out, QString* error) {
    const int rc = avcodec_send_frame(m_context.get(), nullptr);
    // AVERROR_EOF is accepted so that a second flush() only drains again.
    if (rc < 0 && rc != AVERROR_EOF) {
        *error = ffmpegErrorText("H.264 encoding failed", rc);
        return false;
    }
    return drain(out, error);
}

bool H264TrackEncoder::drain(std::vector<EncodedPacket>& out, QString* error) {
    for (;;) {
        const int rc = avcodec_receive_packet(m_context.get(), m_packet.get());
        // EAGAIN means the encoder needs more input and EOF means it is fully flushed; both end
        // the loop successfully.
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
            return true;
        if (rc < 0) {
            *error = ffmpegErrorText("H.264 encoding failed", rc);
            return false;
        }
        EncodedPacket packet;
        const QByteArray annex_b(reinterpret_cast<const char*>(m_packet->data), m_packet->size);
        // Each NAL unit gets a 4-byte big-endian length: a 300-byte unit is prefixed 00 00 01 2C.
        for (const QByteArray& nal : NalUnits::split(annex_b)) {
            const int type = static_cast<unsigned char>(nal.at(0)) & 0x1F;
            if (type == NalUnits::kSequenceParameterSet || type == NalUnits::kPictureParameterSet)
                continue; // carried once in avcC
            const auto length = static_cast<std::uint32_t>(nal.size());
            packet.data.append(char(length >> 24));
            packet.data.append(char(length >> 16));
            packet.data.append(char(length >> 8));
            packet.data.append(char(length));
            packet.data.append(nal);
        }
        packet.pts = m_packet->pts;
        // One tick, which is one frame at a timescale of frames_per_second.
        packet.duration = 1;
        packet.keyframe = (m_packet->flags & AV_PKT_FLAG_KEY) != 0;
        out.push_back(std::move(packet));
        // Releases the packet's data so that m_packet can be reused by the next receive.
        av_packet_unref(m_packet.get());
    }
}

} // namespace trevano
