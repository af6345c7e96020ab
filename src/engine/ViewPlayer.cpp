/*
 * Stands between a view and its playback pipeline, keeping one current PlayerSession at a time.
 * prepare builds a session whose renderer hooks lead back to the view's events, and launch starts
 * it; pause, seek, status and the other calls go to that session's renderer. A session that is
 * replaced, or stopped from its own thread, goes on the retired list and is joined later from
 * another thread. mutex_ guards session_, prepared_, retired_ and events_.
 */
#include "engine/ViewPlayer.h"

#include "core/playback/PlayerVolume.h"
#include "engine/FrameConverter.h"
#include "engine/MediaFile.h"
#include "engine/PlaybackClock.h"
#include "engine/PlayerSession.h"

#include <algorithm>
#include <utility>

namespace trevano {

ViewPlayer::ViewPlayer(PlaybackClock& clock)
    : clock_(clock) {}

ViewPlayer::~ViewPlayer() {
    close();
}

void ViewPlayer::setEvents(ViewEvents events) {
    // Built before the lock is taken. Readers copy the pointer under the lock and call through it
    // outside, so a replaced set stays alive while one of its callbacks is still running.
    auto shared = std::make_shared<const ViewEvents>(std::move(events));
    std::lock_guard lock(mutex_);
    events_ = std::move(shared);
}

void ViewPlayer::close() {
    stopSession();
    {
        std::lock_guard lock(mutex_);
        // Cleared after the stop, so hooks from a session still winding down find no events and
        // report nothing.
        events_.reset();
    }
    joinRetiredSessions();
}

void ViewPlayer::setFrameSink(FrameSink* sink) {
    sink_ = sink;
}

void ViewPlayer::setVolume(int percent) {
    volume_ = PlayerVolume::playerVolumeFromPercent(std::clamp(percent, 0, 100));
}

void ViewPlayer::setBrightness(int level) {
    brightness_ = std::clamp(level, FrameConverter::kMinimumBrightness, FrameConverter::kMaximumBrightness);
    // The renderer only redraws a still picture when its loop runs, so it has to be woken to pick
    // up the new level.
    if (auto session = currentSession())
        session->renderer().wake(); // a paused picture is redrawn at the new brightness
}

bool ViewPlayer::start(const ViewSource& source, SoundChoice sound, QString* error) {
    if (!prepare(source, sound, error))
        return false;
    launch();
    return true;
}

bool ViewPlayer::prepare(const ViewSource& source, SoundChoice sound, QString* error) {
    // Any running session is stopped and its thread joined before the new file is opened.
    stopSession();
    joinRetiredSessions();

    RendererHooks hooks;
    // Each hook reads the events afresh through events(), so it uses whatever set is current when
    // it fires, or nothing after close.
    hooks.content_ready = [this] { notify(&ViewEvents::opened); };
    hooks.status_tick = [this] { notify(&ViewEvents::status); };
    hooks.reached_end = [this] { notify(&ViewEvents::ended); };
    hooks.failed = [this] { notify(&ViewEvents::failed); };
    hooks.frame_shown = [this](std::uint32_t time_ms) { notifyFrame(time_ms); };
    std::shared_ptr<PlayerSession> session = PlayerSession::create(
        source, sound, clock_, PlayerSettings{sink_, brightness_, volume_, views_playing_}, std::move(hooks),
        error);
    if (!session)
        return false;
    std::shared_ptr<PlayerSession> displaced;
    {
        std::lock_guard lock(mutex_);
        // Normally empty after the stopSession above. It holds a session only when another prepare
        // got in between.
        displaced = std::exchange(session_, session);
        // Held until launch. stopSession clears it, so a view stopped between prepare and launch
        // is never launched.
        prepared_ = session;
    }
    if (displaced) {
        // Another start ran at the same time; the later one wins.
        displaced->requestStop();
        std::lock_guard lock(mutex_);
        retired_.push_back(std::move(displaced));
    }
    return true;
}

void ViewPlayer::launch() {
    std::shared_ptr<PlayerSession> session;
    {
        std::lock_guard lock(mutex_);
        // Moved out, so each prepare is launched at most once; a second launch finds nothing.
        session = std::move(prepared_);
    }
    if (session)
        session->launch();
}

void ViewPlayer::stop() {
    stopSession();
    joinRetiredSessions();
}

void ViewPlayer::stopSession() {
    std::shared_ptr<PlayerSession> session;
    {
        std::lock_guard lock(mutex_);
        session = std::move(session_);
        prepared_.reset();
    }
    if (!session)
        return;
    session->requestStop();
    // A thread cannot join itself, so the session is parked on the retired list instead.
    if (session->runsOnCurrentThread()) {
        // Stopped from inside one of its callbacks: its thread ends when the callback
        // returns and is joined later from another thread.
        std::lock_guard lock(mutex_);
        retired_.push_back(std::move(session));
        return;
    }
    session->join();
}

void ViewPlayer::joinRetiredSessions() {
    std::vector<std::shared_ptr<PlayerSession>> retired;
    {
        std::lock_guard lock(mutex_);
        retired.swap(retired_);
    }
    std::vector<std::shared_ptr<PlayerSession>> kept;
    for (auto& session : retired) {
        // The same rule applies here. Sessions running the caller's own thread go back on the list
        // for a later call from another thread.
        if (session->runsOnCurrentThread())
            kept.push_back(std::move(session));
        else
            session->join();
    }
    if (!kept.empty()) {
        std::lock_guard lock(mutex_);
        for (auto& session : kept)
            retired_.push_back(std::move(session));
    }
}

std::shared_ptr<PlayerSession> ViewPlayer::currentSession() const {
    std::lock_guard lock(mutex_);
    return session_;
}

void ViewPlayer::pause() {
    if (auto session = currentSession())
        session->renderer().pause();
}

bool ViewPlayer::resume() {
    auto session = currentSession();
    return session && session->renderer().resume();
}

bool ViewPlayer::seek(std::uint32_t position_ms, SeekMode mode) {
    auto session = currentSession();
    if (!session)
        return false;
    const std::uint32_t duration_ms = session->file().durationMs();
    // Clamped to the length when that is known; a duration of 0 leaves the position as asked. For
    // example, 90000 ms in a 60000 ms file seeks to 60000 ms, which is 60,000,000 µs. The widening
    // to 64 bits keeps the ×1000 from overflowing.
    const std::int64_t target_ms = duration_ms > 0 ? std::min(position_ms, duration_ms) : position_ms;
    return session->renderer().seek(target_ms * 1000, mode);
}

bool ViewPlayer::stepFrame(StepDirection direction) {
    auto session = currentSession();
    return session && session->renderer().step(direction);
}

void ViewPlayer::setSound(SoundChoice sound) {
    if (auto session = currentSession())
        session->setSound(sound);
}

bool ViewPlayer::playsSound() const {
    auto session = currentSession();
    return session && session->playsSound();
}

ViewStatus ViewPlayer::status() const {
    auto session = currentSession();
    return session ? session->renderer().status() : ViewStatus{};
}

PlaybackFailure ViewPlayer::failure() const {
    auto session = currentSession();
    return session ? session->renderer().failure() : PlaybackFailure{};
}

PlaybackStatistics ViewPlayer::statistics() const {
    auto session = currentSession();
    if (!session)
        return {};
    PlaybackStatistics statistics = session->renderer().statistics();
    // The renderer does not count sound, so this figure comes from the session.
    statistics.sound_written_us = session->soundWrittenUs();
    return statistics;
}

bool ViewPlayer::describe(const ViewSource& source, ViewInfo& info) const {
    info = {};
    info.source = source;
    if (auto session = currentSession()) {
        const ViewSource& started = session->source();
        // The same source reuses the open file. Any other source is opened afresh, with no error
        // text asked for, only to read its length and detail.
        if (started == source) {
            info.duration_ms = session->file().durationMs();
            info.detail = session->file().detail();
            return true;
        }
    }
    const auto file = MediaFile::open(source, nullptr);
    if (!file)
        return false;
    info.duration_ms = file->durationMs();
    info.detail = file->detail();
    return true;
}

std::shared_ptr<const ViewEvents> ViewPlayer::events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

void ViewPlayer::notify(std::function<void()> ViewEvents::*which) {
    // `which` picks one member of ViewEvents; a member with no function set is skipped.
    if (const auto events = this->events(); events && (*events).*which)
        ((*events).*which)();
}

void ViewPlayer::notifyFrame(std::uint32_t time_ms) {
    if (const auto events = this->events(); events && events->frame_shown)
        events->frame_shown(time_ms);
}

} // namespace trevano
