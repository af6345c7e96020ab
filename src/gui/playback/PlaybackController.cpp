#include "gui/playback/PlaybackController.h"

#include "core/playback/PlayTime.h"
#include "engine/FrameSink.h"
#include "gui/app/AppState.h"
#include "gui/common/SkinLibrary.h"
#include "gui/common/UserDialogs.h"

#include <QDir>
#include <QLCDNumber>
#include <QLabel>
#include <QMouseEvent>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QToolButton>

#include <algorithm>
#include <limits>

namespace trevano {

namespace {

constexpr std::uint32_t kJumpMs = 5000;
constexpr int kUnchangedBrightness = 5;
constexpr int kSlowestSpeedPercent = 10;

int sliderValueAt(const QSlider& slider, int x) {
    QStyleOptionSlider option;
    option.initFrom(&slider);
    option.orientation = slider.orientation();
    option.minimum = slider.minimum();
    option.maximum = slider.maximum();
    const QRect handle =
        slider.style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, &slider);
    const int span = std::max(1, slider.width() - handle.width());
    return QStyle::sliderValueFromPosition(slider.minimum(), slider.maximum(), x - handle.width() / 2, span);
}

// The message keeps its first line and names the file and the player's reason.
QString startErrorText(const QString& path, const QString& reason) {
    return QStringLiteral("Player Start Error\n\n%1: %2").arg(QDir::toNativeSeparators(path), reason);
}

QString failureText(const QString& path, const PlaybackFailure& failure) {
    QString text =
        QStringLiteral("Playback Stopped\n\n%1: %2.").arg(QDir::toNativeSeparators(path), failure.reason);
    // Nothing read since the last seek leaves no point to name.
    if (failure.duration_ms > 0 && failure.reached_ms > 0)
        text += QStringLiteral("\nIt plays only up to %1 of %2.")
                    .arg(PlayTime::format(failure.reached_ms), PlayTime::format(failure.duration_ms));
    return text;
}

} // namespace

PlaybackController::PlaybackController(PlaybackControls controls, AppState& state, const SkinLibrary& skin,
                                       UserDialogs& dialogs, QObject* parent)
    : QObject(parent)
    , controls_(controls)
    , state_(state)
    , skin_(skin)
    , dialogs_(dialogs)
    , time_text_(PlayTime::format(0)) {
    connect(&player_, &RecordingPlayer::opened, this, &PlaybackController::onOpened);
    connect(&player_, &RecordingPlayer::positionChanged, this, &PlaybackController::onPosition);
    connect(&player_, &RecordingPlayer::ended, this, &PlaybackController::onEnded);
    connect(&player_, &RecordingPlayer::viewFailed, this, &PlaybackController::onViewFailed);
    connect(&player_, &RecordingPlayer::failed, this, &PlaybackController::onPlaybackFailed);

    if (controls_.btnCtrlPlay)
        connect(controls_.btnCtrlPlay, &QToolButton::clicked, this, &PlaybackController::btnCtrlPlayClick);
    if (controls_.btnCtrlPause)
        connect(controls_.btnCtrlPause, &QToolButton::clicked, this, &PlaybackController::btnCtrlPauseClick);
    if (controls_.btnCtrlStop)
        connect(controls_.btnCtrlStop, &QToolButton::clicked, this, &PlaybackController::btnCtrlStopClick);
    if (controls_.btnCtrlFastForward)
        connect(controls_.btnCtrlFastForward, &QToolButton::clicked, this,
                &PlaybackController::btnCtrlFastForwardClick);
    if (controls_.btnCtrlFastRewind)
        connect(controls_.btnCtrlFastRewind, &QToolButton::clicked, this,
                &PlaybackController::btnCtrlFastRewindClick);
    if (controls_.trbarProgress) {
        controls_.trbarProgress->installEventFilter(this);
        // Disabled until the first start.
        controls_.trbarProgress->setEnabled(false);
    }
}

PlaybackController::~PlaybackController() {
    closePlayers();
}

void PlaybackController::setHooks(Hooks hooks) {
    hooks_ = std::move(hooks);
    // The read-outs follow the pictures of one view, the front one unless it did not open.
    // The read-outs take the latest picture on the window's thread, as the bar does, so a
    // picture from before a Stop or a seek never overwrites what the new one shows.
    player_.setFrameHook([this](int view, std::uint32_t time_ms) {
        if (view != picture_view_.load())
            return;
        pictureShown(time_ms);
    });
}

