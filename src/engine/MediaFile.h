#pragma once

#include "core/common/FfmpegHandles.h"
#include "engine/PlayerRecords.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace trevano {

// One opened recording file with the tracks a player uses picked out: the chosen
// video track, the first audio track and the data track. Times the engine hands
// out are measured from the recording start.
class MediaFile {
public:
    // Nothing when the file is missing, unreadable, not a regular file, empty, has no
    // decodable video track, or lacks the chosen one; error then says why (without
    // the file's name, for a message that names it).
    static std::unique_ptr<MediaFile> open(const QString& path, VideoTrackChoice track, QString* error);
    // The view's file, or its parts one after another as one file (times run on across
    // the parts, and seeking reaches any of them). Every part is checked as open()
    // checks a file before any is read; error names the part that fails.
    static std::unique_ptr<MediaFile> open(const ViewSource& source, QString* error);

    const QString& path() const { return path_; }
    // The files a view of parts plays one after another; empty for one file.
    const std::vector<ViewPart>& parts() const { return parts_; }
    AVFormatContext* format() const { return format_.get(); }
    AVStream* videoStream() const { return format_->streams[video_index_]; }
    int videoIndex() const { return video_index_; }
    int audioIndex() const { return audio_index_; } // -1 without audio
    int textIndex() const { return text_index_; }   // -1 without a data track

    std::uint32_t durationMs() const { return duration_ms_; }
    std::int64_t frameIntervalUs() const { return frame_interval_us_; }
    ContentDetail detail() const { return detail_; }
    // The file's size when it was opened; -1 when unknown.
    std::int64_t sizeAtOpenBytes() const { return size_at_open_bytes_; }
    // Where the last piece of data the file's index lists ends; 0 without an index.
    std::int64_t indexedDataEndBytes() const { return indexed_data_end_bytes_; }

    // Recording time of a timestamp in the stream's time base; AV_NOPTS_VALUE stays so.
    std::int64_t recordingTimeUs(std::int64_t timestamp, AVRational time_base) const;
    // Timestamp in a stream's time base for a recording time.
    std::int64_t streamTimestamp(std::int64_t recording_time_us, AVRational time_base) const;

private:
    MediaFile() = default;
    struct ScriptInput;
    struct ScriptInputDeleter {
        void operator()(ScriptInput* input) const;
    };
    static std::unique_ptr<MediaFile> openParts(const std::vector<ViewPart>& parts, VideoTrackChoice track,
                                                QString* error);
    // Picks the tracks and reads the details of an opened format.
    static std::unique_ptr<MediaFile> describe(std::unique_ptr<MediaFile> file, VideoTrackChoice track,
                                               QString* error);

    QString path_;
    std::vector<ViewPart> parts_;
    // The list of a view's parts, read by the demuxer from memory; it outlives format_,
    // which reads through it (members are destroyed in reverse order).
    std::unique_ptr<ScriptInput, ScriptInputDeleter> script_;
    FormatContextPtr format_;
    int video_index_ = -1;
    int audio_index_ = -1;
    int text_index_ = -1;
    std::int64_t start_us_ = 0;
    std::uint32_t duration_ms_ = 0;
    std::int64_t size_at_open_bytes_ = -1;
    std::int64_t indexed_data_end_bytes_ = 0;
    std::int64_t frame_interval_us_ = 33'333;
    ContentDetail detail_;
};

} // namespace trevano
