#include "gui/playback/PlaybackController.h"

#include "core/playback/PlayTime.h"
#include "core/playback/PlayerVolume.h"
#include "engine/FrameSink.h"
#include "gui/app/AppState.h"
#include "gui/common/SkinLibrary.h"
#include "gui/common/UserDialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QLCDNumber>
#include <QLabel>
#include <QMouseEvent>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QToolButton>

#include <algorithm>

namespace trevano {

namespace {

constexpr std::uint32_t kJumpMs = 5000;
// Values the player records have always carried; the engine keeps them for bookkeeping.
constexpr std::int32_t kVideoOutputMode = 1;
constexpr std::int32_t kVideoScaleToView = 1;
constexpr std::int32_t kAudioOutputKind = 2;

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
    , main_(PlayerRole::Main, clock_)
    , second_(PlayerRole::Second, clock_)
    , time_text_(PlayTime::format(0)) {
    connect(this, &PlaybackController::mainOpenedPosted, this, &PlaybackController::onMainOpened);
    connect(this, &PlaybackController::secondOpenedPosted, this, &PlaybackController::onSecondOpened);
    connect(this, &PlaybackController::mainStatusPosted, this, &PlaybackController::onMainStatus);
    connect(this, &PlaybackController::mainStoppedPosted, this, &PlaybackController::onMainStopped);
    connect(this, &PlaybackController::secondStoppedPosted, this, &PlaybackController::onSecondStopped);
    connect(this, &PlaybackController::mainFailedPosted, this, [this] { onPlaybackFailed(main_); });
    connect(this, &PlaybackController::secondFailedPosted, this, [this] { onPlaybackFailed(second_); });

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

void PlaybackController::openPlayers(FrameSink& main_view, FrameSink& sub_view) {
    main_view_ = &main_view;
    sub_view_ = &sub_view;
    openPlayer(main_, main_view);
    openPlayer(second_, sub_view);
    players_open_ = true;
}

void PlaybackController::openPlayer(PlayerContext& player, FrameSink& view) {
    if (player.role == PlayerRole::Main) {
        updateTimeReadouts(0, 0);
        player.player_volume = AudioParameters::kFullVolume;
    } else {
        player.player_volume = main_.player_volume;
    }
    player.state = PlayerState::Stopped;

    OpenParameters open;
    if (player.role == PlayerRole::Main) {
        open.open_callback = [this](void*) { mainOpenCallback(); };
        open.status_callback = [this](void*) { mainStatusCallback(); };
    } else {
        open.open_callback = [this](void*) { secondOpenCallback(); };
        open.status_callback = [this](void*) { secondStatusCallback(); };
    }
    open.stop_callback = [this, &player](void*) { stopCallback(player); };
    open.failure_callback = [this, &player](void*) { failureCallback(player); };
    open.user_data = &player;
    player.handle = player.engine.open(open);

    VideoParameters video;
    video.valid_mask = VideoParameters::kOutputModeValid | VideoParameters::kViewValid |
                       VideoParameters::kScaleToViewValid;
    video.output_mode = kVideoOutputMode;
    video.view = &view;
    video.scale_to_view = kVideoScaleToView;
    player.engine.setVideoParameters(video);

    AudioParameters audio;
    audio.valid_mask = AudioParameters::kOutputKindValid | AudioParameters::kVolumeValid;
    audio.output_kind = kAudioOutputKind;
    audio.volume = player.player_volume;
    player.engine.setAudioParameters(audio);

    player.start_parameters = {};
    player.status_code = 0;
    player.position_ms = 0;
    player.duration_ms = 0;
    player.state = PlayerState::Stopped;
}

void PlaybackController::closePlayers() {
    if (!players_open_)
        return;
    players_open_ = false;
    // The main player first, then the second; close joins each player's threads, so
    // no callback runs after this.
    stopPlayback();
    main_.engine.close();
    main_.handle = 0;
    stopSecond();
    second_.engine.close();
    second_.handle = 0;
}

bool PlaybackController::startMain(const QString& path) {
    if (main_.state != PlayerState::Stopped)
        return false;
    speedReset();
    setBrightness(main_, controls_.AdvTrackBar_bright ? controls_.AdvTrackBar_bright->value() : 5);
    main_.file_name = path;
    if ((controls_.pnlMainView && !controls_.pnlMainView->isEnabled()) || path.isEmpty()) {
        stopPlayback();
        return false;
    }
    main_.start_parameters = StartParameters{path, 0, VideoTrackChoice::FirstVideoTrack};
    main_.duration_ms = 0;
    QString error;
    if (!main_.engine.start(main_.start_parameters, &error)) {
        dialogs_.showMessage(nullptr, MessageKind::Error, startErrorText(path, error));
        return false;
    }
    showPauseButton(true);
    ever_started_ = true;
    return true;
}

bool PlaybackController::startSecond(const QString& path, bool single_file_mode) {
    if (second_.state != PlayerState::Stopped)
        return false;
    setBrightness(second_, controls_.AdvTrackBar_bright2 ? controls_.AdvTrackBar_bright2->value() : 5);
    second_.file_name = path;
    if ((controls_.pnlMainView && !controls_.pnlMainView->isEnabled()) || path.isEmpty()) {
        stopSecond();
        return false;
    }
    second_.start_parameters = StartParameters{
        path, 1, single_file_mode ? VideoTrackChoice::SecondVideoTrack : VideoTrackChoice::FirstVideoTrack};
    second_.duration_ms = 0;
    QString error;
    if (!second_.engine.start(second_.start_parameters, &error)) {
        dialogs_.showMessage(nullptr, MessageKind::Error, startErrorText(path, error));
        return false;
    }
    return true;
}

void PlaybackController::clearView(PlayerContext& player) {
    FrameSink* view = player.role == PlayerRole::Main ? main_view_ : sub_view_;
    if (view)
        view->clearFrame();
}

void PlaybackController::stopPlayback() {
    const auto stopBoth = [this] {
        main_.engine.stop();
        second_.engine.stop();
        main_.state = PlayerState::Stopped;
        second_.state = PlayerState::Stopped;
        clearView(main_);
        clearView(second_);
    };
    if (state_.rear_files) {
        state_.single_file_mode = true;
        if (main_.handle != 0)
            stopBoth();
        state_.single_file_mode = false;
    } else if (state_.single_file_mode) {
        if (main_.handle != 0)
            stopBoth();
    } else if (main_.handle != 0) {
        main_.engine.stop();
        main_.state = PlayerState::Stopped;
        clearView(main_);
    }
    resetTimeText();
}

void PlaybackController::stopSecond() {
    // With rear files or single files, stopping playback has stopped the second player.
    if (state_.rear_files || state_.single_file_mode)
        return;
    if (second_.handle != 0)
        second_.engine.stop();
    second_.state = PlayerState::Stopped;
    clearView(second_);
}

void PlaybackController::haltPlayback() {
    // A pause, not a stop: a stopped player has nothing left to resume, and Play,
    // Pause, the jumps and the progress bar would all do nothing until the next opening.
    pause(main_);
    pause(second_);
    showPauseButton(false);
}

void PlaybackController::pause(PlayerContext& player) {
    if (player.handle != 0 && player.state == PlayerState::Playing) {
        player.engine.pause();
        player.state = PlayerState::PausedOrHalted;
    }
}

bool PlaybackController::resume(PlayerContext& player) {
    if (player.handle != 0 && player.state == PlayerState::PausedOrHalted)
        return player.engine.resume();
    return false;
}

bool PlaybackController::seek(PlayerContext& player, std::uint32_t position_ms, SeekMode mode) {
    if (player.state == PlayerState::Stopped)
        return false;
    const std::uint32_t clamped = std::min(position_ms, player.duration_ms.load());
    return player.engine.seek(clamped, mode);
}

bool PlaybackController::setSpeed(PlayerContext& player, int percent) {
    return player.engine.setSpeed(percent <= 0 ? 10 : percent);
}

void PlaybackController::setVolume(int percent) {
    if (main_.handle == 0)
        return;
    main_.player_volume = PlayerVolume::playerVolumeFromPercent(percent);
    AudioParameters audio;
    audio.valid_mask = AudioParameters::kVolumeValid;
    audio.volume = main_.player_volume;
    main_.engine.setAudioParameters(audio);
}

void PlaybackController::setBrightness(PlayerContext& player, int level) {
    player.engine.setBrightness(level);
}

void PlaybackController::stepFrame(StepDirection direction) {
    if (main_.handle == 0 || main_.state == PlayerState::Stopped || main_.state == PlayerState::Playing)
        return;
    // The main player leads; the second follows the shared clock to the same picture.
    main_.engine.stepFrame(direction);
}

void PlaybackController::setRearFilePath(const QString& path) {
    rear_file_path_ = path;
    rear_file_exists_ = !path.isEmpty() && QFileInfo(path).isFile();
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
    if (controls_.imgSpeedLeft)
        controls_.imgSpeedLeft->update();
    if (controls_.imgSpeedRight)
        controls_.imgSpeedRight->update();
    if (controls_.trbarProgress)
        controls_.trbarProgress->setEnabled(true);
}

void PlaybackController::showSpeedPictures() {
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
        setSpeed(main_, speed_.percent());
        setSpeed(second_, speed_.percent());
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
}

void PlaybackController::btnCtrlPlayClick() {
    if (!ever_started_) {
        if (hooks_.first_checked_row)
            hooks_.first_checked_row();
        return;
    }
    // Nothing started (stopped, or halted by a file that could not be read): nothing to
    // resume, so the button stays Play.
    if (main_.state == PlayerState::Stopped && main_.engine.status().code == PlayerStatusCode::Idle)
        return;
    // Halted at the end: Play starts the recording over.
    if (main_.engine.status().code == PlayerStatusCode::Ended) {
        seek(main_, 0, SeekMode::NearestKeyframe);
        seek(second_, 0, SeekMode::NearestKeyframe);
    }
    resume(main_);
    resume(second_);
    showPauseButton(true);
}

void PlaybackController::btnCtrlPauseClick() {
    pause(main_);
    pause(second_);
    showPauseButton(false);
}

void PlaybackController::btnCtrlStopClick() {
    if (main_.handle != 0) {
        pause(main_);
        pause(second_);
        // The players confirm the pause before returning, so the rewind follows at once.
        seek(main_, 0, SeekMode::NearestKeyframe);
        seek(second_, 0, SeekMode::NearestKeyframe);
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
    if (main_.handle == 0 || !main_.isPlayingCode())
        return;
    const std::uint32_t target = main_.position_ms.load() + kJumpMs;
    seek(main_, target, SeekMode::NearestKeyframe);
    seek(second_, target, SeekMode::NearestKeyframe);
}

void PlaybackController::btnCtrlFastRewindClick() {
    if (main_.handle == 0 || !main_.isPlayingCode())
        return;
    const std::uint32_t position = main_.position_ms.load();
    const std::uint32_t target = position > kJumpMs ? position - kJumpMs : 0;
    seek(main_, target, SeekMode::NearestKeyframe);
    seek(second_, target, SeekMode::NearestKeyframe);
}

void PlaybackController::trbarProgressMouseDown() {
    progress_dragging_ = true;
    if (main_.handle != 0) {
        pause(main_);
        pause(second_);
    }
}

bool PlaybackController::seekWithRetries(PlayerContext& player, std::uint32_t position_ms) {
    // A stopped player cannot seek; retrying would only keep the window waiting.
    constexpr int kTries = 3;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        if (seek(player, position_ms, SeekMode::ExactFrame))
            return true;
        if (player.state == PlayerState::Stopped)
            return false;
    }
    return false;
}

void PlaybackController::trbarProgressMouseUp() {
    progress_dragging_ = false;
    if (main_.handle == 0 || !controls_.trbarProgress)
        return;
    QSlider& progress = *controls_.trbarProgress;
    if (progress.value() < progress.maximum()) {
        const auto position = static_cast<std::uint32_t>(progress.value());
        seekWithRetries(main_, position);
        seekWithRetries(second_, position);
        showPauseButton(true);
        resume(main_);
        resume(second_);
    } else {
        const auto maximum = static_cast<std::uint32_t>(progress.maximum());
        seek(main_, maximum, SeekMode::ExactFrame);
        seek(second_, maximum, SeekMode::ExactFrame);
        if (controls_.lblMovieCurrentTime && controls_.lblMoviePlayEndTime)
            controls_.lblMovieCurrentTime->setText(controls_.lblMoviePlayEndTime->text());
        if (state_.list_play_active && hooks_.advance)
            hooks_.advance();
    }
}

void PlaybackController::trbarProgressChange(int position_ms) {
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

bool PlaybackController::eventFilter(QObject* watched, QEvent* event) {
    if (watched != controls_.trbarProgress)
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
        progress.setValue(sliderValueAt(progress, mouse->position().toPoint().x()));
        return true;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (progress_dragging_ && (mouse->buttons() & Qt::LeftButton))
            progress.setValue(sliderValueAt(progress, mouse->position().toPoint().x()));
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

// ---- player threads -------------------------------------------------------------

PlayerStatus PlaybackController::readStatus(PlayerContext& player) {
    const PlayerStatus status = player.engine.status();
    player.status_code = static_cast<std::uint32_t>(status.code);
    player.position_ms = status.position_ms;
    return status;
}

std::uint32_t PlaybackController::readOpenedContent(PlayerContext& player) {
    ContentInfo info;
    ContentDetail detail;
    player.engine.contentInfo(player.start_parameters, info, detail);
    player.duration_ms = info.duration_ms;
    readStatus(player);
    player.state = PlayerState::Playing;
    return info.duration_ms;
}

void PlaybackController::mainOpenCallback() {
    const std::uint32_t duration_ms = readOpenedContent(main_);
    sync_phase_ = kMainReady;

    // The sample store already holds this file's data track: the opening read it with the
    // sensor-track reader (both file modes), so the player's text track is not read again.
    seek(main_, 0, SeekMode::NearestKeyframe);
    main_.engine.setFrameCallback([this](const ShownFrameRecord& frame) {
        if (hooks_.frame_shown)
            hooks_.frame_shown(frame.time_ms);
    });
    emit mainOpenedPosted(duration_ms, QPrivateSignal());
}

void PlaybackController::secondOpenCallback() {
    const std::uint32_t duration_ms = readOpenedContent(second_);
    seek(second_, 0, SeekMode::NearestKeyframe);
    emit secondOpenedPosted(duration_ms, QPrivateSignal());
}

void PlaybackController::mainStatusCallback() {
    const PlayerStatus status = readStatus(main_);
    if (status.code == PlayerStatusCode::Playing) {
        main_.state = PlayerState::Playing;
        int expected = kMainReady;
        // Hold the front view at its first picture until the rear view plays too.
        if (sync_phase_.compare_exchange_strong(expected, kMainHeld) && rear_file_exists_)
            pause(main_);
    } else {
        main_.state = PlayerState::PausedOrHalted;
    }
    updateTimeReadouts(main_.duration_ms.load(), status.position_ms);
    emit mainStatusPosted(status.position_ms, static_cast<quint32>(status.code), QPrivateSignal());
}

void PlaybackController::secondStatusCallback() {
    const PlayerStatus status = readStatus(second_);
    if (status.code == PlayerStatusCode::Playing) {
        second_.state = PlayerState::Playing;
        int expected = kMainHeld;
        if (sync_phase_.compare_exchange_strong(expected, kInStep)) {
            // Both views start again from the beginning, together.
            seek(second_, 0, SeekMode::NearestKeyframe);
            resume(main_);
            seek(main_, 0, SeekMode::NearestKeyframe);
        }
    } else {
        second_.state = PlayerState::PausedOrHalted;
    }
    emit secondStatusPosted(status.position_ms, static_cast<quint32>(status.code), QPrivateSignal());
}

void PlaybackController::failureCallback(PlayerContext& player) {
    // The UI thread asks the player why; a report that arrives after the playback was
    // stopped or replaced then finds nothing and is dropped.
    if (player.role == PlayerRole::Main)
        emit mainFailedPosted(QPrivateSignal());
    else
        emit secondFailedPosted(QPrivateSignal());
}

void PlaybackController::stopCallback(PlayerContext& player) {
    player.state = PlayerState::PausedOrHalted;
    if (player.role == PlayerRole::Main)
        emit mainStoppedPosted(QPrivateSignal());
    else
        emit secondStoppedPosted(QPrivateSignal());
}

// ---- UI thread ------------------------------------------------------------------

void PlaybackController::onMainOpened(quint32 duration_ms) {
    if (hooks_.reset_last_shown_second)
        hooks_.reset_last_shown_second();
    last_tick_ = 0;
    emit layoutRequested();
    if (duration_ms != 0 && controls_.trbarProgress)
        controls_.trbarProgress->setMaximum(static_cast<int>(PlayTime::wholeSecondsMs(duration_ms)));
    duration_ticks_ = PlayTime::durationTicks(duration_ms);
    emit mainContentReady(duration_ms);
    if (controls_.lblMoviePlayEndTime) {
        controls_.lblMoviePlayEndTime->setText(PlayTime::format(duration_ms));
        controls_.lblMoviePlayEndTime->raise();
    }
}

void PlaybackController::onSecondOpened(quint32 duration_ms) {
    emit secondContentReady(duration_ms);
}

void PlaybackController::onMainStatus(quint32 position_ms, quint32 code) {
    if (main_.state == PlayerState::Stopped)
        return; // a report that was under way when playback stopped
    if (code == static_cast<quint32>(PlayerStatusCode::Ended))
        return; // the read-outs show the end (onMainStopped), not the last picture's time
    time_text_ = PlayTime::format(position_ms);
    if (code == static_cast<quint32>(PlayerStatusCode::Playing) && controls_.trbarProgress)
        controls_.trbarProgress->setValue(static_cast<int>(position_ms));
}

void PlaybackController::onMainStopped() {
    // The end of the recording: the last picture stays, every read-out shows the end and
    // the button offers Play, which starts over.
    if (main_.state == PlayerState::Stopped)
        return; // a report that was under way when playback stopped
    showPauseButton(false);
    if (controls_.lblMoviePlayEndTime)
        time_text_ = controls_.lblMoviePlayEndTime->text();
    if (controls_.trbarProgress)
        controls_.trbarProgress->setValue(controls_.trbarProgress->maximum());
    if (controls_.lblMovieCurrentTime)
        controls_.lblMovieCurrentTime->setText(time_text_);
}

void PlaybackController::onSecondStopped() {
    // The rear view keeps its last picture too; Play or Stop moves both views.
}

void PlaybackController::onPlaybackFailed(PlayerContext& player) {
    const PlaybackFailure failure = player.engine.failure();
    if (!failure.failed())
        return;
    const QString path = player.start_parameters.path;
    // Both views stop: the other one would play on alone, or wait for this one for good.
    stopPlayback();
    stopSecond();
    showPauseButton(false);
    // Nothing to seek in until the next start, which enables the bar again.
    if (controls_.trbarProgress)
        controls_.trbarProgress->setEnabled(false);
    if (controls_.lblMovieCurrentTime)
        controls_.lblMovieCurrentTime->setText(time_text_);
    dialogs_.showMessage(nullptr, MessageKind::Error, failureText(path, failure));
}

} // namespace trevano