void PlaybackController::pictureShown(std::uint32_t time_ms) {
    latest_picture_.store(std::uint64_t(picture_generation_.load()) << 32 | time_ms);
    if (!picture_posted_.exchange(true))
        QMetaObject::invokeMethod(this, "deliverPicture", Qt::QueuedConnection);
}

void PlaybackController::deliverPicture() {
    // Cleared before reading: a picture shown meanwhile posts once more with its time.
    picture_posted_.store(false);
    const std::uint64_t picture = latest_picture_.load();
    if (std::uint32_t(picture >> 32) != picture_generation_.load())
        return;
    const std::uint32_t time_ms = std::uint32_t(picture & 0xFFFFFFFFu);
    if (hooks_.frame_shown)
        hooks_.frame_shown(time_ms);
    showPicturePosition(time_ms);
}

void PlaybackController::showPicturePosition(std::uint32_t position_ms) {
    // While the user holds the bar, the bar is theirs; the picture catches up on release.
    if (player_.state() == PlaybackState::Idle || progress_dragging_)
        return;
    time_text_ = PlayTime::format(position_ms);
    if (controls_.trbarProgress)
        controls_.trbarProgress->setValue(
            static_cast<int>(std::min<std::uint32_t>(position_ms, std::numeric_limits<int>::max())));
}

void PlaybackController::openPlayers(const std::vector<FrameSink*>& sinks) {
    updateTimeReadouts(0, 0);
    for (std::size_t view = 0; view < sinks.size(); ++view)
        player_.setFrameSink(static_cast<int>(view), sinks[view]);
    player_.setVolume(100);
    players_open_ = true;
}

void PlaybackController::openPlayers(FrameSink& main_view, FrameSink& sub_view) {
    openPlayers(std::vector<FrameSink*>{&main_view, &sub_view});
}

void PlaybackController::closePlayers() {
    if (!players_open_)
        return;
    players_open_ = false;
    stopPlayback(); // joins every view's threads, so no report comes after this
}

bool PlaybackController::openRecording(const std::vector<ViewSource>& views, FirstViewRule rule) {
    speedReset();
    setBrightness(kFrontView, controls_.AdvTrackBar_bright ? controls_.AdvTrackBar_bright->value()
                                                           : kUnchangedBrightness);
    const int others_level =
        controls_.AdvTrackBar_bright2 ? controls_.AdvTrackBar_bright2->value() : kUnchangedBrightness;
    // The second bar sets every view but the first: the rear one, and any further ones a
    // recording of three or more views brings (the first view is their main one when it opens).
    for (std::size_t view = kRearView; view < std::max<std::size_t>(views.size(), kRearView + 1); ++view)
        setBrightness(static_cast<int>(view), others_level);
    if ((controls_.pnlMainView && !controls_.pnlMainView->isEnabled()) || views.empty() ||
        views.front().path.isEmpty()) {
        stopPlayback();
        return false;
    }
    duration_ms_ = 0;
    opening_views_ = views;
    ++picture_generation_;
    picture_view_ = kFrontView;
    const bool opened = player_.open(views, rule);
    opening_views_.clear();
    if (!opened)
        return false;
    // A listed pair whose front file cannot play still shows its rear view: its pictures
    // move the bar then.
    for (int view = 0; view < player_.viewCount(); ++view)
        if (player_.viewPlays(view)) {
            picture_view_ = view;
            break;
        }
    showPauseButton(true);
    ever_started_ = true;
    return true;
}

void PlaybackController::stopPlayback() {
    player_.close();
    ++picture_generation_;
    // The list timer must not take the read-outs of the last recording for the next one's.
    updateTimeReadouts(0, 0);
    resetTimeText();
}

void PlaybackController::haltPlayback() {
    // A pause, not a stop: a stopped player has nothing left to resume, and Play,
    // Pause, the jumps and the progress bar would all do nothing until the next opening.
    player_.pause();
    showPauseButton(false);
}

void PlaybackController::setVolume(int percent) {
    player_.setVolume(percent);
}

void PlaybackController::setSoundView(int view) {
    player_.setSoundView(view);
}

void PlaybackController::setBrightness(int view, int level) {
    if (view < 0)
        return;
    if (static_cast<std::size_t>(view) >= brightness_levels_.size())
        brightness_levels_.resize(static_cast<std::size_t>(view) + 1, kUnchangedBrightness);
    brightness_levels_[static_cast<std::size_t>(view)] = level;
    player_.setBrightness(view, level);
}

