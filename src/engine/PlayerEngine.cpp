#include "engine/PlayerEngine.h"

#include "engine/AudioOutput.h"
#include "engine/FrameConverter.h"
#include "engine/MediaFile.h"
#include "engine/PlaybackClock.h"
#include "engine/PlayerSession.h"

#include <algorithm>
#include <utility>

namespace trevano {

namespace {
constexpr int kMinimumSpeedPercent = 10;
constexpr int kMaximumSpeedPercent = 200;
} // namespace

PlayerEngine::PlayerEngine(PlaybackClock& clock)
    : clock_(clock)
{
}

PlayerEngine::~PlayerEngine()
{
    close();
}

PlayerHandle PlayerEngine::open(const OpenParameters& parameters)
{
    std::lock_guard lock(mutex_);
    callbacks_ = parameters;
    handle_ = reinterpret_cast<PlayerHandle>(this);
    return handle_;
}

void PlayerEngine::close()
{
    stopSession();
    {
        std::lock_guard lock(mutex_);
        handle_ = 0;
        callbacks_ = {};
        frame_callback_ = {};
    }
    joinRetiredSessions();
}

PlayerHandle PlayerEngine::handle() const
{
    std::lock_guard lock(mutex_);
    return handle_;
}

void PlayerEngine::setVideoParameters(const VideoParameters& parameters)
{
    if (parameters.valid_mask & VideoParameters::kViewValid)
        sink_ = parameters.view;
}

void PlayerEngine::setAudioParameters(const AudioParameters& parameters)
{
    if (parameters.valid_mask & AudioParameters::kVolumeValid)
        volume_ = parameters.volume;
}

void PlayerEngine::setBrightness(int level)
{
    brightness_ = std::clamp(level, FrameConverter::kMinimumBrightness, FrameConverter::kMaximumBrightness);
    if (auto session = currentSession())
        session->renderer().wake(); // a paused picture is redrawn at the new brightness
}

void PlayerEngine::setFrameCallback(FrameCallback callback)
{
    std::lock_guard lock(mutex_);
    frame_callback_ = std::move(callback);
}

bool PlayerEngine::start(const StartParameters& parameters, QString* error)
{
    if (handle() == 0)
        return false;
    stopSession();
    joinRetiredSessions();

    RendererHooks hooks;
    hooks.content_ready = [this] { notify(&OpenParameters::open_callback); };
    hooks.status_tick = [this] { notify(&OpenParameters::status_callback); };
    hooks.reached_end = [this] { notify(&OpenParameters::stop_callback); };
    hooks.failed = [this] { notify(&OpenParameters::failure_callback); };
    hooks.frame_shown = [this](std::uint32_t time_ms) { notifyFrame(time_ms); };
    std::shared_ptr<PlayerSession> session =
        PlayerSession::create(parameters, clock_, PlayerSettings{sink_, brightness_, volume_}, std::move(hooks), error);
    if (!session)
        return false;
    {
        std::lock_guard lock(text_mutex_);
        text_reader_.reset(parameters.path);
    }
    std::shared_ptr<PlayerSession> displaced;
    {
        std::lock_guard lock(mutex_);
        displaced = std::exchange(session_, session);
    }
    session->launch();
    if (displaced) {
        // Another start ran at the same time; the later one wins.
        displaced->requestStop();
        std::lock_guard lock(mutex_);
        retired_.push_back(std::move(displaced));
    }
    return true;
}

void PlayerEngine::stop()
{
    stopSession();
    joinRetiredSessions();
}

void PlayerEngine::stopSession()
{
    std::shared_ptr<PlayerSession> session;
    {
        std::lock_guard lock(mutex_);
        session = std::move(session_);
    }
    if (!session)
        return;
    session->requestStop();
    if (session->runsOnCurrentThread()) {
        // Stopped from inside one of its callbacks: its thread ends when the callback
        // returns and is joined later from another thread.
        std::lock_guard lock(mutex_);
        retired_.push_back(std::move(session));
        return;
    }
    session->join();
}

void PlayerEngine::joinRetiredSessions()
{
    std::vector<std::shared_ptr<PlayerSession>> retired;
    {
        std::lock_guard lock(mutex_);
        retired.swap(retired_);
    }
    std::vector<std::shared_ptr<PlayerSession>> kept;
    for (auto& session : retired) {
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

std::shared_ptr<PlayerSession> PlayerEngine::currentSession() const
{
    std::lock_guard lock(mutex_);
    return session_;
}

void PlayerEngine::pause()
{
    if (auto session = currentSession())
        session->renderer().pause();
}

bool PlayerEngine::resume()
{
    auto session = currentSession();
    return session && session->renderer().resume();
}

bool PlayerEngine::seek(std::uint32_t position_ms, SeekMode mode)
{
    auto session = currentSession();
    if (!session)
        return false;
    const std::uint32_t duration_ms = session->file().durationMs();
    const std::int64_t target_ms = duration_ms > 0 ? std::min(position_ms, duration_ms) : position_ms;
    return session->renderer().seek(target_ms * 1000, mode);
}

bool PlayerEngine::setSpeed(int percent)
{
    if (handle() == 0 || percent < kMinimumSpeedPercent || percent > kMaximumSpeedPercent)
        return false;
    clock_.setSpeed(percent);
    return true;
}

bool PlayerEngine::stepFrame(StepDirection direction)
{
    auto session = currentSession();
    return session && session->renderer().step(direction);
}

PlayerStatus PlayerEngine::status() const
{
    auto session = currentSession();
    return session ? session->renderer().status() : PlayerStatus{};
}

PlaybackFailure PlayerEngine::failure() const
{
    auto session = currentSession();
    return session ? session->renderer().failure() : PlaybackFailure{};
}

PlaybackStatistics PlayerEngine::statistics() const
{
    auto session = currentSession();
    if (!session)
        return {};
    PlaybackStatistics statistics = session->renderer().statistics();
    if (const AudioOutput* audio = session->audio())
        statistics.sound_written_us = audio->writtenUs();
    return statistics;
}

bool PlayerEngine::contentInfo(const StartParameters& parameters, ContentInfo& info, ContentDetail& detail) const
{
    info = {};
    detail = {};
    if (auto session = currentSession()) {
        const StartParameters& started = session->parameters();
        if (started.path == parameters.path && started.video_track == parameters.video_track) {
            info.duration_ms = session->file().durationMs();
            detail = session->file().detail();
            return true;
        }
    }
    const auto file = MediaFile::open(parameters.path, parameters.video_track, nullptr);
    if (!file)
        return false;
    info.duration_ms = file->durationMs();
    detail = file->detail();
    return true;
}

int PlayerEngine::readTextSample(std::span<std::uint8_t> buffer, std::uint32_t& length, std::uint32_t& time_ms)
{
    std::lock_guard lock(text_mutex_);
    return text_reader_.read(buffer, length, time_ms);
}

void PlayerEngine::notify(PlayerCallback OpenParameters::*which)
{
    PlayerCallback callback;
    void* user_data = nullptr;
    {
        std::lock_guard lock(mutex_);
        if (handle_ == 0)
            return;
        callback = callbacks_.*which;
        user_data = callbacks_.user_data;
    }
    if (callback)
        callback(user_data);
}

void PlayerEngine::notifyFrame(std::uint32_t time_ms)
{
    FrameCallback callback;
    {
        std::lock_guard lock(mutex_);
        if (handle_ == 0)
            return;
        callback = frame_callback_;
    }
    if (callback)
        callback(ShownFrameRecord{time_ms});
}

} // namespace trevano
