#pragma once

#include <QFrame>
#include <QIcon>
#include <QPointer>
#include <QTimer>

#include <vector>

class QLabel;
class QSlider;
class QToolButton;

namespace trevano {

class PlaybackController;

// The controls over the views while they fill the screen: Play/Pause, a seek bar, the
// play time, the vehicle's speed (and the playback speed when it is not normal), and a
// button back into the window. The bar shows when the mouse moves and hides, with the
// mouse pointer, once the mouse has been still for a while; it stays while the pointer is
// on it.
//
// Its seek bar works as the window's progress bar does (the playback side handles both),
// and shows what that bar shows; its button does what Space does.
class FullScreenControlBar : public QFrame {
    Q_OBJECT
public:
    static constexpr int kHideAfterStillMs = 2500;
    static constexpr int kWidth_px = 760;
    static constexpr int kHeight_px = 44;
    static constexpr int kBottomGap_px = 18;

    // progress and end_time: the window's progress bar and its length read-out.
    FullScreenControlBar(PlaybackController& playback, QSlider& progress, const QLabel& end_time, QIcon play,
                         QIcon pause, QWidget& window);
    ~FullScreenControlBar() override;

    // On when the views fill the screen.
    void setActive(bool active);
    bool isActive() const { return active_; }
    void setHideAfterMs(int ms) { hide_timer_.setInterval(ms); }

    QToolButton& playPauseButton() { return *btnFsPlayPause_; }
    QSlider& seekBar() { return *trbarFsProgress_; }
    QLabel& timeLabel() { return *lblFsTime_; }
    QLabel& speedLabel() { return *lblFsSpeed_; }
    QToolButton& leaveButton() { return *btnFsLeave_; }

signals:
    // Back into the window.
    void leaveRequested();

public slots:
    // The vehicle's speed as the dashboard shows it ("39 mph"); empty while it shows none.
    void showSpeed(const QString& text);
    // The playback speed in percent.
    void showPlaybackSpeed(int percent);
    // The play button offers Pause (true) or Play (false).
    void showPauseOffered(bool pause_offered);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
    void wake();
    void hideWhileStill();
    void showTime();
    void showSpeedText();

    PlaybackController& playback_;
    QSlider& progress_;
    const QLabel& end_time_;
    QWidget& window_;
    QIcon play_icon_;
    QIcon pause_icon_;
    QToolButton* btnFsPlayPause_ = nullptr;
    QSlider* trbarFsProgress_ = nullptr;
    QLabel* lblFsTime_ = nullptr;
    QLabel* lblFsSpeed_ = nullptr;
    QToolButton* btnFsLeave_ = nullptr;
    QTimer hide_timer_;
    bool active_ = false;
    bool pause_offered_ = false;
    QString vehicle_speed_;
    int playback_percent_ = 100;
    // Widgets made to report mouse moves while the bar is active, to be put back after.
    std::vector<QPointer<QWidget>> tracked_;
};

} // namespace trevano