int PlaybackController::brightness(int view) const {
    if (view < 0 || static_cast<std::size_t>(view) >= brightness_levels_.size())
        return kUnchangedBrightness;
    return brightness_levels_[static_cast<std::size_t>(view)];
}

void PlaybackController::stepFrame(StepDirection direction) {
    player_.step(direction);
}

QString PlaybackController::rearFilePath() const {
    const std::vector<ViewSource> views = player_.views();
    return views.size() > static_cast<std::size_t>(kRearView) ? views[kRearView].path : QString();
}

void PlaybackController::resetTimeText() {
    time_text_ = PlayTime::format(0);
}

void PlaybackController::updateTimeReadouts(std::uint32_t duration_ms, std::uint32_t position_ms) {
    duration_seconds_ = PlayTime::seconds(duration_ms);
    position_seconds_ = PlayTime::seconds(position_ms);
}

void PlaybackController::speedReset() {
    speed_.reset();
    emit speedChanged(speed_.percent());
    if (controls_.imgSpeedMinusPlus)
        controls_.imgSpeedMinusPlus->hide();
    // A missing picture is reported but does not keep the recording from playing.
    if (controls_.imgSpeed1MinusPlus)
        skin_.loadBitmap(controls_.imgSpeed1MinusPlus, speed_.smallPicture());
    describeSpeed();
    if (controls_.imgSpeedLeft)
        controls_.imgSpeedLeft->update();
    if (controls_.imgSpeedRight)
        controls_.imgSpeedRight->update();
    if (controls_.trbarProgress)
        controls_.trbarProgress->setEnabled(true);
}

void PlaybackController::describeSpeed() {
    // The pictures say it in words as well, for the pointer resting on them and for readers.
    const int percent = speed_.percent();
    const QString said = percent == 100
                             ? QStringLiteral("Playback speed 100 % (normal)")
                             : QStringLiteral("Playback speed %1 % (%2)")
                                   .arg(percent)
                                   .arg(percent > 100 ? QStringLiteral("faster") : QStringLiteral("slower"));
    for (QLabel* picture : {controls_.imgSpeedMinusPlus, controls_.imgSpeed1MinusPlus})
        if (picture) {
            picture->setToolTip(said);
            picture->setAccessibleName(said);
        }
}

void PlaybackController::showSpeedPictures() {
    describeSpeed();
    if (controls_.imgSpeedMinusPlus) {
        const QString large = speed_.largePicture();
        if (large.isEmpty())
            controls_.imgSpeedMinusPlus->clear();
        else if (!skin_.loadBitmap(controls_.imgSpeedMinusPlus, large))
            return;
    }
    if (controls_.imgSpeed1MinusPlus)
        skin_.loadBitmap(controls_.imgSpeed1MinusPlus, speed_.smallPicture());
}

void PlaybackController::changeSpeed(bool faster) {
    if (controls_.imgSpeedMinusPlus)
        controls_.imgSpeedMinusPlus->show();
    const bool changed = faster ? speed_.faster() : speed_.slower();
    if (changed) {
        showSpeedPictures();
        player_.setSpeed(std::max(kSlowestSpeedPercent, speed_.percent()));
        emit speedChanged(speed_.percent());
    }
    QLabel* other = faster ? controls_.imgSpeedLeft : controls_.imgSpeedRight;
    if (other)
        other->update();
}

void PlaybackController::imgSpeedLeftClick() {
    changeSpeed(false);
}

void PlaybackController::imgSpeedRightClick() {
    changeSpeed(true);
}

void PlaybackController::showPauseButton(bool pause_visible) {
    if (controls_.btnCtrlPause)
        controls_.btnCtrlPause->setVisible(pause_visible);
    if (controls_.btnCtrlPlay)
        controls_.btnCtrlPlay->setVisible(!pause_visible);
    emit pauseOffered(pause_visible);
}

void PlaybackController::btnCtrlPlayClick() {
    if (!ever_started_) {
        if (hooks_.first_checked_row)
            hooks_.first_checked_row();
        return;
    }
    // Nothing open (stopped, or halted by a file that could not be read): nothing to
    // resume, so the button stays Play. At the end, Play starts the recording over.
    if (player_.state() == PlaybackState::Idle)
        return;
    player_.play();
    showPauseButton(true);
}

void PlaybackController::btnCtrlPauseClick() {
    player_.pause();
    showPauseButton(false);
}

