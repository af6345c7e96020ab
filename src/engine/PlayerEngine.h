#pragma once

#include "engine/PlaybackStatistics.h"
#include "engine/PlayerRecords.h"
#include "engine/TextTrackReader.h"
#include "engine/VideoRenderer.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace trevano {

class FrameSink;
class PlaybackClock;
class PlayerSession;

using PlayerHandle = std::uintptr_t; // 0: no player

// One player: the main player (front view, with sound) or the second player (rear
// view). Both follow the PlaybackClock they are given, so the two views of a
// recording stay in step through starts, seeks, pauses and speed changes.
//
// Every call may come from any thread, including from inside the player's own
// callbacks. The callbacks run on the player's threads and must not wait for a
// thread that is stopping or closing this player. The player must be closed (or
// destroyed) from a thread of the program, not from its own callbacks, before the
// clock and the frame sink go away.
class PlayerEngine {
public:
    explicit PlayerEngine(PlaybackClock& clock);
    ~PlayerEngine();
    PlayerEngine(const PlayerEngine&) = delete;
    PlayerEngine& operator=(const PlayerEngine&) = delete;

    // Installs the callbacks; returns this player's handle. Operations before open
    // (or after close) do nothing.
    PlayerHandle open(const OpenParameters& parameters);
    // Stops playback and waits for every thread of the player.
    void close();
    PlayerHandle handle() const;

    void setVideoParameters(const VideoParameters& parameters);
    void setAudioParameters(const AudioParameters& parameters);
    // Brightness of the pictures, 1 (darkest) to 9; 5 is unchanged.
    void setBrightness(int level);
    void setFrameCallback(FrameCallback callback);

    // Opens the file and starts playing; false (and nothing running) when the file is
    // missing, not a regular file, empty, damaged or holds no such video track; error
    // then says why. Any earlier playback is stopped. The open callback follows once
    // the first picture is shown.
    bool start(const StartParameters& parameters, QString* error = nullptr);
    void stop();
    void pause();
    bool resume();
    bool seek(std::uint32_t position_ms, SeekMode mode);
    // Percent of normal speed, 10 to 200; the controller offers 50 to 150.
    bool setSpeed(int percent);
    // One picture forward or back; only while paused or halted at the end.
    bool stepFrame(StepDirection direction);

    PlayerStatus status() const;
    // Why the started file halted early (the failure callback's news); no failure
    // when it did not, or when nothing is started.
    PlaybackFailure failure() const;
    // Duration and details of a file, read from the started session when it is the
    // same file, otherwise from the file itself.
    bool contentInfo(const StartParameters& parameters, ContentInfo& info, ContentDetail& detail) const;
    // The started file's data track, one sample per call; negative when no more.
    int readTextSample(std::span<std::uint8_t> buffer, std::uint32_t& length, std::uint32_t& time_ms);

    PlaybackStatistics statistics() const;

private:
    std::shared_ptr<PlayerSession> currentSession() const;
    void stopSession();
    void joinRetiredSessions();
    void notify(PlayerCallback OpenParameters::*which);
    void notifyFrame(std::uint32_t time_ms);

    PlaybackClock& clock_;
    std::atomic<FrameSink*> sink_{nullptr};
    std::atomic<int> brightness_{5};
    std::atomic<std::uint32_t> volume_{AudioParameters::kFullVolume};

    mutable std::mutex mutex_;
    PlayerHandle handle_ = 0;
    OpenParameters callbacks_;
    FrameCallback frame_callback_;
    std::shared_ptr<PlayerSession> session_;
    // Sessions stopped from their own threads, joined by the next call from elsewhere.
    std::vector<std::shared_ptr<PlayerSession>> retired_;

    std::mutex text_mutex_;
    TextTrackReader text_reader_;
};

} // namespace trevano
