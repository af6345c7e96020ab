#pragma once

#include "core/common/FfmpegHandles.h"
#include "engine/BoundedQueue.h"
#include "engine/PlayerRecords.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

namespace trevano {

class MediaFile;

// Where the pipeline is asked to restart from. Every request carries a new
// generation; items of older generations are dropped by the later stages.
struct PipelineSeek {
    std::uint64_t generation = 0;
    std::int64_t target_us = 0;
    SeekMode mode = SeekMode::ExactFrame;
};

// A packet travelling from the demuxer to a decoder, or a marker: a restart
// marker opens a generation, an end marker closes the stream (with the reason
// when the file could not be read to its end).
struct PacketItem {
    enum class Kind { Packet, Restart, EndOfStream };
    Kind kind = Kind::Packet;
    std::uint64_t generation = 0;
    PacketPtr packet;
    PipelineSeek restart;
    PlaybackFailure failure;
};

using PacketQueue = BoundedQueue<PacketItem>;

// The demuxer stage: reads the file's packets in order and hands the chosen video
// track's (and, when wanted, the audio track's) to their decoders. It reads nothing
// until the first restart request, and after the end waits for the next one. The
// audio track's queue may be given or taken away while it runs (the sound moves to
// another view); a queue given takes packets from the next restart on.
// It tells a normal end of the file from one where the data stops early: the file
// shrank since it was opened (cut short while playing: a card pulled out, a copy
// overwritten), it is shorter than its index says, or reading failed outright.
class Demuxer {
public:
    Demuxer(MediaFile& file, PacketQueue& video_packets, std::shared_ptr<PacketQueue> audio_packets);

    // Null stops handing out the audio track. A queue taken away may be closed at once:
    // the demuxer then drops what it was handing to it and reads on.
    void setAudioPackets(std::shared_ptr<PacketQueue> audio_packets);
    void restart(const PipelineSeek& seek);
    void stop();
    void run();

private:
    bool deliver(PacketItem item, PacketQueue& queue);
    // Hands an item to the audio queue; false only when the demuxer is to stop.
    bool deliverAudio(PacketItem item, const std::shared_ptr<PacketQueue>& queue);
    void seekFile(const PipelineSeek& seek);
    void noteVideoPacket(const AVPacket& packet);
    // Why reading stopped with read_result, or no failure at a normal end of the file.
    PlaybackFailure failureAtEnd(int read_result) const;

    MediaFile& file_;
    PacketQueue& video_packets_;
    // Owned by the demuxer's thread: where the video packets read since the last
    // restart end, in recording time (-1: none read yet).
    std::int64_t reached_us_ = -1;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<PipelineSeek> pending_;
    bool stop_requested_ = false;
    std::shared_ptr<PacketQueue> audio_packets_; // under mutex_
};

} // namespace trevano