void PlaybackController::btnCtrlStopClick() {
    if (players_open_) {
        player_.pause();
        // Pictures on their way from before are not the start: only the seek's are.
        ++picture_generation_;
        player_.seek(0, SeekMode::NearestKeyframe);
        if (controls_.AdvSmoothLedLabel1)
            controls_.AdvSmoothLedLabel1->display(QStringLiteral("000"));
        if (controls_.trbarProgress)
            controls_.trbarProgress->setValue(0);
        resetTimeText();
        if (controls_.lblMovieCurrentTime)
            controls_.lblMovieCurrentTime->setText(time_text_);
        if (hooks_.rewound)
            hooks_.rewound();
    }
    showPauseButton(false);
}

void PlaybackController::btnCtrlFastForwardClick() {
    jump(true);
}

void PlaybackController::btnCtrlFastRewindClick() {
    jump(false);
}

void PlaybackController::jump(bool forward) {
    // Five seconds either way, playing or paused; paused, the picture moves and playback
    // stays paused, at exactly the picture five seconds away.
    const PlaybackState state = player_.state();
    if (state != PlaybackState::Playing && state != PlaybackState::Paused && state != PlaybackState::Ended)
        return;
    const std::uint32_t position = player_.positionMs();
    // At the end there is nothing further to go to.
    if (forward && state == PlaybackState::Ended)
        return;
    const std::uint32_t target = forward ? position + kJumpMs : (position > kJumpMs ? position - kJumpMs : 0);
    player_.seek(target, state == PlaybackState::Playing ? SeekMode::NearestKeyframe : SeekMode::ExactFrame);
}

void PlaybackController::seekTo(std::uint32_t position_ms) {
    const PlaybackState state = player_.state();
    if (state != PlaybackState::Playing && state != PlaybackState::Paused && state != PlaybackState::Ended)
        return;
    player_.seek(position_ms, SeekMode::ExactFrame);
}

void PlaybackController::trbarProgressMouseDown() {
    progress_dragging_ = true;
    player_.pause();
}

bool PlaybackController::seekWithRetries(std::uint32_t position_ms) {
    // A closed player cannot seek; retrying would only keep the window waiting.
    constexpr int kTries = 3;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        if (player_.seek(position_ms, SeekMode::ExactFrame))
            return true;
        if (player_.state() == PlaybackState::Idle)
            return false;
    }
    return false;
}

void PlaybackController::trbarProgressMouseUp() {
    progress_dragging_ = false;
    if (!players_open_ || !controls_.trbarProgress)
        return;
    QSlider& progress = *controls_.trbarProgress;
    const int released_at = progress.value();
    if (released_at < progress.maximum()) {
        seekWithRetries(static_cast<std::uint32_t>(released_at));
        showPauseButton(true);
        player_.play();
        time_text_ = PlayTime::format(static_cast<std::uint32_t>(released_at));
        // What the bar showed while held is where the picture goes: the read-outs follow.
        emit progressReleased(released_at);
    } else {
        // To the end of the content (the bar ends at its last whole second), where the
        // recording ends as it does when played there: the button offers Play, the
        // read-outs show the end.
        player_.seek(std::max(duration_ms_, static_cast<std::uint32_t>(progress.maximum())),
                     SeekMode::ExactFrame);
        showPauseButton(false);
        if (controls_.lblMoviePlayEndTime)
            time_text_ = controls_.lblMoviePlayEndTime->text();
        if (controls_.lblMovieCurrentTime)
            controls_.lblMovieCurrentTime->setText(time_text_);
        emit progressReleased(released_at);
        if (state_.list_play_active && hooks_.advance)
            hooks_.advance();
    }
}

void PlaybackController::trbarProgressChange(int position_ms) {
    // Only playing comes to the end here: a step, a move or Stop while paused only shows
    // another picture, and at the end the player says so itself.
    if (player_.state() != PlaybackState::Playing)
        return;
    const auto tick = static_cast<std::uint32_t>(std::max(0, position_ms) / 100);
    if (tick == last_tick_ || tick == 0 || progress_dragging_)
        return;
    last_tick_ = tick;
    // Unsigned on purpose: a recording of under 0.3 s of whole seconds never ends here.
    if (tick >= duration_ticks_ - 3u) {
        if (controls_.trbarProgress)
            controls_.trbarProgress->setMaximum(position_ms);
        if (controls_.lblMovieCurrentTime && controls_.lblMoviePlayEndTime)
            controls_.lblMovieCurrentTime->setText(controls_.lblMoviePlayEndTime->text());
        if (state_.list_play_active && hooks_.advance)
            hooks_.advance();
    }
}

