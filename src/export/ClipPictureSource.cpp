/*
 * Turns a view's parts, played one after another on one timeline, into one converted picture per
 * output frame. open() checks that every part in the range can be read, opens the part at the
 * start mark and learns the picture size and rate. setOutput() fixes the output size, form and
 * rate and creates the matching pool. Each next() computes the frame's timeline time; advanceTo
 * then pulls frames through decodeNext, which keeps one decoded frame ahead in m_pending, and
 * moves to a new part with openPart when the time passes a part's end. convertCurrent then scales
 * m_current, or reuses the last converted picture when m_current has not changed.
 */
#include "export/ClipPictureSource.h"

#include "core/common/FfmpegError.h"
#include "core/common/RegularFile.h"
#include "export/ClipStageTimer.h"

#include <QFileInfo>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/mathematics.h>
}

#include <algorithm>
#include <cstring>

namespace trevano {

namespace {

// The time base used with av_rescale_q to move timestamps between a stream's time base and
// microseconds.
constexpr AVRational kMicroseconds{1, 1'000'000};
// Two threads per decoder: with two views decoding that fills the two cores.
constexpr int kDecoderThreads = 2;

// Attached cover pictures and codecs with no decoder are skipped, so video_track counts only
// streams that can be decoded.
bool isUsableVideo(const AVStream* stream) {
    const AVCodecParameters* parameters = stream->codecpar;
    return parameters->codec_type == AVMEDIA_TYPE_VIDEO && parameters->width > 0 && parameters->height > 0 &&
           !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC) &&
           avcodec_find_decoder(parameters->codec_id) != nullptr;
}

// The stream of the view's video track (0: the first video track, 1: the second), -1 when
// the file has none.
int videoStreamIndex(AVFormatContext* format, int video_track) {
    // For example, with streams [audio, video, attached picture, video], video_track 1 gives index
    // 3.
    int seen = 0;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        if (!isUsableVideo(format->streams[i]))
            continue;
        if (seen == video_track)
            return int(i);
        ++seen;
    }
    return -1;
}

double streamRate(const AVStream* stream) {
    // avg_frame_rate is preferred, with r_frame_rate as the fallback. For example, 30000/1001
    // gives 29.97. The result is 0 when neither rate is valid.
    const AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
    return rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0.0;
}

} // namespace

// Holds one open part's decoding state and is replaced on each openPart. The time base and the 33
// 333 µs interval (about 30 fps) are used only when the stream does not give its own.
struct ClipPictureSource::Decoder {
    ClipMediaInput input;
    int stream_index = -1;
    AVRational time_base{1, 90000};
    std::int64_t start_us = 0;
    std::int64_t frame_interval_us = 33'333;
    // Stays AV_NOPTS_VALUE until the first frame of the part has a time.
    std::int64_t last_time_us = AV_NOPTS_VALUE;
    CodecContextPtr codec;
    PacketPtr packet;
    // Set once the flush (a null packet) has been sent, so nothing more is read from the file.
    bool input_ended = false;
};

// to_ms is raised to from_ms when it is earlier, so the range is never negative.
ClipPictureSource::ClipPictureSource(const ClipView& view, std::uint32_t from_ms, std::uint32_t to_ms)
    : m_view(view)
    , m_from_us(std::int64_t(from_ms) * 1000)
    , m_to_us(std::int64_t(std::max(from_ms, to_ms)) * 1000) {}

ClipPictureSource::~ClipPictureSource() = default;

std::int64_t ClipPictureSource::partStartUs(std::size_t part) const {
    // The sum of the earlier parts' stated lengths. For example, two 60 000 ms parts put part 2 at
    // 120 000 000 µs. A part past the end gives the total length.
    std::int64_t start = 0;
    for (std::size_t i = 0; i < part && i < m_view.parts.size(); ++i)
        start += std::int64_t(m_view.parts[i].duration_ms) * 1000;
    return start;
}

std::int64_t ClipPictureSource::partEndUs(std::size_t part) const {
    // The last part runs on to its own end, whatever its stated length.
    if (part + 1 >= m_view.parts.size())
        return INT64_MAX;
    return partStartUs(part + 1);
}

QString ClipPictureSource::partName(std::size_t part) const {
    if (part >= m_view.parts.size())
        return {};
    return QFileInfo(m_view.parts[part].path).fileName();
}

