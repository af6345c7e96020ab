/*
 * Writes a clip's MP4 on a worker thread. open sets up the H.264 encoder, the writer and a video
 * track plus up to three side tracks, then starts run. push queues composed pictures, and run
 * converts each to YUV 4:2:0, encodes it and writes its packets. Before every video packet,
 * writeSideSamples writes each sound, data and camm sample that starts earlier, so the file stays
 * in time order. When the queue finishes, the encoder is flushed and the remaining side samples
 * follow. The first error is kept under m_mutex and closes the queue so push returns false.
 * complete finishes the file and commit keeps it, while abandon discards it.
 */
#include "export/ClipVideoOutput.h"

#include "export/ClipCammTrack.h"
#include "export/ClipSoundTrack.h"
#include "export/ClipStageTimer.h"
#include "export/Mp4SampleEntry.h"

#include <QDir>

extern "C" {
#include <libavutil/mathematics.h>
}

#include <chrono>

namespace trevano {

namespace {

// Ticks per frame of the video track: a timescale of 1000 per frame keeps every frame's
// time whole and suits tools that dislike tiny timescales.
constexpr std::uint32_t kTicksPerFrame = 1000;
// At 1000 ticks per second a sample's time_ms is its tick count with no conversion.
constexpr std::uint32_t kDataTimescale = 1000; // the recorder's: milliseconds

// Wall time in milliseconds, for the costs where other threads do the work.
double millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

ClipVideoOutput::ClipVideoOutput() = default;

ClipVideoOutput::~ClipVideoOutput() {
    // Stops the queue and joins the worker before the members it uses go away.
    abandon();
}

bool ClipVideoOutput::open(const QString& path, const QSize& size, int frames_per_second,
                           const ClipEncoderSettings& settings, const ClipSoundTrack* sound,
                           const std::vector<SensorSample>* data_samples,
                           const std::vector<SensorSample>* camm_samples, std::uint32_t clip_duration_ms,
                           QString* error) {
    m_path = path;
    m_size = size;
    m_frames_per_second = frames_per_second;
    m_clip_duration_ms = clip_duration_ms;
    // An empty source counts as absent, so no empty track is added and its writing loop is
    // skipped.
    m_sound = sound && !sound->empty() ? sound : nullptr;
    m_data = data_samples && !data_samples->empty() ? data_samples : nullptr;
    m_camm = camm_samples && !camm_samples->empty() ? camm_samples : nullptr;
    const QString name = QDir::toNativeSeparators(path);

    m_encoder.setThreadCount(settings.thread_count);
    m_encoder.setSlicedThreads(settings.sliced_threads);
    QString reason;
    // The keyframe interval in frames is at least 1: 2 s at 30 fps gives 60, and 0 s gives 1.
    if (!m_encoder.open(size.width(), size.height(), frames_per_second,
                        std::max(1, settings.keyframe_interval_s * frames_per_second), settings.preset,
                        settings.constant_rate_factor, &reason)) {
        *error = QStringLiteral("Cannot write %1: %2").arg(name, reason);
        return false;
    }
    if (!m_writer.open(path, error))
        return false;
    // The timescale is fps times 1000: at 30 fps it is 30000, and frame i starts at i*1000 ticks.
    m_video_track = m_writer.addTrack(
        {Mp4TrackKind::Video,
         Mp4SampleEntry::avc1(size.width(), size.height(), m_encoder.decoderConfiguration()),
         std::uint32_t(frames_per_second) * kTicksPerFrame, size.width(), size.height()});
    // The sound keeps its own description and timescale, so the copied packets' decode times need
    // no change.
    if (m_sound)
        m_sound_track =
            m_writer.addTrack({Mp4TrackKind::Audio, m_sound->sampleEntry(), m_sound->timescale()});
    if (m_data)
        m_data_track = m_writer.addTrack({Mp4TrackKind::Data, Mp4SampleEntry::gsdt(), kDataTimescale});
    if (m_camm)
        m_camm_track = m_writer.addTrack({Mp4TrackKind::Data, Mp4SampleEntry::camm(), kDataTimescale, 0, 0,
                                          "und", ClipCammTrack::kHandlerName});
    // Started last, once every track exists, because run writes to the writer; push is only
    // meaningful after open succeeded.
    m_thread = std::thread([this] { run(); });
    return true;
}

bool ClipVideoOutput::push(QImage picture) {
    if (m_failed)
        return false;
    // m_failed is read again after pushing, so a failure raised while this call waited still
    // returns false.
    return m_queue.push(Item{std::move(picture), nullptr}) && !m_failed;
}

bool ClipVideoOutput::push(FramePtr picture) {
    if (m_failed)
        return false;
    return m_queue.push(Item{QImage(), std::move(picture)}) && !m_failed;
}

void ClipVideoOutput::setError(const QString& error) {
    {
        // Only the first error is kept; later ones are usually consequences of it.
        std::lock_guard lock(m_mutex);
        if (m_error.isEmpty())
            m_error = error;
    }
    m_failed = true;
    m_queue.close(); // the composer's next push learns of it
}

QString ClipVideoOutput::error() const {
    std::lock_guard lock(m_mutex);
    return m_error;
}

ClipOutputCosts ClipVideoOutput::costs() const {
    std::lock_guard lock(m_mutex);
    return m_costs;
}

void ClipVideoOutput::run() {
    // Runs until the queue is finished and drained or closed; a failed item ends the thread
    // without flushing.
    while (auto item = m_queue.pop()) {
        if (!encodeItem(*item))
            return;
    }
    // After a failure or abandon nothing is flushed or written.
    if (m_failed)
        return;
    // The composer finished: flush the encoder and write what is left beside the pictures.
    std::vector<EncodedPacket> packets;
    QString reason;
    const auto start = std::chrono::steady_clock::now();
    if (!m_encoder.flush(packets, &reason)) {
        setError(QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(m_path), reason));
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_costs.encode_ms += millisecondsSince(start);
    }
    if (!writePackets(packets))
        return;
    // INT64_MAX writes every side sample left, including those after the last picture.
    writeSideSamples(INT64_MAX);
}

bool ClipVideoOutput::encodeItem(Item& item) {
    const ClipStageTimer convert_timer;
    AVFrame* frame = m_encoder.frame();
    // The composer's picture, when it is already what the encoder takes, goes to the
    // encoder as it is (x264 copies it in); anything else is converted into frame() first.
    FramePtr as_given;
    // The composer's frame is passed on only when its size and pixel format match the encoder's
    // frame exactly.
    if (item.yuv && item.yuv->width == frame->width && item.yuv->height == frame->height &&
        item.yuv->format == frame->format) {
        as_given = std::move(item.yuv);
    } else if (av_frame_make_writable(frame) < 0) {
        setError(QStringLiteral("Cannot write %1: out of memory").arg(QDir::toNativeSeparators(m_path)));
        return false;
    }
    if (as_given) {
        // nothing to convert
    } else if (item.yuv) {
        // sws_getCachedContext returns the same context while the parameters are unchanged;
        // release and reset keep m_scaler its only owner.
        m_scaler.reset(sws_getCachedContext(m_scaler.release(), item.yuv->width, item.yuv->height,
                                            AVPixelFormat(item.yuv->format), frame->width, frame->height,
                                            AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr));
        if (m_scaler)
            sws_scale(m_scaler.get(), item.yuv->data, item.yuv->linesize, 0, item.yuv->height, frame->data,
                      frame->linesize);
        item.yuv.reset();
    } else {
        const QImage& rgb = item.rgb;
        m_scaler.reset(sws_getCachedContext(m_scaler.release(), rgb.width(), rgb.height(), AV_PIX_FMT_RGB32,
                                            frame->width, frame->height, AV_PIX_FMT_YUV420P, SWS_BILINEAR,
                                            nullptr, nullptr, nullptr));
        if (!m_scaler) {
            setError(QStringLiteral("Cannot write %1: the pictures cannot be converted")
                         .arg(QDir::toNativeSeparators(m_path)));
            return false;
        }
        // RGB32 is one packed plane, so only the first plane and stride are set.
        const std::uint8_t* planes[4] = {rgb.constBits(), nullptr, nullptr, nullptr};
        const int strides[4] = {int(rgb.bytesPerLine()), 0, 0, 0};
        sws_scale(m_scaler.get(), planes, strides, 0, rgb.height(), frame->data, frame->linesize);
        item.rgb = QImage(); // back to its pool before the encoder takes its time
    }
    const double convert_ms = convert_timer.elapsedMs();

    // Wall time: x264's own threads do most of the work while this one waits.
    const auto start = std::chrono::steady_clock::now();
    std::vector<EncodedPacket> packets;
    QString reason;
    // m_next_index counts pictures and becomes each frame's pts.
    const bool encoded = as_given ? m_encoder.encode(as_given.get(), m_next_index++, packets, &reason)
                                  : m_encoder.encode(m_next_index++, packets, &reason);
    as_given.reset(); // back to its pool
    if (!encoded) {
        setError(QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(m_path), reason));
        return false;
    }
    const double encode_ms = millisecondsSince(start);
    {
        std::lock_guard lock(m_mutex);
        m_costs.convert_ms += convert_ms;
        m_costs.encode_ms += encode_ms;
        ++m_costs.frames;
    }
    return writePackets(packets);
}

