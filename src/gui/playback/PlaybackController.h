#pragma once

#include "core/playback/SpeedStep.h"
#include "engine/PlaybackClock.h"
#include "gui/playback/PlaybackControls.h"
#include "gui/playback/PlayerContext.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>

namespace trevano {

class FrameSink;
class SkinLibrary;
class UserDialogs;
struct AppState;

// Drives the two players of a recording in step: the main player shows the front
// view (with sound), the second player the rear view. Both follow one playback clock.
//
// The players call back on their own threads; those callbacks only touch atomics and
// the players, and reach the window through queued signals, so controls change on
// the UI thread only and no player thread ever waits for the UI.
class PlaybackController : public QObject {
    Q_OBJECT
public:
    // Sync phase: 0 in step; 1 the main player's content is ready; 1000 the main
    // player has been held for the second player.
    enum SyncPhase : int { kInStep = 0, kMainReady = 1, kMainHeld = 1000 };

    // What other parts of the window supply.
    struct Hooks {
        // Called on the main player's thread for every shown frame.
        std::function<void(std::uint32_t time_ms)> frame_shown;
        // Called on the UI thread when the main player reports its content ready.
        std::function<void()> reset_last_shown_second;
        // Continuous play: move to the next row; play the first checked row.
        std::function<void()> advance;
        std::function<void()> first_checked_row;
        // Called on the UI thread when Stop has taken playback back to the start: the
        // read-outs of the recording's data show its start too.
        std::function<void()> rewound;
    };

    PlaybackController(PlaybackControls controls, AppState& state, const SkinLibrary& skin, UserDialogs& dialogs,
                       QObject* parent = nullptr);
    ~PlaybackController() override;

    void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }

    // Opens both players once at start-up, drawing into the two views.
    void openPlayers(FrameSink& main_view, FrameSink& sub_view);
    // Stops and closes both players (window close); every player thread is joined.
    void closePlayers();

    bool startMain(const QString& path);
    bool startSecond(const QString& path, bool single_file_mode);
    void stopPlayback();
    void stopSecond();
    // Both views hold their pictures where they are and the button offers Play, which
    // carries on from there (the library build halts playback while it reads).
    void haltPlayback();
    void pause(PlayerContext& player);
    bool resume(PlayerContext& player);
    bool seek(PlayerContext& player, std::uint32_t position_ms, SeekMode mode);
    bool setSpeed(PlayerContext& player, int percent);
    // Main player only.
    void setVolume(int percent);
    void setBrightness(PlayerContext& player, int level);
    // One frame forward or back while paused.
    void stepFrame(StepDirection direction);

    PlayerContext& mainPlayer() { return main_; }
    PlayerContext& secondPlayer() { return second_; }
    PlaybackClock& clock() { return clock_; }
    int syncPhase() const { return sync_phase_.load(); }
    int speedPercent() const { return speed_.percent(); }
    int speedStep() const { return speed_.step(); }
    bool everStarted() const { return ever_started_; }
    std::int32_t durationSeconds() const { return duration_seconds_.load(); }
    std::int32_t positionSeconds() const { return position_seconds_.load(); }
    // The main player's position as "hh:mm:ss" (built on the UI thread).
    QString timeText() const { return time_text_; }
    void resetTimeText();
    bool progressDragging() const { return progress_dragging_; }

    // The rear file the main player waits for; empty when no rear view is expected.
    void setRearFilePath(const QString& path);
    QString rearFilePath() const { return rear_file_path_; }

signals:
    // The main player's content is ready (its duration in ms).
    void mainContentReady(quint32 duration_ms);
    void secondContentReady(quint32 duration_ms);
    // Re-apply both views' current layouts.
    void layoutRequested();
    // The playback speed changed (50–150 %, 100 after a reset).
    void speedChanged(int percent);

    // Posted by the players' threads; handled on the UI thread.
    void mainStatusPosted(quint32 position_ms, quint32 code, QPrivateSignal);
    void secondStatusPosted(quint32 position_ms, quint32 code, QPrivateSignal);
    void mainStoppedPosted(QPrivateSignal);
    void secondStoppedPosted(QPrivateSignal);
    void mainOpenedPosted(quint32 duration_ms, QPrivateSignal);
    void secondOpenedPosted(quint32 duration_ms, QPrivateSignal);
    // A player halted early: its file could not be read to its end.
    void mainFailedPosted(QPrivateSignal);
    void secondFailedPosted(QPrivateSignal);

public slots:
    void btnCtrlPlayClick();
    void btnCtrlPauseClick();
    void btnCtrlStopClick();
    void btnCtrlFastForwardClick();
    void btnCtrlFastRewindClick();
    void imgSpeedLeftClick();
    void imgSpeedRightClick();
    void trbarProgressMouseDown();
    void trbarProgressMouseUp();
    // End detection; the GPS display listens to the same change.
    void trbarProgressChange(int position_ms);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openPlayer(PlayerContext& player, FrameSink& view);
    // A stopped player has nothing to show: its view goes black.
    void clearView(PlayerContext& player);
    void speedReset();
    void showSpeedPictures();
    void changeSpeed(bool faster);
    void showPauseButton(bool pause_visible);
    void updateTimeReadouts(std::uint32_t duration_ms, std::uint32_t position_ms);
    bool seekWithRetries(PlayerContext& player, std::uint32_t position_ms);

    // On the players' threads.
    // Reads a player's status into its context.
    PlayerStatus readStatus(PlayerContext& player);
    // Duration, status and state of a player whose content is ready; returns the duration.
    std::uint32_t readOpenedContent(PlayerContext& player);
    void mainOpenCallback();
    void secondOpenCallback();
    void mainStatusCallback();
    void secondStatusCallback();
    void stopCallback(PlayerContext& player);
    void failureCallback(PlayerContext& player);

    // On the UI thread.
    void onMainOpened(quint32 duration_ms);
    void onSecondOpened(quint32 duration_ms);
    void onMainStatus(quint32 position_ms, quint32 code);
    void onMainStopped();
    void onSecondStopped();
    void onPlaybackFailed(PlayerContext& player);

    PlaybackControls controls_;
    FrameSink* main_view_ = nullptr;
    FrameSink* sub_view_ = nullptr;
    AppState& state_;
    const SkinLibrary& skin_;
    UserDialogs& dialogs_;
    Hooks hooks_;

    PlaybackClock clock_;
    PlayerContext main_;
    PlayerContext second_;
    SpeedStep speed_;
    std::atomic<int> sync_phase_{kInStep};
    std::atomic<std::int32_t> duration_seconds_{0};
    std::atomic<std::int32_t> position_seconds_{0};
    std::atomic<bool> rear_file_exists_{false};
    QString rear_file_path_;
    QString time_text_;
    std::uint32_t duration_ticks_ = 0;
    std::uint32_t last_tick_ = 0;
    bool ever_started_ = false;
    bool progress_dragging_ = false;
    bool players_open_ = false;
};

} // namespace trevano
