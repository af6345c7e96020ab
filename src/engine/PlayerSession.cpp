#include "engine/PlayerSession.h"

#include "engine/AudioOutput.h"
#include "engine/DecoderThreadCount.h"
#include "engine/FrameQueueDepth.h"
#include "engine/MediaFile.h"

#include <pthread.h>

#include <algorithm>

namespace trevano {

namespace {
// About two seconds of packets at the recorder's rates, and up to half a second of
// pictures (FrameQueueDepth). Producers refill a queue once it has drained to the
// second number, so the stages work in bursts rather than waking each other for every
// item: a processor kept busy through a burst decodes and converts at about half the
// cost of one woken for every picture. Late pictures are still dropped, not queued up:
// the queue only lets the decoder run ahead of the clock.
constexpr std::size_t kVideoPacketCapacity = 60;
constexpr std::size_t kVideoPacketRefill = 40;
constexpr std::size_t kAudioPacketCapacity = 120;
constexpr std::size_t kAudioPacketRefill = 80;

template <typename Function> std::thread namedThread(const char* name, Function function) {
    return std::thread([name, function]() mutable {
        pthread_setname_np(pthread_self(), name);
        function();
    });
}
} // namespace

std::unique_ptr<PlayerSession> PlayerSession::create(const ViewSource& source, SoundChoice sound,
                                                     PlaybackClock& clock, const PlayerSettings& settings,
                                                     RendererHooks hooks, QString* error) {
    std::unique_ptr<PlayerSession> session(new PlayerSession(clock, settings.volume));
    session->source_ = source;
    session->file_ = MediaFile::open(source, error);
    if (!session->file_)
        return nullptr;
    MediaFile& file = *session->file_;

    session->video_packets_ =
        std::make_unique<PacketQueue>(kVideoPacketCapacity, nullptr, kVideoPacketRefill);
    // The renderer does not exist yet when the queue is made; the wake goes through the session.
    PlayerSession* raw = session.get();
    const AVCodecParameters* picture = file.videoStream()->codecpar;
    const FrameQueueDepth depth = FrameQueueDepth::forPictures(
        FrameQueueDepth::decodedPictureBytes(picture->width, picture->height, picture->format),
        settings.views_playing);
    session->frames_ = std::make_unique<VideoFrameQueue>(
        depth.capacity,
        [raw] {
            if (raw->renderer_)
                raw->renderer_->wake();
        },
        depth.refill_at);
    session->decoder_ =
        std::make_unique<VideoDecoder>(file, *session->video_packets_, *session->frames_, settings.sink,
                                       settings.brightness, session->latest_generation_,
                                       DecoderThreadCount::forViews(settings.views_playing, QThread::idealThreadCount()));
    if (!session->decoder_->open(error))
        return nullptr;

    if (sound == SoundChoice::WithSound)
        session->sound_ = session->makeSoundStage();
    session->demuxer_ = std::make_unique<Demuxer>(file, *session->video_packets_,
                                                  session->sound_ ? session->sound_->packets : nullptr);

    hooks.restart_pipeline = [raw](const PipelineSeek& where) { return raw->restartPipeline(where); };
    session->renderer_ =
        std::make_unique<VideoRenderer>(clock, *session->frames_, file.frameIntervalUs(), settings.sink,
                                        settings.brightness, std::move(hooks));
    return session;
}

PlayerSession::~PlayerSession() {
    requestStop();
    join();
    // The player keeps a session that was stopped from one of its own threads until
    // another thread can join it; this only guards against a misuse of that rule.
    detachCurrentThread();
}

std::shared_ptr<PlayerSession::SoundStage> PlayerSession::makeSoundStage() {
    if (file_->audioIndex() < 0 || !AudioOutput::outputAvailable())
        return nullptr;
    auto stage = std::make_shared<SoundStage>();
    stage->packets = std::make_shared<PacketQueue>(kAudioPacketCapacity, nullptr, kAudioPacketRefill);
    stage->output =
        std::make_unique<AudioOutput>(*file_, *stage->packets, clock_, volume_, latest_generation_);
    if (!stage->output->open())
        return nullptr;
    return stage;
}

std::shared_ptr<PlayerSession::SoundStage> PlayerSession::soundStage() const {
    std::lock_guard lock(sound_mutex_);
    return sound_;
}

void PlayerSession::startSoundStage(SoundStage& stage) {
    AudioOutput* output = stage.output.get();
    stage.thread.reset(QThread::create([output] { output->run(); }));
    stage.thread->setObjectName(QStringLiteral("trevano-audio"));
    stage.thread->start();
}

void PlayerSession::stopSoundStage(SoundStage& stage) {
    stage.output->stop();
    stage.packets->close();
}

void PlayerSession::joinSoundStage(SoundStage& stage) {
    if (stage.thread && stage.thread.get() != QThread::currentThread()) {
        stage.thread->wait();
        stage.output->waitFinished();
    }
}

void PlayerSession::launch() {
    threads_.push_back(namedThread("trevano-demux", [this] { demuxer_->run(); }));
    threads_.push_back(namedThread("trevano-video", [this] { decoder_->run(); }));
    {
        std::lock_guard lock(sound_mutex_);
        launched_ = true;
        if (sound_)
            startSoundStage(*sound_);
    }
    threads_.push_back(namedThread("trevano-render", [this] { renderer_->run(); }));
}

void PlayerSession::setSound(SoundChoice sound) {
    if (sound == SoundChoice::WithSound) {
        {
            std::lock_guard lock(sound_mutex_);
            if (sound_ || stop_requested_)
                return;
        }
        // Made outside the lock: opening the decoder and asking for devices takes a while.
        std::shared_ptr<SoundStage> stage = makeSoundStage();
        if (!stage)
            return;
        bool launched = false;
        {
            std::lock_guard lock(sound_mutex_);
            if (sound_ || stop_requested_)
                return;
            sound_ = stage;
            // Given before the restart below, so the restart's marker opens the stage's packets.
            demuxer_->setAudioPackets(stage->packets);
            launched = launched_;
            if (launched)
                startSoundStage(*stage);
        }
        if (launched)
            renderer_->restartAtClock();
        return;
    }
    std::shared_ptr<SoundStage> stage;
    {
        std::lock_guard lock(sound_mutex_);
        stage = std::exchange(sound_, nullptr);
        if (!stage)
            return;
        // Taken from the demuxer before its queue closes, so the demuxer reads on.
        demuxer_->setAudioPackets(nullptr);
    }
    stopSoundStage(*stage);
    joinSoundStage(*stage);
}

bool PlayerSession::playsSound() const {
    std::lock_guard lock(sound_mutex_);
    return sound_ != nullptr;
}

std::int64_t PlayerSession::soundWrittenUs() const {
    const std::shared_ptr<SoundStage> stage = soundStage();
    return stage ? stage->output->writtenUs() : 0;
}

std::uint64_t PlayerSession::restartPipeline(const PipelineSeek& where) {
    const std::uint64_t generation = latest_generation_.load() + 1;
    // The stages hear of the new generation before the queues are emptied: a demuxer
    // woken by the room made in its queue then turns to the restart instead of
    // refilling the queue with packets from before it, and the decoder drops whatever
    // older work still reaches it. The sweep keeps the restart markers, which carry
    // the new generation.
    latest_generation_ = generation;
    demuxer_->restart(PipelineSeek{generation, std::max<std::int64_t>(0, where.target_us), where.mode});
    video_packets_->removeIf([&](const PacketItem& item) { return item.generation < generation; });
    const std::shared_ptr<SoundStage> sound = soundStage();
    if (sound)
        sound->packets->removeIf([&](const PacketItem& item) { return item.generation < generation; });
    frames_->removeIf([&](const VideoFrameItem& item) { return item.generation < generation; });
    if (sound)
        sound->output->interrupt(); // stop sound from before the seek without waiting out a sleep
    return generation;
}

void PlayerSession::requestStop() {
    std::shared_ptr<SoundStage> sound;
    {
        std::lock_guard lock(sound_mutex_);
        stop_requested_ = true;
        sound = sound_;
    }
    if (renderer_)
        renderer_->stop();
    if (demuxer_)
        demuxer_->stop();
    if (sound)
        stopSoundStage(*sound);
    if (video_packets_)
        video_packets_->close();
    if (frames_)
        frames_->close();
}

void PlayerSession::join() {
    const auto self = std::this_thread::get_id();
    for (std::thread& thread : threads_) {
        if (thread.joinable() && thread.get_id() != self)
            thread.join();
    }
    if (const std::shared_ptr<SoundStage> sound = soundStage())
        joinSoundStage(*sound);
}

void PlayerSession::detachCurrentThread() {
    const auto self = std::this_thread::get_id();
    for (std::thread& thread : threads_) {
        if (thread.joinable() && thread.get_id() == self)
            thread.detach();
    }
}

bool PlayerSession::runsOnCurrentThread() const {
    const auto self = std::this_thread::get_id();
    return std::any_of(threads_.begin(), threads_.end(),
                       [&](const std::thread& thread) { return thread.get_id() == self; });
}

} // namespace trevano
