#pragma once

#include "engine/Demuxer.h"
#include "engine/PlayerRecords.h"
#include "engine/VideoDecoder.h"
#include "engine/VideoRenderer.h"

#include <QString>
#include <QThread>

#include <atomic>
#include <memory>
#include <mutex>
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
    // How many views of the recording play at once: their frame queues share one budget,
    // their decoders the machine's cores.
    int views_playing = 1;
};

// One start of a player on one file: the opened file, the demuxer, decoder,
// renderer and (for the view that plays sound) sound stages with their queues and threads.
// The sound stage can be added or taken away while the session runs, so the sound
// moves between views without stopping their pictures.
// It ends with requestStop(); join() then waits for its threads.
class PlayerSession {
public:
    // Nothing, with a reason, when the file cannot be played; no thread runs then.
    static std::unique_ptr<PlayerSession> create(const ViewSource& source, SoundChoice sound,
                                                 PlaybackClock& clock, const PlayerSettings& settings,
                                                 RendererHooks hooks, QString* error);
    ~PlayerSession();

    void launch();
    // Adds or ends the sound stage. An added stage plays from where the clock stands:
    // the session's pipeline restarts there (as a seek does, for this view only). Without
    // an audio track or an output device the session stays silent. Called from a thread
    // of the program, not from one of the session's own.
    void setSound(SoundChoice sound);
    void requestStop();
    // Joins every thread of the session except the calling one.
    void join();
    bool runsOnCurrentThread() const;

    VideoRenderer& renderer() { return *renderer_; }
    // Whether the session has a sound stage (it plays its file's sound).
    bool playsSound() const;
    // Sound the current stage has handed to the output device, in playing time.
    std::int64_t soundWrittenUs() const;
    const MediaFile& file() const { return *file_; }
    const ViewSource& source() const { return source_; }

private:
    // The sound's stage: its packet queue, the output and the output's thread.
    struct SoundStage {
        std::shared_ptr<PacketQueue> packets;
        std::unique_ptr<AudioOutput> output;
        std::unique_ptr<QThread> thread; // a QThread, for the audio sink's timers
    };

    PlayerSession(PlaybackClock& clock, const std::atomic<std::uint32_t>& volume)
        : clock_(clock)
        , volume_(volume) {}
    // Null when the file has no audio track that can be decoded, or there is no output device.
    std::shared_ptr<SoundStage> makeSoundStage();
    std::shared_ptr<SoundStage> soundStage() const;
    static void startSoundStage(SoundStage& stage);
    static void stopSoundStage(SoundStage& stage);
    // Waits for the stage's thread, unless it is the calling one.
    static void joinSoundStage(SoundStage& stage);
    std::uint64_t restartPipeline(const PipelineSeek& where);
    void detachCurrentThread();

    ViewSource source_;
    std::unique_ptr<MediaFile> file_;
    std::unique_ptr<PacketQueue> video_packets_;
    std::unique_ptr<VideoFrameQueue> frames_;
    std::unique_ptr<Demuxer> demuxer_;
    std::unique_ptr<VideoDecoder> decoder_;
    std::unique_ptr<VideoRenderer> renderer_;
    std::atomic<std::uint64_t> latest_generation_{0};
    std::vector<std::thread> threads_;
    PlaybackClock& clock_;
    const std::atomic<std::uint32_t>& volume_;

    mutable std::mutex sound_mutex_;
    std::shared_ptr<SoundStage> sound_; // under sound_mutex_
    bool launched_ = false;             // under sound_mutex_
    bool stop_requested_ = false;       // under sound_mutex_
};

} // namespace trevano
