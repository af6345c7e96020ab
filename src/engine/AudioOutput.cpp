#include "engine/AudioOutput.h"

#include "engine/MediaFile.h"
#include "engine/PlaybackClock.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QCoreApplication>
#include <QMediaDevices>

#include <algorithm>
#include <chrono>

namespace trevano {

namespace {
// Sound further than this from the clock is dropped (late) or held back (early).
constexpr std::int64_t kSyncToleranceUs = 60'000;
// The thread sleeps while the sink is full, the sound is early or the clock is held.
// Every wake-up costs CPU, so it sleeps as long as the sink's buffer allows: until
// about half of what is buffered has played. The bounds keep writes from becoming
// tiny and keep a seek, a volume change or a resume noticed within a few hundredths
// of a second, well inside the sync tolerance.
constexpr std::chrono::microseconds kShortestWait{5'000};
constexpr std::chrono::microseconds kLongestWait{50'000};
constexpr std::chrono::microseconds kHeldClockWait{20'000};
constexpr int kMaximumLevel = 0xFFFF;
} // namespace

AudioOutput::AudioOutput(MediaFile& file, PacketQueue& packets, PlaybackClock& clock,
                         const std::atomic<std::uint32_t>& volume, const std::atomic<std::uint64_t>& latest_generation)
    : file_(file)
    , packets_(packets)
    , clock_(clock)
    , volume_(volume)
    , latest_generation_(latest_generation)
{
}

AudioOutput::~AudioOutput() = default;

bool AudioOutput::outputAvailable()
{
    return !QMediaDevices::audioOutputs().isEmpty();
}

bool AudioOutput::open()
{
    if (file_.audioIndex() < 0)
        return false;
    const AVStream* stream = file_.format()->streams[file_.audioIndex()];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    codec_.reset(codec ? avcodec_alloc_context3(codec) : nullptr);
    if (!codec_ || avcodec_parameters_to_context(codec_.get(), stream->codecpar) < 0)
        return false;
    codec_->pkt_timebase = stream->time_base;
    if (avcodec_open2(codec_.get(), codec, nullptr) < 0 || codec_->sample_rate <= 0)
        return false;
    output_rate_ = codec_->sample_rate;
    output_channels_ = std::clamp(codec_->ch_layout.nb_channels, 1, 2);
    return true;
}

void AudioOutput::stop()
{
    // Under the lock so a thread about to sleep either sees the flag or gets the wake.
    std::lock_guard lock(sleep_mutex_);
    stop_requested_ = true;
    sleep_condition_.notify_all();
}

void AudioOutput::interrupt()
{
    std::lock_guard lock(sleep_mutex_);
    interrupted_ = true;
    sleep_condition_.notify_all();
}

void AudioOutput::idleFor(std::chrono::microseconds wait)
{
    // The sink's own timers run on this thread, which has no event loop of its own.
    QCoreApplication::processEvents();
    std::unique_lock lock(sleep_mutex_);
    sleep_condition_.wait_for(lock, std::clamp(wait, kShortestWait, kLongestWait),
                              [&] { return interrupted_ || stop_requested_.load(); });
    interrupted_ = false;
}

bool AudioOutput::stale() const
{
    return latest_generation_.load() != generation_;
}

void AudioOutput::waitFinished()
{
    std::unique_lock lock(finished_mutex_);
    finished_condition_.wait(lock, [&] { return finished_; });
}

void AudioOutput::run()
{
    playAll();
    // Notified under the lock: the waiter destroys this object as soon as it sees the flag.
    std::lock_guard lock(finished_mutex_);
    finished_ = true;
    finished_condition_.notify_all();
}

void AudioOutput::playAll()
{
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    QAudioFormat format;
    format.setSampleRate(output_rate_);
    format.setChannelCount(output_channels_);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isNull() && !device.isFormatSupported(format)) {
        format = device.preferredFormat();
        format.setSampleFormat(QAudioFormat::Int16);
    }
    output_rate_ = format.sampleRate();
    output_channels_ = format.channelCount();
    bytes_per_frame_ = format.bytesPerFrame();

    QAudioSink sink(device, format);
    QIODevice* output = nullptr;
    if (!device.isNull() && bytes_per_frame_ > 0)
        output = sink.start(); // nullptr when no sound server answers: play silently

    AVChannelLayout output_layout;
    av_channel_layout_default(&output_layout, output_channels_);
    SwrContext* resampler = nullptr;
    if (output && swr_alloc_set_opts2(&resampler, &output_layout, AV_SAMPLE_FMT_S16, output_rate_,
                                      &codec_->ch_layout, codec_->sample_fmt, codec_->sample_rate, 0,
                                      nullptr) >= 0) {
        resampler_.reset(resampler);
        if (swr_init(resampler) < 0)
            resampler_.reset();
    }
    av_channel_layout_uninit(&output_layout);
    if (!resampler_)
        output = nullptr;

    while (auto item = packets_.pop()) {
        if (stop_requested_)
            break;
        switch (item->kind) {
        case PacketItem::Kind::Restart:
            avcodec_flush_buffers(codec_.get());
            generation_ = item->generation;
            if (output) {
                sink.reset();
                output = sink.start();
            }
            break;
        case PacketItem::Kind::EndOfStream:
            break;
        case PacketItem::Kind::Packet:
            if (output && item->generation == generation_ && !decodePacket(item->packet.get(), sink, output))
                return;
            break;
        }
    }
    sink.stop();
}

bool AudioOutput::decodePacket(const AVPacket* packet, QAudioSink& sink, QIODevice*& device)
{
    if (avcodec_send_packet(codec_.get(), packet) < 0)
        return true;
    FramePtr frame(av_frame_alloc());
    const AVRational time_base = file_.format()->streams[file_.audioIndex()]->time_base;
    while (avcodec_receive_frame(codec_.get(), frame.get()) >= 0) {
        const int capacity = swr_get_out_samples(resampler_.get(), frame->nb_samples);
        QByteArray pcm(std::max(0, capacity) * bytes_per_frame_, Qt::Uninitialized);
        auto* destination = reinterpret_cast<uint8_t*>(pcm.data());
        const int converted = swr_convert(resampler_.get(), &destination, capacity,
                                          const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
        const std::int64_t time_us = file_.recordingTimeUs(frame->best_effort_timestamp, time_base);
        av_frame_unref(frame.get());
        if (converted <= 0 || time_us == AV_NOPTS_VALUE)
            continue;
        pcm.truncate(converted * bytes_per_frame_);
        if (!play(pcm, time_us, sink, device))
            return false;
    }
    return true;
}

bool AudioOutput::play(const QByteArray& pcm, std::int64_t time_us, QAudioSink& sink, QIODevice*& device)
{
    qsizetype offset = 0;
    while (offset < pcm.size() && device) {
        if (stop_requested_)
            return false;
        if (stale())
            return true;
        const std::uint32_t volume = volume_.load();
        if (volume != applied_volume_) {
            sink.setVolume(static_cast<double>(volume & kMaximumLevel) / kMaximumLevel);
            applied_volume_ = volume;
        }
        const PlaybackClock::Snapshot timeline = clock_.snapshot();
        if (!timeline.running) {
            if (sink.state() == QAudio::ActiveState || sink.state() == QAudio::IdleState)
                sink.suspend();
            idleFor(kHeldClockWait);
            continue;
        }
        if (sink.state() == QAudio::SuspendedState)
            sink.resume();
        if (timeline.speed_percent != 100)
            return true; // muted while the speed is changed
        const auto microseconds_of = [&](qsizetype bytes) {
            return static_cast<std::int64_t>(bytes / bytes_per_frame_) * 1'000'000 / output_rate_;
        };
        const std::int64_t chunk_time_us = time_us + microseconds_of(offset);
        const std::int64_t chunk_end_us = time_us + microseconds_of(pcm.size());
        const std::int64_t buffered_us = microseconds_of(sink.bufferSize() - sink.bytesFree());
        if (chunk_end_us < timeline.position_us - kSyncToleranceUs)
            return true; // late
        const std::int64_t early_us = chunk_time_us - (timeline.position_us + buffered_us + kSyncToleranceUs);
        if (early_us > 0) {
            idleFor(std::chrono::microseconds(early_us));
            continue;
        }
        const qsizetype free_bytes = sink.bytesFree() / bytes_per_frame_ * bytes_per_frame_;
        if (free_bytes <= 0) {
            idleFor(std::chrono::microseconds(buffered_us / 2));
            continue;
        }
        const qint64 written = device->write(pcm.constData() + offset, std::min(free_bytes, pcm.size() - offset));
        if (written < 0) {
            device = nullptr; // the device went away: go on silently
        } else {
            offset += written;
            written_us_.fetch_add(microseconds_of(written));
        }
    }
    return true;
}

} // namespace trevano