bool ClipVideoOutput::writePackets(std::vector<EncodedPacket>& packets) {
    const ClipStageTimer timer;
    for (EncodedPacket& packet : packets) {
        // Everything that starts before this picture goes first: the file stays in time order.
        const std::int64_t picture_us = av_rescale(packet.pts, 1'000'000, m_frames_per_second);
        if (!writeSideSamples(picture_us))
            return false;
        Mp4StreamSample sample;
        sample.data = std::move(packet.data);
        // pts times 1000 matches the video timescale of fps times 1000.
        sample.decode_time = packet.pts * kTicksPerFrame; // no B-frames: decode order is picture order
        sample.duration = kTicksPerFrame;
        sample.keyframe = packet.keyframe ? Mp4Keyframe::Yes : Mp4Keyframe::No;
        QString reason;
        if (!m_writer.writeSample(m_video_track, sample, &reason)) {
            setError(reason);
            return false;
        }
    }
    std::lock_guard lock(m_mutex);
    m_costs.write_ms += timer.elapsedMs();
    return true;
}

bool ClipVideoOutput::writeSideSamples(std::int64_t until_us) {
    QString reason;
    if (m_sound) {
        const auto& samples = m_sound->samples();
        // Sound samples before the mark have negative starts, so they are written before the first
        // picture.
        while (m_next_sound < samples.size() && m_sound->startUs(m_next_sound) < until_us) {
            if (!m_writer.writeSample(m_sound_track, samples[m_next_sound], &reason)) {
                setError(reason);
                return false;
            }
            ++m_next_sound;
        }
    }
    if (m_data) {
        const auto& samples = *m_data;
        // time_ms is widened before multiplying so large times cannot overflow 32 bits.
        while (m_next_data < samples.size() && std::int64_t(samples[m_next_data].time_ms) * 1000 < until_us) {
            const SensorSample& source = samples[m_next_data];
            Mp4StreamSample sample;
            sample.data = source.bytes;
            // The recorder's track starts at 0 without an edit list, and readers take its
            // first sample to be at 0: the clip's first sample is put there too.
            sample.decode_time = m_next_data == 0 ? 0 : source.time_ms;
            // Samples of one moment (a G-sensor and a GPS sample together) keep their shared
            // time: the one before lasts 0 ms, as the recorder writes it. The last lasts to the
            // clip's end.
            const bool last = m_next_data + 1 == samples.size();
            // Each sample lasts until the next one's time; the last lasts until the clip's
            // duration.
            const std::uint32_t end_ms = last ? m_clip_duration_ms : samples[m_next_data + 1].time_ms;
            const auto start_ms = std::uint32_t(sample.decode_time);
            // Samples at 0, 40, 40 and 100 ms in a 200 ms clip last 40, 0, 60 and 100. A last
            // sample at or past the clip's end gets 1 so it is not empty.
            sample.duration = end_ms > start_ms ? end_ms - start_ms : (last ? 1 : 0);
            if (!m_writer.writeSample(m_data_track, sample, &reason)) {
                setError(reason);
                return false;
            }
            ++m_next_data;
        }
    }
    if (m_camm) {
        // Every motion sample keeps its own time (the first is at 0 by construction).
        const auto& samples = *m_camm;
        while (m_next_camm < samples.size() && std::int64_t(samples[m_next_camm].time_ms) * 1000 < until_us) {
            const SensorSample& source = samples[m_next_camm];
            const bool last = m_next_camm + 1 == samples.size();
            const std::uint32_t end_ms = last ? m_clip_duration_ms : samples[m_next_camm + 1].time_ms;
            Mp4StreamSample sample;
            sample.data = source.bytes;
            sample.decode_time = source.time_ms;
            // A motion sample never lasts 0, even when it shares its time with the next one.
            sample.duration = end_ms > source.time_ms ? end_ms - source.time_ms : 1;
            if (!m_writer.writeSample(m_camm_track, sample, &reason)) {
                setError(reason);
                return false;
            }
            ++m_next_camm;
        }
    }
    return true;
}

void ClipVideoOutput::stopThread() {
    // Joined only when open started the thread, so complete or abandon without a successful open
    // does not block.
    if (m_thread.joinable())
        m_thread.join();
}

bool ClipVideoOutput::complete(QString* error) {
    // finish lets run drain the queued pictures and flush the encoder before the join returns.
    m_queue.finish();
    stopThread();
    // After a failure the error is taken from the thread's record and the partly written file is
    // discarded.
    if (m_failed) {
        *error = this->error();
        m_writer.abandon();
        return false;
    }
    if (!m_writer.complete(error)) {
        m_writer.abandon();
        return false;
    }
    return true;
}

bool ClipVideoOutput::commit(QString* error) {
    // Meant after complete succeeded; the writer decides what keeping the file means.
    return m_writer.commit(error);
}

void ClipVideoOutput::abandon() {
    // Marking a failure first makes run stop without flushing when the queue closes, and the join
    // ensures no write races the abandon.
    m_failed = true;
    m_queue.close();
    stopThread();
    m_writer.abandon();
}

} // namespace trevano
