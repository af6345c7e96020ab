/*
 * Floats a control bar over a full-screen window: play or pause, a seek bar mirroring the window's
 * progress slider, the time, the speeds and a button to leave. The constructor wires the bar to
 * the PlaybackController and to that slider and leaves it hidden. setActive(true) turns on mouse
 * tracking in the window's widgets and installs an application-wide event filter, so a mouse move
 * or press in the window calls wake, which places and shows the bar and restarts a single-shot
 * timer. When the timer fires with the pointer off the bar, hideWhileStill hides it and blanks the
 * cursor; setActive(false) takes back the tracking, the filter, the cursor and the bar.
 */
#include "gui/playback/FullScreenControlBar.h"

#include "core/playback/PlayTime.h"
#include "gui/playback/PlaybackController.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QSlider>
#include <QToolButton>

#include <algorithm>

namespace trevano {

FullScreenControlBar::FullScreenControlBar(PlaybackController& playback, QSlider& progress,
                                           const QLabel& end_time, QIcon play, QIcon pause, QWidget& window)
    : QFrame(&window)
    , playback_(playback)
    , progress_(progress)
    , end_time_(end_time)
    , window_(window)
    , play_icon_(std::move(play))
    , pause_icon_(std::move(pause)) {
    // The object name is what the style sheet selects; WA_StyledBackground has the sheet's rounded
    // translucent background painted.
    setObjectName(QStringLiteral("pnlFullScreenBar"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral(
        "QFrame#pnlFullScreenBar { background: rgba(13, 15, 18, 215); border: 1px solid #3a414b;"
        "  border-radius: 8px; }"
        "QLabel { color: #e6edf5; font-weight: bold; }"
        "QToolButton { border: none; background: transparent; color: #e6edf5; font-weight: bold; }"
        "QToolButton:hover { color: #2fa8ff; }"
        "QSlider::groove:horizontal { height: 4px; background: #2a2f36; border-radius: 2px; }"
        "QSlider::sub-page:horizontal { background: #2fa8ff; border-radius: 2px; }"
        "QSlider::handle:horizontal { width: 12px; margin: -5px 0; border-radius: 6px; background: #e6edf5; "
        "}"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(10);

    btnFsPlayPause_ = new QToolButton(this);
    btnFsPlayPause_->setObjectName(QStringLiteral("btnFsPlayPause"));
    btnFsPlayPause_->setIconSize(QSize(34, 34));
    btnFsPlayPause_->setFixedSize(36, 36);
    trbarFsProgress_ = new QSlider(Qt::Horizontal, this);
    trbarFsProgress_->setObjectName(QStringLiteral("trbarFsProgress"));
    lblFsTime_ = new QLabel(this);
    lblFsTime_->setObjectName(QStringLiteral("lblFsTime"));
    lblFsTime_->setTextFormat(Qt::PlainText);
    lblFsSpeed_ = new QLabel(this);
    lblFsSpeed_->setObjectName(QStringLiteral("lblFsSpeed"));
    lblFsSpeed_->setTextFormat(Qt::PlainText);
    // The label's minimum width fits a wide sample text, so changing numbers do not resize the
    // bar.
    lblFsSpeed_->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("999 km/h  \u00B7  150 %")));
    btnFsLeave_ = new QToolButton(this);
    btnFsLeave_->setObjectName(QStringLiteral("btnFsLeave"));
    btnFsLeave_->setText(QStringLiteral("\u2715"));
    btnFsLeave_->setToolTip(QStringLiteral("Back to the window (Esc)"));
    layout->addWidget(btnFsPlayPause_);
    layout->addWidget(trbarFsProgress_, 1);
    layout->addWidget(lblFsTime_);
    layout->addWidget(lblFsSpeed_);
    layout->addWidget(btnFsLeave_);

    // The bar's seek bar mirrors the window's; presses on it go where presses on that go.
    trbarFsProgress_->setRange(progress_.minimum(), progress_.maximum());
    trbarFsProgress_->setValue(progress_.value());
    trbarFsProgress_->setEnabled(progress_.isEnabled());
    connect(&progress_, &QSlider::rangeChanged, trbarFsProgress_, &QSlider::setRange);
    connect(&progress_, &QSlider::valueChanged, trbarFsProgress_, &QSlider::setValue);
    connect(&progress_, &QSlider::valueChanged, this, &FullScreenControlBar::showTime);
    connect(&progress_, &QSlider::rangeChanged, this, &FullScreenControlBar::showTime);
    // QSlider has no signal for its enabled state, so the filter watches EnabledChange instead.
    progress_.installEventFilter(this); // its enabled state
    playback_.addSeekBar(*trbarFsProgress_);

    connect(btnFsPlayPause_, &QToolButton::clicked, this, [this] {
        // pause_offered_ keeps the controller's last pauseOffered, so the one button sends pause
        // or play.
        if (pause_offered_)
            playback_.btnCtrlPauseClick();
        else
            playback_.btnCtrlPlayClick();
    });
    connect(btnFsLeave_, &QToolButton::clicked, this, &FullScreenControlBar::leaveRequested);
    connect(&playback_, &PlaybackController::pauseOffered, this, &FullScreenControlBar::showPauseOffered);
    connect(&playback_, &PlaybackController::speedChanged, this, &FullScreenControlBar::showPlaybackSpeed);
    // The button offers play until the controller says otherwise.
    showPauseOffered(false);
    showTime();
    showSpeedText();

    hide_timer_.setSingleShot(true);
    hide_timer_.setInterval(kHideAfterStillMs);
    connect(&hide_timer_, &QTimer::timeout, this, &FullScreenControlBar::hideWhileStill);
    window_.installEventFilter(this); // its size
    hide();
}

FullScreenControlBar::~FullScreenControlBar() {
    // The window may be going with its other children, some of them gone already: only
    // the application's filter is taken back, and the widgets still there.
    qApp->removeEventFilter(this);
    for (const QPointer<QWidget>& widget : tracked_)
        if (widget)
            widget->setMouseTracking(false);
}

void FullScreenControlBar::setActive(bool active) {
    // Repeated calls are ignored, so tracked_ is not rebuilt over widgets this has already
    // switched on.
    if (active == active_)
        return;
    active_ = active;
    if (active) {
        // The mouse's moves over the views are what brings the bar back.
        tracked_.clear();
        for (QWidget* widget : window_.findChildren<QWidget*>()) {
            // Only widgets that were not tracking are recorded, so deactivating turns off just
            // what this turned on.
            if (!widget->hasMouseTracking()) {
                widget->setMouseTracking(true);
                tracked_.push_back(widget);
            }
        }
        if (!window_.hasMouseTracking()) {
            window_.setMouseTracking(true);
            tracked_.push_back(&window_);
        }
        // Mouse moves go to the child widget under the pointer, not to the window, hence the
        // application-wide filter.
        qApp->installEventFilter(this);
        wake();
        return;
    }
    qApp->removeEventFilter(this);
    for (const QPointer<QWidget>& widget : tracked_)
        if (widget)
            widget->setMouseTracking(false);
    tracked_.clear();
    hide_timer_.stop();
    window_.unsetCursor();
    hide();
}

void FullScreenControlBar::place() {
    // At most kWidth_px wide, narrower when the window leaves less than kBottomGap_px on each
    // side, never below zero; the bar is centred horizontally, kBottomGap_px above the bottom.
    const int width = std::min(kWidth_px, std::max(0, window_.width() - 2 * kBottomGap_px));
    setGeometry((window_.width() - width) / 2, window_.height() - kHeight_px - kBottomGap_px, width,
                kHeight_px);
}

void FullScreenControlBar::wake() {
    if (!active_)
        return;
    place();
    // Raised when it is first shown, so it lies over the views.
    if (!isVisible()) {
        show();
        raise();
    }
    // Each wake brings the cursor back and restarts the countdown.
    window_.unsetCursor();
    hide_timer_.start();
}

void FullScreenControlBar::hideWhileStill() {
    if (!active_)
        return;
    // The pointer resting on the bar keeps it.
    if (rect().contains(mapFromGlobal(QCursor::pos())) && underMouse()) {
        hide_timer_.start();
        return;
    }
    hide();
    // The cursor stays blank until the next move or press wakes the bar.
    window_.setCursor(Qt::BlankCursor);
}

void FullScreenControlBar::showPauseOffered(bool pause_offered) {
    pause_offered_ = pause_offered;
    btnFsPlayPause_->setIcon(pause_offered ? pause_icon_ : play_icon_);
    btnFsPlayPause_->setToolTip(pause_offered ? QStringLiteral("Pause (Space)")
                                              : QStringLiteral("Play (Space)"));
}

void FullScreenControlBar::showTime() {
    // The end time is the window's label when it has text, otherwise the formatted slider maximum;
    // a negative value is shown as 0 before the unsigned cast.
    const QString end =
        end_time_.text().isEmpty() ? PlayTime::format(std::uint32_t(progress_.maximum())) : end_time_.text();
    lblFsTime_->setText(
        QStringLiteral("%1 / %2").arg(PlayTime::format(std::uint32_t(std::max(0, progress_.value()))), end));
}

void FullScreenControlBar::showSpeed(const QString& text) {
    vehicle_speed_ = text;
    showSpeedText();
}

void FullScreenControlBar::showPlaybackSpeed(int percent) {
    playback_percent_ = percent;
    showSpeedText();
}

void FullScreenControlBar::showSpeedText() {
    QString text = vehicle_speed_;
    // At 100 % only the vehicle speed shows; at 150 % "87 km/h" becomes "87 km/h  ·  Playback 150
    // %", and with no vehicle speed just "Playback 150 %".
    if (playback_percent_ != 100) {
        const QString playback = QStringLiteral("Playback %1 %").arg(playback_percent_);
        text = text.isEmpty() ? playback : text + QStringLiteral("  \u00B7  ") + playback;
    }
    lblFsSpeed_->setText(text);
}

bool FullScreenControlBar::eventFilter(QObject* watched, QEvent* event) {
    // The checks are independent, and no event is consumed: each passes on to the base filter.
    if (watched == &progress_ && event->type() == QEvent::EnabledChange)
        trbarFsProgress_->setEnabled(progress_.isEnabled());
    if (watched == &window_ && event->type() == QEvent::Resize && active_)
        place();
    if (active_ && (event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonPress)) {
        auto* widget = qobject_cast<QWidget*>(watched);
        // The application filter sees every window's events; only those for widgets in this window
        // wake the bar.
        if (widget && widget->window() == &window_)
            wake();
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace trevano
