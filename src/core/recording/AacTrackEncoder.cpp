/*
 * Synthesises a mono sound track and runs it through libavcodec's AAC encoder, collecting the
 * output as EncodedPackets. open has to succeed before encodeAll. It allocates the context, frame
 * and packet, and keeps the encoder's global-header extradata as the AudioSpecificConfig.
 * encodeAll fills frames of the encoder's frame size and passes each to send. It ends with a null
 * frame, so the packets the encoder still holds are drained into the same vector.
 */
#include "core/recording/AacTrackEncoder.h"

#include "core/common/FfmpegError.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
}

#include <cmath>
#include <numbers>

namespace trevano {

AacTrackEncoder::~AacTrackEncoder() = default;

int AacTrackEncoder::bitRate() const {
    // Zero until open has allocated a context.
    return m_context ? static_cast<int>(m_context->bit_rate) : 0;
}

bool AacTrackEncoder::open(QString* error) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!codec) {
        *error = QStringLiteral("no AAC encoder available");
        return false;
    }
    m_context.reset(avcodec_alloc_context3(codec));
    m_frame.reset(av_frame_alloc());
    m_packet.reset(av_packet_alloc());
    if (!m_context || !m_frame || !m_packet) {
        *error = QStringLiteral("out of memory");
        return false;
    }
    m_context->sample_rate = kSampleRate;
    m_context->sample_fmt = AV_SAMPLE_FMT_FLTP;
    // One channel, with libavutil's default layout for that count.
    av_channel_layout_default(&m_context->ch_layout, 1);
    m_context->bit_rate = 48000;
    m_context->time_base = AVRational{1, kSampleRate};
    // Asks the encoder to put its configuration in extradata, which is read just after opening.
    m_context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const int rc = avcodec_open2(m_context.get(), codec, nullptr);
    if (rc < 0) {
        *error = ffmpegErrorText("cannot open the AAC encoder", rc);
        return false;
    }
    // The configuration is the copied extradata. If it is empty, there is nothing for 'esds', and
    // open fails.
    m_config = QByteArray(reinterpret_cast<const char*>(m_context->extradata), m_context->extradata_size);
    if (m_config.isEmpty()) {
        *error = QStringLiteral("the AAC encoder gave no configuration");
        return false;
    }
    return true;
}

bool AacTrackEncoder::encodeAll(int duration_ms, const std::vector<int>& speed_mph_per_second,
                                std::uint32_t seed, std::vector<EncodedPacket>& out, QString* error) {
    // Falls back to 1024 samples when the encoder reports no frame size.
    const int frame_size = m_context->frame_size > 0 ? m_context->frame_size : 1024;
    // Total sample count: 10000 ms at 22050 Hz is 220500 samples. With 1024-sample frames, the
    // last frame holds the remaining 340.
    const std::int64_t total = std::int64_t(duration_ms) * kSampleRate / 1000;
    // The noise depends only on the seed, so the same seed always yields the same track.
    std::uint32_t noise_state = seed * 2654435761u + 1;
    double phase = 0;
    double low_pass = 0;
    for (std::int64_t first = 0; first < total; first += frame_size) {
        m_frame->nb_samples = static_cast<int>(std::min<std::int64_t>(frame_size, total - first));
        m_frame->format = m_context->sample_fmt;
        // Format, layout and rate are set again on every pass, because av_frame_unref at the end
        // of the pass resets them.
        av_channel_layout_copy(&m_frame->ch_layout, &m_context->ch_layout);
        m_frame->sample_rate = kSampleRate;
        int rc = av_frame_get_buffer(m_frame.get(), 0);
        if (rc < 0) {
            *error = ffmpegErrorText("cannot allocate an audio frame", rc);
            return false;
        }
        // Planar float mono: plane 0 holds every sample of the frame.
        auto* samples = reinterpret_cast<float*>(m_frame->data[0]);
        for (int i = 0; i < m_frame->nb_samples; ++i) {
            const std::int64_t n = first + i;
            const auto second = static_cast<std::size_t>(n / kSampleRate);
            // Speed is looked up per whole second of the track. It holds the last value past the
            // end of the list, and uses 30 mph when the list is empty.
            const int mph = speed_mph_per_second.empty()
                                ? 30
                                : speed_mph_per_second[std::min(second, speed_mph_per_second.size() - 1)];
            // Engine hum rising with speed over filtered road noise.
            phase += 2 * std::numbers::pi * (45.0 + mph * 1.5) / kSampleRate;
            // Linear congruential step. The top 24 bits of the state are then scaled to white
            // noise in [-1, 1).
            noise_state = noise_state * 1664525u + 1013904223u;
            const double white = (static_cast<double>(noise_state >> 8) / double(1u << 24)) * 2 - 1;
            // A one-pole low-pass with coefficient 0.05 turns the white noise into a low rumble.
            low_pass += (white - low_pass) * 0.05;
            // The hum runs at 45 + 1.5 × mph Hz (90 Hz at 30 mph), with a quieter tone at 2.01
            // times its phase. The noise level grows by 0.004 per mph.
            samples[i] = static_cast<float>(0.08 * std::sin(phase) + 0.03 * std::sin(2.01 * phase) +
                                            (0.15 + mph * 0.004) * low_pass);
        }
        // pts counts samples, matching the 1/22050 time base.
        m_frame->pts = first;
        if (!send(m_frame.get(), out, error))
            return false;
        av_frame_unref(m_frame.get());
    }
    // The null frame puts the encoder into draining, so send collects the last packets until it
    // reports end of file.
    return send(nullptr, out, error);
}

bool AacTrackEncoder::send(AVFrame* frame, std::vector<EncodedPacket>& out, QString* error) {
    int rc = avcodec_send_frame(m_context.get(), frame);
    if (rc < 0) {
        *error = ffmpegErrorText("AAC encoding failed", rc);
        return false;
    }
    for (;;) {
        rc = avcodec_receive_packet(m_context.get(), m_packet.get());
        // EAGAIN means the encoder wants more input. EOF means it is fully drained after the null
        // frame. Both end this round without error.
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
            return true;
        if (rc < 0) {
            *error = ffmpegErrorText("AAC encoding failed", rc);
            return false;
        }
        EncodedPacket packet;
        packet.data = QByteArray(reinterpret_cast<const char*>(m_packet->data), m_packet->size);
        packet.pts = m_packet->pts;
        // Falls back to 1024 samples when the encoder gives no packet duration.
        packet.duration = m_packet->duration > 0 ? static_cast<std::uint32_t>(m_packet->duration) : 1024;
        packet.keyframe = true;
        out.push_back(std::move(packet));
        // The packet is unreferenced before the next receive reuses it.
        av_packet_unref(m_packet.get());
    }
}

} // namespace trevano
