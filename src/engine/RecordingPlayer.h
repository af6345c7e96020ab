#pragma once

#include "engine/PlaybackClock.h"
#include "engine/PlaybackStatistics.h"
#include "engine/PlayerRecords.h"
#include "engine/VideoRenderer.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace trevano {

class FrameSink;
class ViewPlayer;
struct ViewEvents;

// Plays a recording: any number of views (front, rear, cabin, side), each a file and
// one of its video tracks, all following one PlaybackClock so they show the same
// moment. Sound comes from one chosen view, the first by default.
//
// A recording opens as a whole: it stays Opening, every view holding at its first
// picture, until each view has shown that picture; then they all play from the
// start together. A view that reaches its end before the others halts on its last
// picture and no longer holds them; the recording ends when every view has ended. A
// view whose file cannot be read to its end shows what it read and halts there (the
// failed signal says why); the others go on.
//
// Calls come from the thread the player lives on. The views run on threads of their
// own and reach this object only through queued calls, so every signal is emitted
// on the player's thread; state(), positionMs() and the frame hook are safe anywhere.
class RecordingPlayer : public QObject {
    Q_OBJECT
public:
    // Called on a view's own thread for every picture that view shows.
    using FrameHook = std::function<void(int view, std::uint32_t time_ms)>;

    explicit RecordingPlayer(QObject* parent = nullptr);
    ~RecordingPlayer() override;

    // Where a view's pictures go; kept across recordings. The sink must outlive the player.
    void setFrameSink(int view, FrameSink* sink);
    // Brightness of a view's pictures, 1 (darkest) to 9; 5 is unchanged.
    void setBrightness(int view, int level);
    // Sound level in percent of full, 0 to 100.
    void setVolume(int percent);
    // The view whose sound plays. While a recording is open the sound moves at once:
    // the old view goes silent and the new one plays its sound from where the clock
    // stands, without moving or pausing the recording (a view without sound leaves the
    // recording silent); a view beyond the recording's is ignored. While nothing is open,
    // the view is the one every following opening starts with (the first by default).
    void setSoundView(int view);
    int soundView() const { return sound_view_; }
    // Whether the sound view plays sound now: it has an audio track and there is an
    // output device (muted at other speeds than 100 % all the same).
    bool soundPlays() const;
    // Takes effect from the next open.
    void setFrameHook(FrameHook hook);

    // Stops whatever played and opens the views. A view that cannot be played is
    // reported by viewFailed and left out; the others play. False when no view plays,
    // or when the first cannot and the rule requires it: nothing plays then. Every
    // failure is reported once, after the views that could be opened have started.
    bool open(const std::vector<ViewSource>& views, FirstViewRule rule = FirstViewRule::Required);
    // Stops every view and joins its threads; the views' sinks are cleared.
    void close();

    // Carries on from a pause; from the end, starts over.
    bool play();
    // Holds every view at its picture; only while playing.
    bool pause();
    // Moves every view; a position past a view's end shows its last picture.
    bool seek(std::uint32_t position_ms, SeekMode mode);
    // Percent of normal speed, 10 to 200.
    bool setSpeed(int percent);
    // One picture forward or back; only while paused or ended. The leading view steps
    // and the others follow the clock to the same moment.
    bool step(StepDirection direction);

    PlaybackState state() const { return state_.load(); }
    // Where the recording is: the leading view's last reported position.
    std::uint32_t positionMs() const { return position_ms_.load(); }
    int viewCount() const { return static_cast<int>(sources_.size()); }
    std::vector<ViewSource> views() const { return sources_; }
    // Whether the view opened (false for a view left out or beyond the list).
    bool viewPlays(int view) const;
    ViewStatus viewStatus(int view) const;
    PlaybackFailure failure(int view) const;
    PlaybackStatistics statistics(int view) const;
    const RecordingInfo& info() const { return info_; }
    const PlaybackClock& clock() const { return clock_; }

signals:
    // Every view shows its first picture; playback runs.
    void opened(const trevano::RecordingInfo& info);
    void viewOpened(int view, quint32 duration_ms);
    // A view cannot be played at all; reason is for the user, without the file name.
    void viewFailed(int view, const QString& reason);
    // About every 100 ms while open.
    void positionChanged(quint32 position_ms);
    void stateChanged(trevano::PlaybackState state);
    // Every view reached its end.
    void ended();
    // A view halted early: its file could not be read to its end.
    void failed(int view, const trevano::PlaybackFailure& failure);

private:
    struct View;
    enum class ReportKind { Opened, Status, Ended, Failed };
    struct Report {
        std::uint64_t serial = 0;
        int view = 0;
        ReportKind kind = ReportKind::Status;
    };

    // On a view's thread: leaves the report for the player's thread.
    void post(Report report);
    Q_INVOKABLE void deliverReports();

    View& viewAt(int view);
    View* startedView(int view) const;
    // The first started view that has not ended; null when all have.
    View* leadingView() const;
    void setState(PlaybackState state);
    bool allViewsEnded() const;
    ViewEvents eventsFor(int view, std::uint64_t serial);

    // On the player's thread, posted by the views.
    void onViewOpened(std::uint64_t serial, int view);
    void onViewStatus(std::uint64_t serial, int view);
    void onViewEnded(std::uint64_t serial, int view);
    void onViewFailed(std::uint64_t serial, int view);

    PlaybackClock clock_;
    std::vector<std::unique_ptr<View>> views_;
    std::vector<ViewSource> sources_;
    RecordingInfo info_;
    FrameHook frame_hook_;
    int sound_view_ = 0;         // of the open recording
    int opening_sound_view_ = 0; // the one each opening starts with
    int volume_percent_ = 100;
    // Bumped by every open and close: reports from views of an earlier opening are dropped.
    std::uint64_t serial_ = 0;
    std::mutex reports_mutex_;
    std::vector<Report> reports_;  // under reports_mutex_
    bool delivery_posted_ = false; // under reports_mutex_
    std::atomic<PlaybackState> state_{PlaybackState::Idle};
    std::atomic<std::uint32_t> position_ms_{0};
};

} // namespace trevano
