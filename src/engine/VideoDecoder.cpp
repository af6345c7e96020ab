/*
 * Decodes a view's video packets into frames on the thread that calls run(), and open() must
 * succeed before that. run() pops packets until the queue ends and feeds them to the FFmpeg
 * decoder. It passes each frame to the frame queue, converted to the sink's size and brightness
 * when a sink is set. Every item carries a generation: a Restart item flushes the decoder, adopts
 * the new generation and drops frames that end before the restart target, and packets of another
 * generation are ignored. At the end of stream the decoder is drained, its last frames and an end
 * marker are delivered, and it is flushed again.
 */
#include "engine/VideoDecoder.h"

#include "engine/FrameSink.h"
#include "engine/MediaFile.h"

#include <algorithm>

namespace trevano {

namespace {
// Converted pictures alive besides the queued ones: the one being shown, the view's
// copy and the one the window system is painting.
constexpr std::size_t kPicturesOutsideTheQueue = 3;
} // namespace

VideoDecoder::VideoDecoder(MediaFile& file, PacketQueue& packets, VideoFrameQueue& frames,
                           const std::atomic<FrameSink*>& sink, const std::atomic<int>& brightness,
                           const std::atomic<std::uint64_t>& latest_generation, int threads)
    : file_(file)
    , packets_(packets)
    , frames_(frames)
    , sink_(sink)
    , brightness_(brightness)
    , latest_generation_(latest_generation)
    , threads_(threads)
    , converter_(frames.capacity() + kPicturesOutsideTheQueue)
{
}

bool VideoDecoder::open(QString* error)
{
    const AVCodecParameters* parameters = file_.videoStream()->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    codec_.reset(codec ? avcodec_alloc_context3(codec) : nullptr);
    if (!codec_ || avcodec_parameters_to_context(codec_.get(), parameters) < 0) {
        if (error)
            *error = QStringLiteral("no decoder for the video track");
        return false;
    }
    codec_->thread_count = threads_;
    codec_->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    codec_->pkt_timebase = file_.videoStream()->time_base;
    if (avcodec_open2(codec_.get(), codec, nullptr) < 0) {
        if (error)
            *error = QStringLiteral("cannot open the video decoder");
        return false;
    }
    return true;
}

bool VideoDecoder::deliver(VideoFrameItem item)
{
    if (superseded(item.generation))
        return true; // the renderer would only throw it away
    if (item.kind == VideoFrameItem::Kind::Frame && item.frame) {
        if (FrameSink* sink = sink_.load()) {
            item.picture_brightness = brightness_.load();
            item.picture = converter_.convert(*item.frame, sink->frameSize(), item.picture_brightness);
        }
    }
    // A false here makes receiveFrames(), and with it run(), stop.
    return frames_.push(std::move(item));
}

bool VideoDecoder::receiveFrames()
{
    const AVRational time_base = file_.videoStream()->time_base;
    while (true) {
        FramePtr frame(av_frame_alloc());
        // A negative result, whether more input is needed or the decoder is drained, ends the loop
        // with success; only a refused delivery returns false.
        if (avcodec_receive_frame(codec_.get(), frame.get()) < 0)
            return true;
        std::int64_t time_us = file_.recordingTimeUs(frame->best_effort_timestamp, time_base);
        // A frame without a time is placed right after the end of the latest frame so far.
        if (time_us == AV_NOPTS_VALUE)
            time_us = last_end_us_;
        // 3,000 ticks in a 1/90,000 time base give 33,333 µs; without a packet duration, the
        // file's frame interval is used.
        std::int64_t duration_us = frame->pkt_duration > 0
                                       ? av_rescale_q(frame->pkt_duration, time_base, AVRational{1, 1'000'000})
                                       : file_.frameIntervalUs();
        if (duration_us <= 0)
            duration_us = file_.frameIntervalUs();
        last_end_us_ = std::max(last_end_us_, time_us + duration_us);
        VideoFrameItem item{VideoFrameItem::Kind::Frame, generation_, std::move(frame), time_us, duration_us};
        if (skipping_) {
            // After a restart, frames that end at or before the target are dropped, the latest one
            // kept. With a target of 5,000,000 µs, a frame at 4,960,000 µs lasting 40,000 µs ends
            // exactly there and is skipped; the next one is delivered and ends the skipping.
            if (time_us + duration_us <= skip_until_us_) {
                last_skipped_ = std::move(item);
                continue;
            }
            skipping_ = false;
        }
        delivered_in_generation_ = true;
        last_skipped_ = {};
        if (!deliver(std::move(item)))
            return false;
    }
}

void VideoDecoder::run()
{
    while (auto item = packets_.pop()) {
        switch (item->kind) {
        case PacketItem::Kind::Restart:
            avcodec_flush_buffers(codec_.get());
            generation_ = item->generation;
            skip_until_us_ = item->restart.target_us;
            skipping_ = true;
            delivered_in_generation_ = false;
            last_end_us_ = 0;
            last_skipped_ = {};
            break;
        case PacketItem::Kind::EndOfStream: {
            if (item->generation != generation_ || superseded(item->generation))
                break;
            avcodec_send_packet(codec_.get(), nullptr);
            if (!receiveFrames())
                return;
            // When every frame of the generation ended before the target, as after a seek past the
            // last frame, the last skipped frame is shown so the view still gets a picture.
            if (!delivered_in_generation_ && last_skipped_.frame) {
                delivered_in_generation_ = true;
                if (!deliver(std::move(last_skipped_)))
                    return;
            }
            VideoFrameItem end{VideoFrameItem::Kind::EndOfStream, generation_, nullptr, last_end_us_, 0};
            end.failure = std::move(item->failure);
            if (!deliver(std::move(end)))
                return;
            // Draining leaves the decoder closed for input; the next restart reopens it.
            avcodec_flush_buffers(codec_.get());
            break;
        }
        case PacketItem::Kind::Packet:
            // After a seek the queue may still hold a queue-full of older packets that
            // the demuxer pushed before it heard of the seek.
            if (item->generation != generation_ || superseded(item->generation))
                break;
            // A damaged packet is skipped; the decoder recovers at the next keyframe.
            avcodec_send_packet(codec_.get(), item->packet.get());
            if (!receiveFrames())
                return;
            break;
        }
    }
}

} // namespace trevano
