/*
 * Reads a recording's data track one sample at a time through a MediaFile of its own. reset()
 * names the file and drops any open one. The first read() after a reset opens the file and marks
 * every other stream discarded. Each later read() returns the next data-track packet's bytes and
 * time; once the file runs out, or has no data track, read() keeps returning -1 until the next
 * reset().
 */
#include "engine/TextTrackReader.h"

#include "engine/MediaFile.h"

#include <algorithm>
#include <cstring>

namespace trevano {

TextTrackReader::TextTrackReader()
    : packet_(av_packet_alloc())
{
}

TextTrackReader::~TextTrackReader() = default;

void TextTrackReader::reset(const QString& path)
{
    path_ = path;
    open_attempted_ = false;
    file_.reset();
}

int TextTrackReader::read(std::span<std::uint8_t> buffer, std::uint32_t& length, std::uint32_t& time_ms)
{
    length = 0;
    time_ms = 0;
    // The open is tried once per reset, so a file that cannot be opened is not reopened on every
    // read.
    if (!open_attempted_) {
        open_attempted_ = true;
        file_ = MediaFile::open(path_, VideoTrackChoice::FirstVideoTrack, nullptr);
        if (file_ && file_->textIndex() >= 0) {
            // Only the data track is read; the demuxer skips the others' samples.
            AVFormatContext* format = file_->format();
            for (unsigned i = 0; i < format->nb_streams; ++i) {
                if (static_cast<int>(i) != file_->textIndex())
                    format->streams[i]->discard = AVDISCARD_ALL;
            }
        }
    }
    if (!file_ || file_->textIndex() < 0)
        return -1;
    const AVStream* stream = file_->format()->streams[file_->textIndex()];
    while (av_read_frame(file_->format(), packet_.get()) >= 0) {
        if (packet_->stream_index != file_->textIndex()) {
            av_packet_unref(packet_.get());
            continue;
        }
        const std::int64_t timestamp = packet_->pts != AV_NOPTS_VALUE ? packet_->pts : packet_->dts;
        const std::int64_t time_us = file_->recordingTimeUs(timestamp, stream->time_base);
        // Rounds to the nearest ms: 1,499 µs gives (1499 + 500) / 1000 = 1 ms and 1,500 µs gives 2
        // ms. A negative time counts as 0, and so does a sample without any time.
        time_ms = time_us == AV_NOPTS_VALUE ? 0
                                         : static_cast<std::uint32_t>(std::max<std::int64_t>(0, (time_us + 500) / 1000));
        const std::size_t copied = std::min(buffer.size(), static_cast<std::size_t>(std::max(0, packet_->size)));
        if (copied > 0)
            std::memcpy(buffer.data(), packet_->data, copied);
        length = static_cast<std::uint32_t>(copied);
        av_packet_unref(packet_.get());
        return 0;
    }
    file_.reset(); // read to the end: every further call reports no more samples
    return -1;
}

} // namespace trevano
