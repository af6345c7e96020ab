#pragma once

#include "core/playback/SpeedStep.h"
#include "engine/RecordingPlayer.h"
#include "gui/playback/PlaybackControls.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <vector>

namespace trevano {

class FrameSink;
class SkinLibrary;
class UserDialogs;
struct AppState;

// The playback controls of the window: button clicks, the speed pictures and the
// progress bar become calls on the recording's player; the player's news becomes
// labels, the bar's position and the Play/Pause button. The player keeps the views
// in step and decides when the recording has ended.
//
// The bar and the play time follow the picture on screen: the front view's pictures (or,
// when the front view did not open, the first view's that did), whatever brought them,
// playing, a step, a move while paused or Stop. The sensor read-outs follow the same
// pictures (frame_shown) and the bar, so everything the window shows is of one moment.
class PlaybackController : public QObject {
    Q_OBJECT
public:
    // The views of the window: the front view (with sound) and the rear view.
    static constexpr int kFrontView = 0;
    static constexpr int kRearView = 1;

    // What other parts of the window supply.
    struct Hooks {
        // Called on the UI thread with the latest picture the front view showed (the first
        // view that plays, when the front view did not open), in every state; a picture
        // from before a Stop or a seek is not passed on.
        std::function<void(std::uint32_t time_ms)> frame_shown;
        // Called on the UI thread when every view of a recording shows its first picture.
        std::function<void()> reset_last_shown_second;
        // Continuous play: move to the next row; play the first checked row.
        std::function<void()> advance;
        std::function<void()> first_checked_row;
        // Called on the UI thread when Stop has taken playback back to the start: the
        // read-outs of the recording's data show its start too.
        std::function<void()> rewound;
    };

    PlaybackController(PlaybackControls controls, AppState& state, const SkinLibrary& skin,
                       UserDialogs& dialogs, QObject* parent = nullptr);
    ~PlaybackController() override;

    void setHooks(Hooks hooks);

    // Gives the player the window's views to draw into, once at start-up: view i of every
    // recording draws into sinks[i] (the front view first, then the rear view, then the
    // further ones in the order the recordings list them).
    void openPlayers(const std::vector<FrameSink*>& sinks);
    // The window's front and rear views only.
    void openPlayers(FrameSink& main_view, FrameSink& sub_view);
    // Stops playback for good (window close); every player thread is joined.
    void closePlayers();

    // Stops what played and opens the recording's views (the first one leads and plays
    // sound). A view that cannot play is reported with the reason; false when the
    // first cannot, or when there is nothing to open.
    bool openRecording(const std::vector<ViewSource>& views, FirstViewRule rule = FirstViewRule::Required);
    void stopPlayback();
    // Every view holds its picture where it is and the button offers Play, which
    // carries on from there (the library build halts playback while it reads).
    void haltPlayback();
    void setVolume(int percent);
    void setBrightness(int view, int level);
    // The view whose sound plays: at once while a recording is open. Each recording
    // starts with its first view's sound.
    void setSoundView(int view);
    // The level last set for a view (5, unchanged, for one never set).
    int brightness(int view) const;
    // One frame forward or back while paused.
    void stepFrame(StepDirection direction);
    // Moves playback to exactly that picture, playing or paused, and leaves it playing or
    // paused (a jump to a driving event); nothing happens while no recording is open.
    void seekTo(std::uint32_t position_ms);
    // Another bar that seeks as the progress bar does (a press moves the progress bar to the
    // point pressed, the release seeks there); its owner keeps it showing the same values.
    void addSeekBar(QSlider& bar);
    // The view whose pictures set the bar, the play time and the sensor read-outs.
    int pictureView() const { return picture_view_.load(); }

    RecordingPlayer& player() { return player_; }
    const RecordingPlayer& player() const { return player_; }
    int speedPercent() const { return speed_.percent(); }
    int speedStep() const { return speed_.step(); }
    bool everStarted() const { return ever_started_; }
    std::int32_t durationSeconds() const { return duration_seconds_.load(); }
    std::int32_t positionSeconds() const { return position_seconds_.load(); }
    // The recording's position as "hh:mm:ss" (built on the UI thread).
    QString timeText() const { return time_text_; }
    void resetTimeText();
    bool progressDragging() const { return progress_dragging_; }
    // The rear view's file of the open recording; empty when it has none.
    QString rearFilePath() const;

signals:
    // Re-apply both views' current layouts.
    void layoutRequested();
    // The playback speed changed (50–150 %, 100 after a reset).
    void speedChanged(int percent);
    // The button offers Pause (true) or Play (false).
    void pauseOffered(bool pause_offered);
    // The mouse let go of the progress bar at that position: playback goes there, and
    // what was held back while the bar was held shows that place now.
    void progressReleased(int position_ms);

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
    void speedReset();
    void showSpeedPictures();
    void describeSpeed();
    void changeSpeed(bool faster);
    void showPauseButton(bool pause_visible);
    void updateTimeReadouts(std::uint32_t duration_ms, std::uint32_t position_ms);
    bool seekWithRetries(std::uint32_t position_ms);
    void jump(bool forward);
    // On the player's thread, for each picture of the picture view: keeps the latest and
    // has it shown on the UI thread, once per burst.
    void pictureShown(std::uint32_t time_ms);
    Q_INVOKABLE void deliverPicture();
    void showPicturePosition(std::uint32_t position_ms);

    // The player's news.
    void onOpened(const RecordingInfo& info);
    void onPosition(quint32 position_ms);
    void onEnded();
    void onViewFailed(int view, const QString& reason);
    void onPlaybackFailed(int view, const PlaybackFailure& failure);

    PlaybackControls controls_;
    AppState& state_;
    const SkinLibrary& skin_;
    UserDialogs& dialogs_;
    Hooks hooks_;

    RecordingPlayer player_;
    SpeedStep speed_;
    std::atomic<std::int32_t> duration_seconds_{0};
    std::atomic<std::int32_t> position_seconds_{0};
    QString time_text_;
    std::vector<ViewSource> opening_views_; // while openRecording runs
    std::vector<int> brightness_levels_;    // by view, as last set
    std::uint32_t duration_ms_ = 0;
    std::uint32_t duration_ticks_ = 0;
    std::uint32_t last_tick_ = 0;
    bool ever_started_ = false;
    bool progress_dragging_ = false;
    bool players_open_ = false;
    std::vector<QSlider*> seek_bars_; // besides the progress bar
    std::atomic<int> picture_view_{kFrontView};
    // The latest picture's time (low 32 bits) with the opening it belongs to (high 32 bits):
    // a picture of a recording closed since is not shown.
    std::atomic<std::uint64_t> latest_picture_{0};
    std::atomic<bool> picture_posted_{false};
    std::atomic<std::uint32_t> picture_generation_{0};
};

} // namespace trevano