bool ClipPictureSource::open(QString* error) {
    if (m_view.parts.empty()) {
        *error = QStringLiteral("The %1 view has no file.").arg(m_view.role_name);
        return false;
    }
    // The part at the start mark: the last one that starts at or before it.
    std::size_t first = 0;
    // For example, with 60 s parts and a start mark at 90 s, partStartUs(1) = 60 s ≤ 90 s gives
    // first = 1. partStartUs(2) = 120 s stops the search.
    while (first + 1 < m_view.parts.size() && partStartUs(first + 1) <= m_from_us)
        ++first;
    // Every part the range reaches must be there now: better to say so at once than
    // after minutes of encoding.
    for (std::size_t part = first;
         part < m_view.parts.size() && (part == first || partStartUs(part) < m_to_us); ++part) {
        QFile file;
        QString reason;
        if (!RegularFile::openForReading(file, m_view.parts[part].path, reason)) {
            *error = QStringLiteral("Cannot read %1: %2").arg(m_view.parts[part].path, reason);
            return false;
        }
    }
    if (!openPart(first, m_from_us, error))
        return false;
    // When openPart succeeds with m_decoder empty, the first part is damaged or holds no usable
    // video.
    if (m_decoder) {
        const AVStream* stream = m_decoder->input.format()->streams[m_decoder->stream_index];
        m_picture_size = QSize(stream->codecpar->width, stream->codecpar->height);
        m_frames_per_second = streamRate(stream);
        return true;
    }
    // The first part is damaged: the view's size and rate come from a later one.
    for (std::size_t part = first + 1; part < m_view.parts.size() && partStartUs(part) < m_to_us; ++part) {
        ClipMediaInput probe;
        // A probe that cannot be opened, or has no usable stream, is passed over; only the size
        // and rate are taken from a probe that works.
        if (probe.open(m_view.parts[part].path, nullptr) != ClipInputState::Opened)
            continue;
        const int index = videoStreamIndex(probe.format(), m_view.video_track);
        if (index < 0)
            continue;
        const AVStream* stream = probe.format()->streams[index];
        m_picture_size = QSize(stream->codecpar->width, stream->codecpar->height);
        m_frames_per_second = streamRate(stream);
        return true;
    }
    *error = QStringLiteral("The %1 view has no readable pictures in the range (%2).")
                 .arg(m_view.role_name, m_view.parts[first].path);
    return false;
}

bool ClipPictureSource::openPart(std::size_t part, std::int64_t timeline_us, QString* error) {
    // Everything is reset before opening. m_part_done stays true until the part is fully set up,
    // so a damaged part counts as finished and advanceTo keeps m_current on screen.
    m_decoder.reset();
    m_pending.reset();
    m_part = part;
    m_part_done = true;
    const QString& path = m_view.parts[part].path;
    auto decoder = std::make_unique<Decoder>();
    QString reason;
    const ClipInputState state = decoder->input.open(path, &reason);
    if (state == ClipInputState::Unreadable) {
        *error = QStringLiteral("Cannot read %1: %2").arg(path, reason);
        return false;
    }
    if (state == ClipInputState::Damaged)
        return true; // held over: its time shows the last picture
    AVFormatContext* format = decoder->input.format();
    decoder->stream_index = videoStreamIndex(format, m_view.video_track);
    if (decoder->stream_index < 0)
        return true;
    AVStream* stream = format->streams[decoder->stream_index];
    // Other streams are discarded, so av_read_frame does not hand back their packets.
    for (unsigned i = 0; i < format->nb_streams; ++i)
        if (int(i) != decoder->stream_index)
            format->streams[i]->discard = AVDISCARD_ALL;
    decoder->time_base = stream->time_base;
    // start_us is subtracted from every timestamp, so the part's first picture falls near part
    // time 0.
    decoder->start_us = decoder->input.startUs();
    if (const double rate = streamRate(stream); rate > 0)
        decoder->frame_interval_us = std::int64_t(1e6 / rate);

    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    decoder->codec.reset(avcodec_alloc_context3(codec));
    decoder->packet.reset(av_packet_alloc());
    if (!decoder->codec || !decoder->packet ||
        avcodec_parameters_to_context(decoder->codec.get(), stream->codecpar) < 0) {
        *error = QStringLiteral("Cannot decode %1: out of memory").arg(path);
        return false;
    }
    decoder->codec->thread_count = kDecoderThreads;
    decoder->codec->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    // pkt_timebase lets the decoder read packet timestamps in the stream's units.
    decoder->codec->pkt_timebase = stream->time_base;
    if (avcodec_open2(decoder->codec.get(), codec, nullptr) < 0)
        return true; // a track no decoder takes: held over like a damaged part

    // The seek target is measured from the part's start. For example, timeline 90 s in a part that
    // starts at 60 s gives 30 s. At 0 or before, the file is read from its start.
    const std::int64_t target_us = timeline_us - partStartUs(part);
    if (target_us > 0) {
        const std::int64_t timestamp =
            av_rescale_q(target_us + decoder->start_us, kMicroseconds, stream->time_base);
        // max_ts = timestamp asks for the keyframe at or before the target. If that seek fails, a
        // second seek is tried with no lower target.
        if (avformat_seek_file(format, decoder->stream_index, INT64_MIN, timestamp, timestamp, 0) < 0)
            avformat_seek_file(format, decoder->stream_index, INT64_MIN, INT64_MIN, INT64_MIN, 0);
    }
    m_decoder = std::move(decoder);
    m_part_done = false;
    return true;
}

