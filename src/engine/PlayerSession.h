#pragma once

#include "engine/Demuxer.h"
#include "engine/PlayerRecords.h"
#include "engine/VideoDecoder.h"
#include "engine/VideoRenderer.h"

#include <QString>
#include <QThread>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace trevano {

class AudioOutput;
class FrameSink;
class MediaFile;
class PlaybackClock;

// The settings a player shares with every session it runs.
struct PlayerSettings {
    const std::atomic<FrameSink*>& sink;
    const std::atomic<int>& brightness;
    const std::atomic<std::uint32_t>& volume;
};

// One start of a player on one file: the opened file, the demuxer, decoder,
// renderer and (for the view that plays sound) sound stages with their queues and threads.
// It ends with requestStop(); join() then waits for its threads.
class PlayerSession {
public:
    // Nothing, with a reason, when the file cannot be played; no thread runs then.
    static std::unique_ptr<PlayerSession> create(const ViewSource& source, SoundChoice sound,
                                                 PlaybackClock& clock, const PlayerSettings& settings,
                                                 RendererHooks hooks, QString* error);
    ~PlayerSession();

    void launch();
    void requestStop();
    // Joins every thread of the session except the calling one.
    void join();
    bool runsOnCurrentThread() const;

    VideoRenderer& renderer() { return *renderer_; }
    // The sound stage; null when the player plays silently.
    const AudioOutput* audio() const { return audio_.get(); }
    const MediaFile& file() const { return *file_; }
    const ViewSource& source() const { return source_; }

private:
    PlayerSession() = default;
    std::uint64_t restartPipeline(const PipelineSeek& where);
    void detachCurrentThread();

    ViewSource source_;
    std::unique_ptr<MediaFile> file_;
    std::unique_ptr<PacketQueue> video_packets_;
    std::unique_ptr<PacketQueue> audio_packets_;
    std::unique_ptr<VideoFrameQueue> frames_;
    std::unique_ptr<Demuxer> demuxer_;
    std::unique_ptr<VideoDecoder> decoder_;
    std::unique_ptr<AudioOutput> audio_;
    std::unique_ptr<VideoRenderer> renderer_;
    std::atomic<std::uint64_t> latest_generation_{0};
    std::vector<std::thread> threads_;
    std::unique_ptr<QThread> audio_thread_; // a QThread, for the audio sink's timers
};

} // namespace trevano
