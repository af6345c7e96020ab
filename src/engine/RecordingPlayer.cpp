#include "engine/RecordingPlayer.h"

#include "engine/FrameSink.h"
#include "engine/ViewPlayer.h"

#include <QMetaObject>

#include <algorithm>

namespace trevano {

namespace {
constexpr int kMinimumSpeedPercent = 10;
constexpr int kMaximumSpeedPercent = 200;
constexpr int kNormalSpeedPercent = 100;
constexpr int kUnchangedBrightness = 5;
} // namespace

struct RecordingPlayer::View {
    explicit View(PlaybackClock& clock)
        : player(clock) {}

    ViewPlayer player;
    FrameSink* sink = nullptr;
    int brightness = kUnchangedBrightness;
    bool started = false; // part of the open recording
    bool opened = false;  // showed its first picture
    bool ended = false;   // halted at its end, or where its file could not be read further
    std::atomic<std::uint32_t> position_ms{0};
};

RecordingPlayer::RecordingPlayer(QObject* parent)
    : QObject(parent) {}

RecordingPlayer::~RecordingPlayer() {
    close();
    for (auto& view : views_)
        view->player.close();
}

RecordingPlayer::View& RecordingPlayer::viewAt(int view) {
    while (static_cast<int>(views_.size()) <= view)
        views_.push_back(std::make_unique<View>(clock_));
    return *views_[static_cast<std::size_t>(view)];
}

RecordingPlayer::View* RecordingPlayer::startedView(int view) const {
    if (view < 0 || view >= static_cast<int>(views_.size()) ||
        !views_[static_cast<std::size_t>(view)]->started)
        return nullptr;
    return views_[static_cast<std::size_t>(view)].get();
}

RecordingPlayer::View* RecordingPlayer::leadingView() const {
    for (std::size_t i = 0; i < sources_.size() && i < views_.size(); ++i) {
        if (views_[i]->started && !views_[i]->ended)
            return views_[i].get();
    }
    return nullptr;
}

bool RecordingPlayer::allViewsEnded() const {
    return leadingView() == nullptr;
}

void RecordingPlayer::setFrameSink(int view, FrameSink* sink) {
    if (view < 0)
        return;
    View& target = viewAt(view);
    target.sink = sink;
    target.player.setFrameSink(sink);
}

void RecordingPlayer::setBrightness(int view, int level) {
    if (view < 0)
        return;
    View& target = viewAt(view);
    target.brightness = level;
    target.player.setBrightness(level);
}

void RecordingPlayer::setVolume(int percent) {
    volume_percent_ = std::clamp(percent, 0, 100);
    for (auto& view : views_)
        view->player.setVolume(volume_percent_);
}

void RecordingPlayer::setSoundView(int view) {
    if (view < 0)
        return;
    if (state_.load() == PlaybackState::Idle) {
        opening_sound_view_ = view;
        sound_view_ = view;
        return;
    }
    if (view >= viewCount() || view == sound_view_)
        return;
    // Silent first: the two never play over each other.
    if (View* old_view = startedView(sound_view_))
        old_view->player.setSound(SoundChoice::Silent);
    sound_view_ = view;
    if (View* new_view = startedView(view))
        new_view->player.setSound(SoundChoice::WithSound);
}

bool RecordingPlayer::soundPlays() const {
    const View* record = startedView(sound_view_);
    return record && record->player.playsSound();
}

void RecordingPlayer::setFrameHook(FrameHook hook) {
    frame_hook_ = std::move(hook);
}

ViewEvents RecordingPlayer::eventsFor(int view, std::uint64_t serial) {
    // The views call these on their own threads: they only leave a report for this
    // object's thread, where it is dropped if another opening has come since.
    ViewEvents events;
    events.opened = [this, view, serial] { post(Report{serial, view, ReportKind::Opened}); };
    events.ended = [this, view, serial] { post(Report{serial, view, ReportKind::Ended}); };
    events.failed = [this, view, serial] { post(Report{serial, view, ReportKind::Failed}); };
    View* record = views_[static_cast<std::size_t>(view)].get();
    events.status = [this, view, serial, record] {
        record->position_ms = record->player.status().position_ms;
        post(Report{serial, view, ReportKind::Status});
    };
    events.frame_shown = [hook = frame_hook_, view](std::uint32_t time_ms) {
        if (hook)
            hook(view, time_ms);
    };
    return events;
}

void RecordingPlayer::post(Report report) {
    std::lock_guard lock(reports_mutex_);
    reports_.push_back(report);
    // One queued call carries every report left until it runs. It is posted while the
    // lock is held: Qt makes the call's event here and frees it on this object's thread
    // after deliverReports, and the lock taken there is then what orders the two. Qt's
    // own hand-over of the event uses its futex-based locks, which race checkers cannot
    // see, so without this the freeing looks unordered with the making.
    if (!std::exchange(delivery_posted_, true))
        QMetaObject::invokeMethod(this, "deliverReports", Qt::QueuedConnection);
}

void RecordingPlayer::deliverReports() {
    std::vector<Report> reports;
    {
        std::lock_guard lock(reports_mutex_);
        reports.swap(reports_);
        delivery_posted_ = false;
    }
    for (const Report& report : reports) {
        switch (report.kind) {
        case ReportKind::Opened:
            onViewOpened(report.serial, report.view);
            break;
        case ReportKind::Status:
            onViewStatus(report.serial, report.view);
            break;
        case ReportKind::Ended:
            onViewEnded(report.serial, report.view);
            break;
        case ReportKind::Failed:
            onViewFailed(report.serial, report.view);
            break;
        }
    }
}

bool RecordingPlayer::open(const std::vector<ViewSource>& views, FirstViewRule rule) {
    close();
    if (views.empty())
        return false;
    const std::uint64_t serial = serial_;
    clock_.setSpeed(kNormalSpeedPercent);
    sound_view_ = opening_sound_view_;

    std::vector<std::pair<int, QString>> failures;
    RecordingInfo info;
    // One entry per view given; a view left out keeps only its source.
    info.views.resize(views.size());
    for (int i = 0; i < static_cast<int>(views.size()); ++i) {
        info.views[static_cast<std::size_t>(i)].source = views[static_cast<std::size_t>(i)];
        View& view = viewAt(i);
        view.player.setEvents(eventsFor(i, serial));
        view.player.setVolume(volume_percent_);
        view.player.setViewsPlaying(static_cast<int>(views.size()));
        const SoundChoice sound = i == sound_view_ ? SoundChoice::WithSound : SoundChoice::Silent;
        QString error;
        // Every view joins the clock before any runs, so the clock holds until each
        // shows its first picture and they all start from the same moment.
        if (!view.player.prepare(views[static_cast<std::size_t>(i)], sound, &error)) {
            failures.emplace_back(i, error);
            if (i == 0 && rule == FirstViewRule::Required)
                break;
            continue;
        }
        view.started = true;
        ViewInfo& described = info.views[static_cast<std::size_t>(i)];
        view.player.describe(views[static_cast<std::size_t>(i)], described);
        info.duration_ms = std::max(info.duration_ms, described.duration_ms);
    }

    const bool playing =
        std::any_of(views_.begin(), views_.end(), [](const auto& view) { return view->started; });
    if (playing) {
        sources_ = views;
        info_ = std::move(info);
        for (auto& view : views_) {
            if (view->started)
                view->player.launch();
        }
        setState(PlaybackState::Opening);
    } else {
        for (auto& view : views_) {
            view->player.stop();
            view->started = false;
        }
    }
    for (const auto& [view, reason] : failures) {
        if (serial != serial_)
            break; // a handler opened another recording
        emit viewFailed(view, reason);
    }
    return playing && serial == serial_;
}

void RecordingPlayer::close() {
    ++serial_;
    for (auto& view : views_) {
        const bool was_started = view->started;
        view->player.stop();
        view->started = false;
        view->opened = false;
        view->ended = false;
        view->position_ms = 0;
        // A stopped view has nothing to show: it goes black.
        if (was_started && view->sink)
            view->sink->clearFrame();
    }
    sources_.clear();
    info_ = {};
    position_ms_ = 0;
    setState(PlaybackState::Idle);
}

void RecordingPlayer::setState(PlaybackState state) {
    if (state_.exchange(state) != state)
        emit stateChanged(state);
}

bool RecordingPlayer::play() {
    const PlaybackState state = state_.load();
    if (state != PlaybackState::Paused && state != PlaybackState::Ended)
        return false;
    if (state == PlaybackState::Ended) {
        // From the end, the recording starts over.
        for (auto& view : views_) {
            if (view->started)
                view->player.seek(0, SeekMode::NearestKeyframe);
        }
    }
    for (auto& view : views_) {
        // A view that ended before the others stays on its last picture.
        if (!view->started || (state == PlaybackState::Paused && view->ended))
            continue;
        view->player.resume();
        view->ended = false;
    }
    setState(PlaybackState::Playing);
    return true;
}

bool RecordingPlayer::pause() {
    if (state_.load() != PlaybackState::Playing)
        return false;
    for (auto& view : views_) {
        if (view->started)
            view->player.pause();
    }
    setState(PlaybackState::Paused);
    return true;
}

bool RecordingPlayer::seek(std::uint32_t position_ms, SeekMode mode) {
    const PlaybackState state = state_.load();
    if (state == PlaybackState::Idle)
        return false;
    const std::uint32_t target_ms =
        info_.duration_ms > 0 ? std::min(position_ms, info_.duration_ms) : position_ms;
    bool moved = false;
    std::vector<View*> come_back;
    for (std::size_t i = 0; i < views_.size() && i < sources_.size(); ++i) {
        View& view = *views_[i];
        if (!view.started)
            continue;
        const std::uint32_t duration_ms = i < info_.views.size() ? info_.views[i].duration_ms : 0;
        moved = view.player.seek(target_ms, mode) || moved;
        // A view that ended before the others comes back when the target lies within it.
        if (state != PlaybackState::Ended && view.ended && target_ms < duration_ms)
            come_back.push_back(&view);
    }
    for (View* view : come_back) {
        view->ended = false;
        view->player.resume();
        if (state != PlaybackState::Playing)
            view->player.pause();
    }
    // Moved away from the end, the views hold there; play carries on from that point.
    if (state == PlaybackState::Ended && moved) {
        for (auto& view : views_)
            view->ended = false;
        setState(PlaybackState::Paused);
    }
    return moved;
}

bool RecordingPlayer::setSpeed(int percent) {
    if (percent < kMinimumSpeedPercent || percent > kMaximumSpeedPercent)
        return false;
    clock_.setSpeed(percent);
    return true;
}

bool RecordingPlayer::step(StepDirection direction) {
    const PlaybackState state = state_.load();
    if (state != PlaybackState::Paused && state != PlaybackState::Ended)
        return false;
    View* lead = leadingView();
    if (!lead)
        lead = startedView(0);
    return lead && lead->player.stepFrame(direction);
}

bool RecordingPlayer::viewPlays(int view) const {
    return startedView(view) != nullptr;
}

ViewStatus RecordingPlayer::viewStatus(int view) const {
    const View* record = startedView(view);
    return record ? record->player.status() : ViewStatus{};
}

PlaybackFailure RecordingPlayer::failure(int view) const {
    const View* record = startedView(view);
    return record ? record->player.failure() : PlaybackFailure{};
}

PlaybackStatistics RecordingPlayer::statistics(int view) const {
    const View* record = startedView(view);
    return record ? record->player.statistics() : PlaybackStatistics{};
}

void RecordingPlayer::onViewOpened(std::uint64_t serial, int view) {
    View* record = startedView(view);
    if (serial != serial_ || !record || record->opened)
        return;
    record->opened = true;
    const std::uint32_t duration_ms = static_cast<std::size_t>(view) < info_.views.size()
                                          ? info_.views[static_cast<std::size_t>(view)].duration_ms
                                          : 0;
    emit viewOpened(view, duration_ms);
    if (serial != serial_ || state_.load() != PlaybackState::Opening)
        return;
    for (const auto& other : views_) {
        if (other->started && !other->opened)
            return; // still waiting for a view
    }
    setState(PlaybackState::Playing);
    emit opened(info_);
    if (serial == serial_ && allViewsEnded()) {
        setState(PlaybackState::Ended); // every view was over at its first picture
        emit ended();
    }
}

void RecordingPlayer::onViewStatus(std::uint64_t serial, int view) {
    View* record = startedView(view);
    if (serial != serial_ || !record || record != leadingView())
        return;
    position_ms_ = record->position_ms.load();
    emit positionChanged(position_ms_.load());
}

void RecordingPlayer::onViewEnded(std::uint64_t serial, int view) {
    View* record = startedView(view);
    if (serial != serial_ || !record)
        return;
    if (record->player.status().state != PlaybackState::Ended)
        return; // resumed or moved since it reported
    record->ended = true;
    if (allViewsEnded() && state_.load() != PlaybackState::Opening) {
        setState(PlaybackState::Ended);
        emit ended();
    }
}

void RecordingPlayer::onViewFailed(std::uint64_t serial, int view) {
    View* record = startedView(view);
    if (serial != serial_ || !record)
        return;
    const PlaybackFailure failure = record->player.failure();
    if (!failure.failed())
        return;
    record->ended = true;
    emit failed(view, failure);
    if (serial != serial_)
        return; // the recording was closed or replaced by a handler
    if (allViewsEnded() && state_.load() != PlaybackState::Opening) {
        setState(PlaybackState::Ended);
        emit ended();
    }
}

} // namespace trevano
