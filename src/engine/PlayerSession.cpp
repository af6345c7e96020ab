#include "engine/PlayerSession.h"

#include "engine/AudioOutput.h"
#include "engine/MediaFile.h"

#include <pthread.h>

#include <algorithm>

namespace trevano {

namespace {
// About two seconds of packets at the recorder's rates, and about half a second of
// pictures. Producers refill a queue once it has drained to the second number, so
// the stages work in bursts rather than waking each other for every item: a
// processor kept busy through a burst decodes and converts at about half the cost
// of one woken for every picture. Late pictures are still dropped, not queued up:
// the queue only lets the decoder run ahead of the clock.
constexpr std::size_t kVideoPacketCapacity = 60;
constexpr std::size_t kVideoPacketRefill = 40;
constexpr std::size_t kAudioPacketCapacity = 120;
constexpr std::size_t kAudioPacketRefill = 80;
constexpr std::size_t kFrameCapacity = 16;
constexpr std::size_t kFrameRefill = 4;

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
    std::unique_ptr<PlayerSession> session(new PlayerSession);
    session->source_ = source;
    session->file_ = MediaFile::open(source, error);
    if (!session->file_)
        return nullptr;
    MediaFile& file = *session->file_;

    session->video_packets_ =
        std::make_unique<PacketQueue>(kVideoPacketCapacity, nullptr, kVideoPacketRefill);
    // The renderer does not exist yet when the queue is made; the wake goes through the session.
    PlayerSession* raw = session.get();
    session->frames_ = std::make_unique<VideoFrameQueue>(
        kFrameCapacity,
        [raw] {
            if (raw->renderer_)
                raw->renderer_->wake();
        },
        kFrameRefill);
    session->decoder_ =
        std::make_unique<VideoDecoder>(file, *session->video_packets_, *session->frames_, settings.sink,
                                       settings.brightness, session->latest_generation_);
    if (!session->decoder_->open(error))
        return nullptr;

    if (sound == SoundChoice::WithSound && file.audioIndex() >= 0 && AudioOutput::outputAvailable()) {
        session->audio_packets_ =
            std::make_unique<PacketQueue>(kAudioPacketCapacity, nullptr, kAudioPacketRefill);
        session->audio_ = std::make_unique<AudioOutput>(file, *session->audio_packets_, clock,
                                                        settings.volume, session->latest_generation_);
        if (!session->audio_->open()) {
            session->audio_.reset();
            session->audio_packets_.reset();
        }
    }
    session->demuxer_ =
        std::make_unique<Demuxer>(file, *session->video_packets_, session->audio_packets_.get());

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

void PlayerSession::launch() {
    threads_.push_back(namedThread("trevano-demux", [this] { demuxer_->run(); }));
    threads_.push_back(namedThread("trevano-video", [this] { decoder_->run(); }));
    if (audio_) {
        audio_thread_.reset(QThread::create([this] { audio_->run(); }));
        audio_thread_->setObjectName(QStringLiteral("trevano-audio"));
        audio_thread_->start();
    }
    threads_.push_back(namedThread("trevano-render", [this] { renderer_->run(); }));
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
    if (audio_packets_)
        audio_packets_->removeIf([&](const PacketItem& item) { return item.generation < generation; });
    frames_->removeIf([&](const VideoFrameItem& item) { return item.generation < generation; });
    if (audio_)
        audio_->interrupt(); // stop sound from before the seek without waiting out a sleep
    return generation;
}

void PlayerSession::requestStop() {
    if (renderer_)
        renderer_->stop();
    if (audio_)
        audio_->stop();
    if (demuxer_)
        demuxer_->stop();
    if (video_packets_)
        video_packets_->close();
    if (audio_packets_)
        audio_packets_->close();
    if (frames_)
        frames_->close();
}

void PlayerSession::join() {
    const auto self = std::this_thread::get_id();
    for (std::thread& thread : threads_) {
        if (thread.joinable() && thread.get_id() != self)
            thread.join();
    }
    if (audio_thread_ && audio_thread_.get() != QThread::currentThread()) {
        audio_thread_->wait();
        audio_->waitFinished();
    }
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
