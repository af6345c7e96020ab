#pragma once

#include "core/common/FfmpegHandles.h"
#include "engine/Demuxer.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

class QAudioSink;
class QIODevice;

namespace trevano {

class MediaFile;
class PlaybackClock;

// The sound of the view that plays it: decodes the audio track, converts it to the output
// device's format and writes it to a QAudioSink in step with the shared clock.
// Sound is muted while the speed is not 100 %. Without an output device, or when
// the device refuses to open, the view plays silently. run() must be called on a
// QThread: the sink relies on Qt timers.
class AudioOutput {
public:
    AudioOutput(MediaFile& file, PacketQueue& packets, PlaybackClock& clock,
                const std::atomic<std::uint32_t>& volume,
                const std::atomic<std::uint64_t>& latest_generation);
    ~AudioOutput();

    // Whether sound can be played at all: a decodable track and an output device.
    static bool outputAvailable();
    bool open();
    void stop();
    // Cuts a sleep short, so news such as a seek is acted on at once.
    void interrupt();
    void run();
    // Returns once run() has finished with this object (after the thread's own wait,
    // this also orders the two threads for tools that cannot see inside Qt).
    void waitFinished();
    // Sound handed to the output device since the start, in playing time.
    std::int64_t writtenUs() const { return written_us_.load(); }

private:
    void playAll();
    bool decodePacket(const AVPacket* packet, QAudioSink& sink, QIODevice*& device);
    bool play(const QByteArray& pcm, std::int64_t time_us, QAudioSink& sink, QIODevice*& device);
    bool stale() const;
    // Sleeps about the given time (within fixed bounds), or until stop() or interrupt().
    void idleFor(std::chrono::microseconds wait);

    MediaFile& file_;
    PacketQueue& packets_;
    PlaybackClock& clock_;
    const std::atomic<std::uint32_t>& volume_;
    const std::atomic<std::uint64_t>& latest_generation_;
    std::atomic<bool> stop_requested_{false};
    std::mutex sleep_mutex_;
    std::condition_variable sleep_condition_;
    bool interrupted_ = false; // under sleep_mutex_
    std::atomic<std::int64_t> written_us_{0};
    std::mutex finished_mutex_;
    std::condition_variable finished_condition_;
    bool finished_ = false;

    CodecContextPtr codec_;
    ResampleContextPtr resampler_;
    int output_rate_ = 48'000;
    int output_channels_ = 2;
    int bytes_per_frame_ = 4;
    std::uint64_t generation_ = 0;
    std::uint32_t applied_volume_ = 0;
};

} // namespace trevano
