#include "engine/Demuxer.h"

#include "core/common/FfmpegError.h"
#include "engine/MediaFile.h"

#include <QFileInfo>

#include <algorithm>

namespace trevano {

namespace {
// How far short of its stated duration a file without an index may end normally.
constexpr std::uint32_t kEndToleranceMs = 1000;
} // namespace

Demuxer::Demuxer(MediaFile& file, PacketQueue& video_packets, std::shared_ptr<PacketQueue> audio_packets)
    : file_(file)
    , video_packets_(video_packets)
    , audio_packets_(std::move(audio_packets))
{
}

void Demuxer::setAudioPackets(std::shared_ptr<PacketQueue> audio_packets)
{
    std::lock_guard lock(mutex_);
    audio_packets_ = std::move(audio_packets);
}

void Demuxer::restart(const PipelineSeek& seek)
{
    {
        std::lock_guard lock(mutex_);
        pending_ = seek;
    }
    wake_.notify_all();
}

void Demuxer::stop()
{
    {
        std::lock_guard lock(mutex_);
        stop_requested_ = true;
    }
    wake_.notify_all();
}

bool Demuxer::deliver(PacketItem item, PacketQueue& queue)
{
    return queue.push(std::move(item));
}

bool Demuxer::deliverAudio(PacketItem item, const std::shared_ptr<PacketQueue>& queue)
{
    if (queue->push(std::move(item)))
        return true;
    // A closed queue means a stop, unless the queue was taken away (its sound stage
    // ended while the pictures play on).
    std::lock_guard lock(mutex_);
    return !stop_requested_ && audio_packets_ != queue;
}

void Demuxer::seekFile(const PipelineSeek& seek)
{
    AVStream* video = file_.videoStream();
    const std::int64_t timestamp = file_.streamTimestamp(seek.target_us, video->time_base);
    // Lands on the last keyframe at or before the target; the decoder skips forward from there.
    if (avformat_seek_file(file_.format(), file_.videoIndex(), INT64_MIN, timestamp, timestamp, 0) < 0)
        avformat_seek_file(file_.format(), file_.videoIndex(), INT64_MIN, INT64_MIN, INT64_MIN, 0);
}

void Demuxer::noteVideoPacket(const AVPacket& packet)
{
    const AVRational time_base = file_.videoStream()->time_base;
    const std::int64_t start_us =
        file_.recordingTimeUs(packet.pts != AV_NOPTS_VALUE ? packet.pts : packet.dts, time_base);
    if (start_us == AV_NOPTS_VALUE)
        return;
    const std::int64_t duration_us = packet.duration > 0
                                         ? av_rescale_q(packet.duration, time_base, AVRational{1, 1'000'000})
                                         : file_.frameIntervalUs();
    reached_us_ = std::max(reached_us_, start_us + duration_us);
}

PlaybackFailure Demuxer::failureAtEnd(int read_result) const
{
    PlaybackFailure failure;
    failure.duration_ms = file_.durationMs();
    failure.reached_ms = reached_us_ >= 0 ? static_cast<std::uint32_t>(reached_us_ / 1000) : 0;

    AVIOContext* io = file_.format()->pb;
    // avio keeps the error of a failed read; the end of the file is no error there.
    const int io_error = io && io->error < 0 && io->error != AVERROR_EOF ? io->error : 0;
    const bool read_failed = io_error != 0 || (read_result != AVERROR_EOF && read_result != AVERROR_INVALIDDATA);
    if (read_failed) {
        failure.kind = PlaybackFailureKind::ReadError;
        failure.reason =
            ffmpegErrorText("the file could not be read to its end", io_error != 0 ? io_error : read_result);
    } else {
        // Asked of the file system now, not the size avio saw when it opened the file.
        const std::int64_t size_now = io ? avio_size(io) : -1;
        const std::int64_t indexed_end = file_.indexedDataEndBytes();
        const bool shrank = size_now >= 0 && file_.sizeAtOpenBytes() > 0 && size_now < file_.sizeAtOpenBytes();
        const bool shorter_than_index = size_now >= 0 && indexed_end > size_now;
        // A little short of the stated duration is normal for the last picture's rounding.
        const bool short_of_duration =
            reached_us_ >= 0 && failure.duration_ms > 0 && reached_us_ / 1000 + kEndToleranceMs < failure.duration_ms;
        // A file that shrank lost data only when its index lists data past the new end,
        // or, where the index may not tell (no index, or one that grows as the file is
        // read), when the pictures stop early. Losing only the index at the end of a file
        // (already read) costs nothing that plays.
        if (shorter_than_index || (shrank && short_of_duration)) {
            failure.kind = PlaybackFailureKind::CutShort;
            failure.reason = shrank
                                 ? QStringLiteral("the file was cut short while it played")
                                 : QStringLiteral("the file was cut short (it holds less data than its index lists)");
        } else if (indexed_end == 0 && short_of_duration) {
            failure.kind = PlaybackFailureKind::CutShort;
            failure.reason = QStringLiteral("the file was cut short (its data ends before its stated duration)");
        }
    }
    if (failure.failed()) {
        const std::vector<ViewPart>& parts = file_.parts();
        if (parts.empty() && !QFileInfo::exists(file_.path()))
            failure.reason += QStringLiteral("; the file is gone (removed, or its card taken out)");
        // A trip names the file that is gone: the others still play.
        for (std::size_t i = 0; i < parts.size(); ++i) {
            if (QFileInfo::exists(parts[i].path))
                continue;
            failure.reason += QStringLiteral("; part %1 of %2 (%3) is gone (removed, or its card taken out)")
                                  .arg(i + 1)
                                  .arg(parts.size())
                                  .arg(parts[i].path);
            break;
        }
    }
    return failure;
}

void Demuxer::run()
{
    bool at_end = true; // nothing is read before the first restart
    std::uint64_t generation = 0;
    PacketPtr packet(av_packet_alloc());
    // The audio queue that has had this generation's restart marker: a queue given
    // later takes nothing before the next restart, for its sound stage would not know
    // where the packets belong.
    std::shared_ptr<PacketQueue> audio_packets;
    while (true) {
        std::optional<PipelineSeek> restart;
        {
            std::unique_lock lock(mutex_);
            if (at_end)
                wake_.wait(lock, [&] { return stop_requested_ || pending_.has_value(); });
            if (stop_requested_)
                return;
            restart.swap(pending_);
            if (restart)
                audio_packets = audio_packets_;
            else if (audio_packets != audio_packets_)
                audio_packets.reset();
        }
        if (restart) {
            seekFile(*restart);
            generation = restart->generation;
            reached_us_ = -1;
            at_end = false;
            PacketItem marker{PacketItem::Kind::Restart, generation, nullptr, *restart};
            if (!deliver(std::move(marker), video_packets_))
                return;
            if (audio_packets &&
                !deliverAudio(PacketItem{PacketItem::Kind::Restart, generation, nullptr, *restart}, audio_packets))
                return;
            continue;
        }

        const int result = av_read_frame(file_.format(), packet.get());
        if (result == AVERROR(EAGAIN))
            continue;
        if (result < 0) {
            // End of file, or a truncated or damaged file: what was read is played out,
            // and the end marker says whether the file ended early.
            at_end = true;
            const PlaybackFailure failure = failureAtEnd(result);
            if (!deliver(PacketItem{PacketItem::Kind::EndOfStream, generation, nullptr, {}, failure}, video_packets_))
                return;
            if (audio_packets &&
                !deliverAudio(PacketItem{PacketItem::Kind::EndOfStream, generation, nullptr, {}, failure},
                              audio_packets))
                return;
            continue;
        }
        const bool video = packet->stream_index == file_.videoIndex();
        const bool audio = !video && audio_packets && packet->stream_index == file_.audioIndex();
        if (video)
            noteVideoPacket(*packet);
        if (!video && !audio) {
            av_packet_unref(packet.get());
            continue;
        }
        PacketPtr owned(av_packet_alloc());
        av_packet_move_ref(owned.get(), packet.get());
        PacketItem item{PacketItem::Kind::Packet, generation, std::move(owned), {}};
        if (video ? !deliver(std::move(item), video_packets_) : !deliverAudio(std::move(item), audio_packets))
            return;
    }
}

} // namespace trevano