bool ClipPictureSource::decodeNext(bool* failed, QString* error) {
    Decoder& decoder = *m_decoder;
    // The frame is freed unless it ends up in m_pending.
    FramePtr frame(av_frame_alloc());
    if (!frame) {
        *failed = true;
        *error = QStringLiteral("Cannot decode %1: out of memory").arg(m_view.parts[m_part].path);
        return false;
    }
    for (;;) {
        const int received = avcodec_receive_frame(decoder.codec.get(), frame.get());
        if (received == 0) {
            ++m_costs.decoded_frames;
            // For example, a pts of 900 000 in 1/90000 is 10 000 000 µs, less start_us. A frame
            // with no time is placed one interval after the previous frame, and the first such
            // frame at 0.
            std::int64_t time_us = frame->best_effort_timestamp;
            if (time_us != AV_NOPTS_VALUE)
                time_us = av_rescale_q(time_us, decoder.time_base, kMicroseconds) - decoder.start_us;
            else if (decoder.last_time_us != AV_NOPTS_VALUE)
                time_us = decoder.last_time_us + decoder.frame_interval_us;
            else
                time_us = 0;
            decoder.last_time_us = time_us;
            const std::int64_t timeline_us = partStartUs(m_part) + time_us;
            // Pictures past the part's stated length belong to the next part's time.
            if (timeline_us >= partEndUs(m_part))
                return false;
            m_pending = std::move(frame);
            m_pending_us = timeline_us;
            return true;
        }
        // EAGAIN means the decoder needs more input. Any other result, or EAGAIN after the flush,
        // ends the part.
        if (received != AVERROR(EAGAIN) || decoder.input_ended)
            return false; // the end, or a decoder that gave up: the rest of the part is held over
        const int read = av_read_frame(decoder.input.format(), decoder.packet.get());
        if (read < 0) {
            // readFailed tells a failed read apart from the normal end of the file. Only a failed
            // read stops the export.
            if (decoder.input.readFailed()) {
                *failed = true;
                *error = QStringLiteral("Cannot read %1: %2")
                             .arg(m_view.parts[m_part].path, decoder.input.readError());
                return false;
            }
            decoder.input_ended = true;
            // The null packet flushes the decoder, so its buffered frames still come out through
            // the loop.
            avcodec_send_packet(decoder.codec.get(), nullptr);
            continue;
        }
        if (decoder.packet->stream_index == decoder.stream_index) {
            // A damaged packet is skipped; the decoder recovers at the next keyframe.
            avcodec_send_packet(decoder.codec.get(), decoder.packet.get());
        }
        // Packets of other streams are released without being decoded.
        av_packet_unref(decoder.packet.get());
    }
}

bool ClipPictureSource::advanceTo(std::int64_t timeline_us, QString* error) {
    for (;;) {
        // Due frames replace m_current without being converted. For example, a 60 fps view at 30
        // fps output passes two frames per call, and the first is never converted.
        if (m_pending) {
            if (m_pending_us > timeline_us)
                return true;
            m_current = std::move(m_pending);
            m_current_changed = true;
            continue;
        }
        if (!m_part_done && m_decoder) {
            bool failed = false;
            const ClipStageTimer timer;
            const bool decoded = decodeNext(&failed, error);
            m_costs.read_ms += timer.elapsedMs();
            if (failed)
                return false;
            if (!decoded)
                m_part_done = true;
            continue;
        }
        // The next part opens only once the output time reaches its start, so a part shorter than
        // its stated length is filled with its last picture.
        if (m_part + 1 < m_view.parts.size() && timeline_us >= partEndUs(m_part)) {
            if (!openPart(m_part + 1, timeline_us, error))
                return false;
            continue;
        }
        // Nothing more is due; m_current may be an earlier picture, or null before any was
        // decoded.
        return true;
    }
}

void ClipPictureSource::setOutput(const QSize& size, ClipPictureFormat format, int frames_per_second) {
    // The size is rounded down to even numbers, with a minimum of 2, because 4:2:0 chroma planes
    // are half size. For example, 1281×721 becomes 1280×720.
    m_output_size = QSize(std::max(2, size.width() & ~1), std::max(2, size.height() & ~1));
    m_output_format = format;
    m_output_rate = std::max(1, frames_per_second);
    // Only the pool for the chosen form is created, so the form must not change after setOutput.
    if (format == ClipPictureFormat::Rgb32)
        m_pool = std::make_unique<ClipPicturePool>(m_output_size);
    else
        m_frame_pool = std::make_unique<ClipFramePool>(m_output_size);
}

