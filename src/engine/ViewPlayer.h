#pragma once

#include "engine/PlaybackStatistics.h"
#include "engine/PlayerRecords.h"
#include "engine/VideoRenderer.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace trevano {

class FrameSink;
class PlaybackClock;
class PlayerSession;

// What a view player reports. Every event runs on one of the player's own threads.
struct ViewEvents {
    std::function<void()> opened; // once per start, when the first picture is shown
    std::function<void()> ended;  // halted by itself at the end of the content
    std::function<void()> status; // about every 100 ms while started
    // Halted early because the file could not be read to its end (instead of ended);
    // failure() says why.
    std::function<void()> failed;
    std::function<void(std::uint32_t time_ms)> frame_shown;
};

// The player of one view of a recording, inside RecordingPlayer: one file (one video
// track of it), its pipeline and threads. Every view of a recording follows the
// PlaybackClock it is given, so they stay in step through starts, seeks, pauses and
// speed changes.
//
// Every call may come from any thread, including from inside the player's own
// events. The events run on the player's threads and must not wait for a thread
// that is stopping or closing this player. The player must be closed (or destroyed)
// from a thread of the program, not from its own events, before the clock and the
// frame sink go away.
class ViewPlayer {
public:
    explicit ViewPlayer(PlaybackClock& clock);
    ~ViewPlayer();
    ViewPlayer(const ViewPlayer&) = delete;
    ViewPlayer& operator=(const ViewPlayer&) = delete;

    void setEvents(ViewEvents events);
    // Stops playback, waits for every thread of the player and drops the events.
    void close();

    // Where shown pictures go; must outlive the playback. Null shows nothing.
    void setFrameSink(FrameSink* sink);
    // Sound level in percent of full, 0 to 100.
    void setVolume(int percent);
    // Brightness of the pictures, 1 (darkest) to 9; 5 is unchanged.
    void setBrightness(int level);
    // How many views play together with this one (itself included); their queues of
    // decoded pictures share one memory budget. Takes effect from the next start.
    void setViewsPlaying(int views) { views_playing_ = views; }

    // Opens the file and starts playing; false (and nothing running) when the file is
    // missing, not a regular file, empty, damaged or holds no such video track; error
    // then says why. Any earlier playback is stopped. The opened event follows once
    // the first picture is shown.
    bool start(const ViewSource& source, SoundChoice sound, QString* error = nullptr);
    // As start, in two steps: prepare opens the file and joins the clock, launch runs
    // the threads. Views prepared together hold the clock until each shows its first
    // picture, so they start from the same moment.
    bool prepare(const ViewSource& source, SoundChoice sound, QString* error = nullptr);
    void launch();
    void stop();
    void pause();
    bool resume();
    bool seek(std::uint32_t position_ms, SeekMode mode);
    // One picture forward or back; only while paused or halted at the end.
    bool stepFrame(StepDirection direction);
    // Starts or ends the sound of the started file without stopping its pictures; a
    // sound started plays from where the clock stands. A later start takes its own choice.
    void setSound(SoundChoice sound);
    // Whether the started file's sound plays (it has an audio track and there is an output device).
    bool playsSound() const;

    ViewStatus status() const;
    // Why the started file halted early (the failed event's news); no failure when it
    // did not, or when nothing is started.
    PlaybackFailure failure() const;
    // Duration and details of a file, read from the started session when it is the
    // same file, otherwise from the file itself.
    bool describe(const ViewSource& source, ViewInfo& info) const;

    PlaybackStatistics statistics() const;

private:
    std::shared_ptr<PlayerSession> currentSession() const;
    void stopSession();
    void joinRetiredSessions();
    std::shared_ptr<const ViewEvents> events() const;
    void notify(std::function<void()> ViewEvents::*which);
    void notifyFrame(std::uint32_t time_ms);

    PlaybackClock& clock_;
    std::atomic<FrameSink*> sink_{nullptr};
    std::atomic<int> brightness_{5};
    // The sound stage's level word: high 16 bits set, low 16 bits the level.
    std::atomic<std::uint32_t> volume_{0xFFFFFFFFu};
    int views_playing_ = 1;

    mutable std::mutex mutex_;
    // Shared, so a notification (one per shown picture) copies a pointer, not the functions.
    std::shared_ptr<const ViewEvents> events_;
    std::shared_ptr<PlayerSession> session_;
    std::shared_ptr<PlayerSession> prepared_; // prepared, not launched yet
    // Sessions stopped from their own threads, joined by the next call from elsewhere.
    std::vector<std::shared_ptr<PlayerSession>> retired_;
};

} // namespace trevano