void PlaybackController::addSeekBar(QSlider& bar) {
    seek_bars_.push_back(&bar);
    bar.installEventFilter(this);
    connect(&bar, &QObject::destroyed, this, [this, bar = &bar] {
        seek_bars_.erase(std::remove(seek_bars_.begin(), seek_bars_.end(), bar), seek_bars_.end());
    });
}

bool PlaybackController::eventFilter(QObject* watched, QEvent* event) {
    auto* bar = static_cast<QSlider*>(nullptr);
    if (watched == controls_.trbarProgress)
        bar = controls_.trbarProgress;
    else if (std::find(seek_bars_.begin(), seek_bars_.end(), watched) != seek_bars_.end())
        bar = static_cast<QSlider*>(watched);
    if (!bar || !controls_.trbarProgress)
        return QObject::eventFilter(watched, event);
    QSlider& progress = *controls_.trbarProgress;
    if (!progress.isEnabled())
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return true;
        trbarProgressMouseDown();
        // The bar moves to the click point and then follows the mouse.
        progress.setValue(sliderValueAt(*bar, mouse->position().toPoint().x()));
        return true;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (progress_dragging_ && (mouse->buttons() & Qt::LeftButton))
            progress.setValue(sliderValueAt(*bar, mouse->position().toPoint().x()));
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && progress_dragging_)
            trbarProgressMouseUp();
        return true;
    default:
        return QObject::eventFilter(watched, event);
    }
}

// ---- the player's news (UI thread) ----------------------------------------------

void PlaybackController::onOpened(const RecordingInfo& info) {
    const std::uint32_t duration_ms = info.duration_ms;
    duration_ms_ = duration_ms;
    updateTimeReadouts(duration_ms, 0);
    if (hooks_.reset_last_shown_second)
        hooks_.reset_last_shown_second();
    last_tick_ = 0;
    emit layoutRequested();
    if (duration_ms != 0 && controls_.trbarProgress)
        controls_.trbarProgress->setMaximum(static_cast<int>(PlayTime::wholeSecondsMs(duration_ms)));
    duration_ticks_ = PlayTime::durationTicks(duration_ms);
    if (controls_.lblMoviePlayEndTime) {
        controls_.lblMoviePlayEndTime->setText(PlayTime::format(duration_ms));
        controls_.lblMoviePlayEndTime->raise();
    }
}

void PlaybackController::onPosition(quint32 position_ms) {
    const PlaybackState state = player_.state();
    // At the end the read-outs show the end (onEnded), not the last picture's time.
    if (state == PlaybackState::Idle || state == PlaybackState::Ended)
        return;
    // The bar and the play time follow the pictures themselves (showPicturePosition).
    updateTimeReadouts(duration_ms_, position_ms);
}

void PlaybackController::onEnded() {
    // The end of the recording: the last pictures stay, every read-out shows the end and
    // the button offers Play, which starts over. A picture shown before the end may still
    // be on its way here; it must not take the bar back from the end.
    ++picture_generation_;
    showPauseButton(false);
    if (controls_.lblMoviePlayEndTime)
        time_text_ = controls_.lblMoviePlayEndTime->text();
    if (controls_.trbarProgress)
        controls_.trbarProgress->setValue(controls_.trbarProgress->maximum());
    if (controls_.lblMovieCurrentTime)
        controls_.lblMovieCurrentTime->setText(time_text_);
}

void PlaybackController::onViewFailed(int view, const QString& reason) {
    // Reported while the recording opens, of the list it was given.
    const QString path =
        static_cast<std::size_t>(view) < opening_views_.size() ? opening_views_[view].path : QString();
    dialogs_.showMessage(nullptr, MessageKind::Error, startErrorText(path, reason));
}

void PlaybackController::onPlaybackFailed(int view, const PlaybackFailure& failure) {
    const std::vector<ViewSource> views = player_.views();
    const QString path = static_cast<std::size_t>(view) < views.size() ? views[view].path : QString();
    // Every view stops: the others would play on without this one, which the window
    // does not offer.
    stopPlayback();
    showPauseButton(false);
    // Nothing to seek in until the next start, which enables the bar again.
    if (controls_.trbarProgress)
        controls_.trbarProgress->setEnabled(false);
    if (controls_.lblMovieCurrentTime)
        controls_.lblMovieCurrentTime->setText(time_text_);
    dialogs_.showMessage(nullptr, MessageKind::Error, failureText(path, failure));
}

} // namespace trevano
