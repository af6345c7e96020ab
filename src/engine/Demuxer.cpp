#include "engine/Demuxer.h"

#include "engine/MediaFile.h"

namespace trevano {

Demuxer::Demuxer(MediaFile& file, PacketQueue& video_packets, PacketQueue* audio_packets)
    : file_(file)
    , video_packets_(video_packets)
    , audio_packets_(audio_packets)
{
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

void Demuxer::seekFile(const PipelineSeek& seek)
{
    AVStream* video = file_.videoStream();
    const std::int64_t timestamp = file_.streamTimestamp(seek.target_us, video->time_base);
    // Lands on the last keyframe at or before the target; the decoder skips forward from there.
    if (avformat_seek_file(file_.format(), file_.videoIndex(), INT64_MIN, timestamp, timestamp, 0) < 0)
        avformat_seek_file(file_.format(), file_.videoIndex(), INT64_MIN, INT64_MIN, INT64_MIN, 0);
}

void Demuxer::run()
{
    bool at_end = true; // nothing is read before the first restart
    std::uint64_t generation = 0;
    PacketPtr packet(av_packet_alloc());
    while (true) {
        std::optional<PipelineSeek> restart;
        {
            std::unique_lock lock(mutex_);
            if (at_end)
                wake_.wait(lock, [&] { return stop_requested_ || pending_.has_value(); });
            if (stop_requested_)
                return;
            restart.swap(pending_);
        }
        if (restart) {
            seekFile(*restart);
            generation = restart->generation;
            at_end = false;
            PacketItem marker{PacketItem::Kind::Restart, generation, nullptr, *restart};
            if (!deliver(std::move(marker), video_packets_))
                return;
            if (audio_packets_ &&
                !deliver(PacketItem{PacketItem::Kind::Restart, generation, nullptr, *restart}, *audio_packets_))
                return;
            continue;
        }

        const int result = av_read_frame(file_.format(), packet.get());
        if (result == AVERROR(EAGAIN))
            continue;
        if (result < 0) {
            // End of file, or a truncated or damaged file: what was read is played out.
            at_end = true;
            if (!deliver(PacketItem{PacketItem::Kind::EndOfStream, generation, nullptr, {}}, video_packets_))
                return;
            if (audio_packets_ &&
                !deliver(PacketItem{PacketItem::Kind::EndOfStream, generation, nullptr, {}}, *audio_packets_))
                return;
            continue;
        }
        PacketQueue* target = nullptr;
        if (packet->stream_index == file_.videoIndex())
            target = &video_packets_;
        else if (audio_packets_ && packet->stream_index == file_.audioIndex())
            target = audio_packets_;
        if (!target) {
            av_packet_unref(packet.get());
            continue;
        }
        PacketPtr owned(av_packet_alloc());
        av_packet_move_ref(owned.get(), packet.get());
        if (!deliver(PacketItem{PacketItem::Kind::Packet, generation, std::move(owned), {}}, *target))
            return;
    }
}

} // namespace trevano