bool ClipPictureSource::convertCurrent(ClipPicture& picture, QString* error) {
    // With no new frame, an RGB picture shares the last QImage. A YUV picture gets a new reference
    // to the last frame's buffers. Without a last picture, it falls through and converts.
    if (!m_current_changed) {
        if (m_output_format == ClipPictureFormat::Rgb32 && !m_last_rgb.isNull()) {
            picture.rgb = m_last_rgb;
            return true;
        }
        if (m_output_format == ClipPictureFormat::Yuv420 && m_last_yuv) {
            picture.yuv.reset(av_frame_clone(m_last_yuv.get()));
            return picture.yuv != nullptr;
        }
    }
    m_current_changed = false;
    const ClipStageTimer timer;
    const int width = m_output_size.width();
    const int height = m_output_size.height();
    const AVFrame* source = m_current.get();
    if (m_output_format == ClipPictureFormat::Yuv420) {
        FramePtr out(av_frame_alloc());
        if (!out) {
            *error = QStringLiteral("out of memory");
            return false;
        }
        // When the decoded frame already has the encoder's form and size, only a reference is
        // added.
        if (source && source->format == AV_PIX_FMT_YUV420P && source->width == width &&
            source->height == height) {
            // Already what the encoder takes: handed on without a copy.
            if (av_frame_ref(out.get(), source) < 0) {
                *error = QStringLiteral("out of memory");
                return false;
            }
        } else {
            out = m_frame_pool->take();
            if (!out) {
                *error = QStringLiteral("out of memory");
                return false;
            }
            if (source) {
                // sws_getCachedContext reuses the context while its parameters stay the same and
                // replaces it otherwise. release() hands it the old context so it is not freed
                // twice.
                m_scaler.reset(sws_getCachedContext(
                    m_scaler.release(), source->width, source->height, AVPixelFormat(source->format), width,
                    height, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr));
                if (!m_scaler) {
                    *error = QStringLiteral("Cannot convert the pictures of %1").arg(partName(m_part));
                    return false;
                }
                sws_scale(m_scaler.get(), source->data, source->linesize, 0, source->height, out->data,
                          out->linesize);
            } else {
                // Nothing decoded yet: black.
                for (int y = 0; y < height; ++y)
                    std::memset(out->data[0] + std::ptrdiff_t(y) * out->linesize[0], 16, std::size_t(width));
                for (int plane = 1; plane < 3; ++plane)
                    for (int y = 0; y < height / 2; ++y)
                        std::memset(out->data[plane] + std::ptrdiff_t(y) * out->linesize[plane], 128,
                                    std::size_t(width / 2));
            }
        }
        // Kept so later unchanged frames can reuse these buffers without converting again.
        m_last_yuv.reset(av_frame_clone(out.get()));
        picture.yuv = std::move(out);
    } else {
        QImage image = m_pool->take();
        if (image.isNull()) {
            *error = QStringLiteral("out of memory");
            return false;
        }
        if (source) {
            m_scaler.reset(sws_getCachedContext(m_scaler.release(), source->width, source->height,
                                                AVPixelFormat(source->format), width, height,
                                                AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr, nullptr));
            if (!m_scaler) {
                *error = QStringLiteral("Cannot convert the pictures of %1").arg(partName(m_part));
                return false;
            }
            // RGB32 is one packed plane, so only the first plane pointer and stride are used.
            std::uint8_t* planes[4] = {image.bits(), nullptr, nullptr, nullptr};
            const int strides[4] = {int(image.bytesPerLine()), 0, 0, 0};
            sws_scale(m_scaler.get(), source->data, source->linesize, 0, source->height, planes, strides);
        } else {
            image.fill(Qt::black);
        }
        // The stored copy shares its pixels with the picture, through QImage's implicit sharing.
        m_last_rgb = image;
        picture.rgb = image;
    }
    m_costs.convert_ms += timer.elapsedMs();
    ++m_costs.converted_frames;
    return true;
}

bool ClipPictureSource::next(ClipPicture& picture, QString* error) {
    // The time is computed from the index each call, so rounding does not pile up. For example,
    // index 45 at 30 fps gives m_from_us + 1 500 000.
    const std::int64_t timeline_us = m_from_us + av_rescale(m_next_index, 1'000'000, m_output_rate);
    if (!advanceTo(timeline_us, error))
        return false;
    picture.index = m_next_index;
    // Both forms are cleared first, so a failed conversion does not leave the previous picture in
    // the caller's struct.
    picture.rgb = QImage();
    picture.yuv.reset();
    if (!convertCurrent(picture, error))
        return false;
    // The index advances only on success, so a failed frame keeps its number.
    ++m_next_index;
    return true;
}

} // namespace trevano
