#include "engine/MediaFile.h"

#include "core/common/FfmpegError.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

namespace trevano {

namespace {

constexpr AVRational kMicroseconds{1, 1'000'000};
// Frame rate assumed when a track states none; the recorder writes 30 fps.
constexpr std::int64_t kFallbackFrameIntervalUs = 33'333;

bool isUsableVideo(const AVStream* stream) {
    const AVCodecParameters* parameters = stream->codecpar;
    return parameters->codec_type == AVMEDIA_TYPE_VIDEO && parameters->width > 0 && parameters->height > 0 &&
           !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC) &&
           avcodec_find_decoder(parameters->codec_id) != nullptr;
}

QString systemError(int error_number) {
    // std::error_code words the error without strerror's shared buffer.
    return QString::fromStdString(std::error_code(error_number, std::generic_category()).message());
}

// An MP4 file opens with a file type box; one that does and still cannot be opened
// is a damaged recording (most often cut short before its index was written), not
// some other kind of file.
bool startsLikeMp4(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return file.read(8).mid(4) == "ftyp";
}

QString openFailure(const QString& path, int result) {
    if (result == AVERROR(ENOENT))
        return QStringLiteral("no such file");
    if (result == AVERROR(EACCES) || result == AVERROR(EPERM))
        return QStringLiteral("cannot be read: permission denied");
    if (result == AVERROR_INVALIDDATA || result == AVERROR_EOF) {
        return startsLikeMp4(path)
                   ? QStringLiteral("a damaged recording (cut short, or its index is missing)")
                   : QStringLiteral("not a video file");
    }
    return ffmpegErrorText("cannot be read", result);
}

// Why a path cannot be opened as a recording file, or empty when it can. Checked before
// the demuxer opens the file: opening a FIFO would wait for a writer, and a folder or an
// empty file would only be called "invalid data".
QString regularFileProblem(const QString& path) {
    if (path.isEmpty())
        return QStringLiteral("no file given");
    const QByteArray encoded_path = QFile::encodeName(path);
    struct stat info {};
    if (::stat(encoded_path.constData(), &info) != 0) {
        const int stat_error = errno;
        return stat_error == ENOENT || stat_error == ENOTDIR
                   ? QStringLiteral("no such file")
                   : QStringLiteral("cannot be read: %1").arg(systemError(stat_error));
    }
    if (S_ISDIR(info.st_mode))
        return QStringLiteral("not a regular file (a folder)");
    if (!S_ISREG(info.st_mode))
        return QStringLiteral("not a regular file");
    if (info.st_size == 0)
        return QStringLiteral("the file is empty");
    return {};
}

// A part's path in the demuxer's list of files: quoted, a quote written as '\''.
QByteArray quotedPart(const QString& path) {
    QByteArray quoted = "'";
    for (const char c : QFile::encodeName(path)) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

} // namespace

// The list of parts as the concatenating demuxer reads it, served from memory.
struct MediaFile::ScriptInput {
    QByteArray script;
    qsizetype read_at = 0;
    AVIOContext* io = nullptr;

    static int read(void* opaque, std::uint8_t* buffer, int size) {
        auto* input = static_cast<ScriptInput*>(opaque);
        const qsizetype left = input->script.size() - input->read_at;
        if (left <= 0)
            return AVERROR_EOF;
        const int count = static_cast<int>(std::min<qsizetype>(left, size));
        std::memcpy(buffer, input->script.constData() + input->read_at, static_cast<std::size_t>(count));
        input->read_at += count;
        return count;
    }
};

void MediaFile::ScriptInputDeleter::operator()(ScriptInput* input) const {
    if (input->io) {
        av_freep(&input->io->buffer);
        avio_context_free(&input->io);
    }
    delete input;
}

std::unique_ptr<MediaFile> MediaFile::open(const ViewSource& source, QString* error) {
    if (source.parts.size() > 1)
        return openParts(source.parts, source.video_track, error);
    return open(source.parts.empty() ? source.path : source.parts.front().path, source.video_track, error);
}

std::unique_ptr<MediaFile> MediaFile::open(const QString& path, VideoTrackChoice track, QString* error) {
    auto fail = [error](const QString& why) -> std::unique_ptr<MediaFile> {
        if (error)
            *error = why;
        return nullptr;
    };
    if (const QString problem = regularFileProblem(path); !problem.isEmpty())
        return fail(problem);

    const QByteArray encoded_path = QFile::encodeName(path);
    AVFormatContext* raw_format = nullptr;
    const int opened = avformat_open_input(&raw_format, encoded_path.constData(), nullptr, nullptr);
    if (opened < 0)
        return fail(openFailure(path, opened));
    std::unique_ptr<MediaFile> file(new MediaFile);
    file->path_ = path;
    file->format_.reset(raw_format);
    return describe(std::move(file), track, error);
}

std::unique_ptr<MediaFile> MediaFile::openParts(const std::vector<ViewPart>& parts, VideoTrackChoice track,
                                                QString* error) {
    auto fail = [error](const QString& why) -> std::unique_ptr<MediaFile> {
        if (error)
            *error = why;
        return nullptr;
    };
    // Every part is checked first: the demuxer opens the later ones only when playback
    // reaches them, and a pipe among them would then hold the view.
    QByteArray script = "ffconcat version 1.0\n";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const ViewPart& part = parts[i];
        const QString where =
            QStringLiteral("part %1 of %2 (%3)").arg(i + 1).arg(parts.size()).arg(part.path);
        if (const QString problem = regularFileProblem(part.path); !problem.isEmpty())
            return fail(QStringLiteral("%1: %2").arg(where, problem));
        // The list is read line by line, so a name with a line break cannot be listed; and
        // without every part's length the timeline could not say where a part begins.
        if (part.path.contains(QLatin1Char('\n')) || part.path.contains(QLatin1Char('\r')))
            return fail(
                QStringLiteral("%1: a name with a line break cannot be played with the others").arg(where));
        if (part.duration_ms == 0)
            return fail(QStringLiteral("%1: its length is unknown").arg(where));
        script += "file " + quotedPart(QFileInfo(part.path).absoluteFilePath()) + "\n";
        // The part ends where its stated length ends: a camera's file that runs a little
        // longer would otherwise overlap the next part's first pictures.
        const QByteArray seconds = QByteArray::number(part.duration_ms / 1000.0, 'f', 3);
        script += "duration " + seconds + "\n";
        script += "outpoint " + seconds + "\n";
    }

    std::unique_ptr<ScriptInput, ScriptInputDeleter> input(new ScriptInput);
    input->script = script;
    constexpr int kBufferBytes = 4096;
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(kBufferBytes));
    if (!buffer)
        return fail(QStringLiteral("out of memory"));
    input->io =
        avio_alloc_context(buffer, kBufferBytes, 0, input.get(), &ScriptInput::read, nullptr, nullptr);
    if (!input->io) {
        av_free(buffer);
        return fail(QStringLiteral("out of memory"));
    }

    AVFormatContext* raw_format = avformat_alloc_context();
    if (!raw_format)
        return fail(QStringLiteral("out of memory"));
    raw_format->pb = input->io;
    raw_format->flags |= AVFMT_FLAG_CUSTOM_IO;
    AVDictionary* options = nullptr;
    // The list names our own absolute paths; the parts may be read from files only.
    av_dict_set(&options, "safe", "0", 0);
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const int opened = avformat_open_input(&raw_format, nullptr, av_find_input_format("concat"), &options);
    av_dict_free(&options);
    if (opened < 0) // avformat_open_input freed the context
        return fail(openFailure(parts.front().path, opened));
    std::unique_ptr<MediaFile> file(new MediaFile);
    file->path_ = parts.front().path;
    file->parts_ = parts;
    file->script_ = std::move(input);
    file->format_.reset(raw_format);
    return describe(std::move(file), track, error);
}

std::unique_ptr<MediaFile> MediaFile::describe(std::unique_ptr<MediaFile> file, VideoTrackChoice track,
                                               QString* error) {
    auto fail = [error](const QString& why) -> std::unique_ptr<MediaFile> {
        if (error)
            *error = why;
        return nullptr;
    };
    AVFormatContext* raw_format = file->format_.get();
    if (avformat_find_stream_info(raw_format, nullptr) < 0)
        return fail(QStringLiteral("the file is damaged (its tracks cannot be read)"));
    file->size_at_open_bytes_ = raw_format->pb ? avio_size(raw_format->pb) : -1;

    std::vector<int> video_indices;
    for (unsigned i = 0; i < raw_format->nb_streams; ++i) {
        const AVStream* stream = raw_format->streams[i];
        const AVMediaType type = stream->codecpar->codec_type;
        if (isUsableVideo(stream))
            video_indices.push_back(static_cast<int>(i));
        else if (type == AVMEDIA_TYPE_AUDIO && file->audio_index_ < 0 &&
                 avcodec_find_decoder(stream->codecpar->codec_id) != nullptr)
            file->audio_index_ = static_cast<int>(i);
        else if ((type == AVMEDIA_TYPE_DATA || type == AVMEDIA_TYPE_SUBTITLE) && file->text_index_ < 0)
            file->text_index_ = static_cast<int>(i);
    }
    const std::size_t wanted = track == VideoTrackChoice::SecondVideoTrack ? 1 : 0;
    if (video_indices.empty())
        return fail(QStringLiteral("not a video file (it holds no video track)"));
    if (video_indices.size() <= wanted)
        return fail(QStringLiteral("it has no video track %1").arg(wanted + 1));
    file->video_index_ = video_indices[wanted];

    if (raw_format->start_time != AV_NOPTS_VALUE && raw_format->start_time > 0)
        file->start_us_ = raw_format->start_time;

    AVStream* video = raw_format->streams[file->video_index_];
    const AVRational rate = video->avg_frame_rate.num > 0 ? video->avg_frame_rate : video->r_frame_rate;
    if (rate.num > 0 && rate.den > 0)
        file->frame_interval_us_ = av_rescale_q(1, av_inv_q(rate), kMicroseconds);
    if (file->frame_interval_us_ <= 0)
        file->frame_interval_us_ = kFallbackFrameIntervalUs;

    std::int64_t duration_us = 0;
    // A view of parts lasts as long as the parts together, which the demuxer states for the
    // whole; its track may carry the first part's length only.
    if (file->script_ && raw_format->duration != AV_NOPTS_VALUE && raw_format->duration > 0)
        duration_us = raw_format->duration;
    else if (video->duration != AV_NOPTS_VALUE && video->duration > 0)
        duration_us = av_rescale_q(video->duration, video->time_base, kMicroseconds);
    else if (raw_format->duration != AV_NOPTS_VALUE && raw_format->duration > 0)
        duration_us = raw_format->duration;
    file->duration_ms_ = static_cast<std::uint32_t>(std::max<std::int64_t>(0, duration_us / 1000));

    ContentDetail& detail = file->detail_;
    detail.width = video->codecpar->width;
    detail.height = video->codecpar->height;
    detail.frames_per_second = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0.0;
    detail.video_track_count = static_cast<int>(video_indices.size());
    detail.has_audio = file->audio_index_ >= 0;
    detail.has_text_track = file->text_index_ >= 0;

    // Where the data the file's index lists ends: a file that is shorter than that
    // lost its end.
    for (unsigned i = 0; i < raw_format->nb_streams; ++i) {
        AVStream* stream = raw_format->streams[i];
        const int entries = avformat_index_get_entries_count(stream);
        for (int entry = 0; entry < entries; ++entry) {
            const AVIndexEntry* index = avformat_index_get_entry(stream, entry);
            if (index && index->pos >= 0 && index->size > 0)
                file->indexed_data_end_bytes_ =
                    std::max(file->indexed_data_end_bytes_, index->pos + index->size);
        }
    }
    return file;
}

std::int64_t MediaFile::recordingTimeUs(std::int64_t timestamp, AVRational time_base) const {
    if (timestamp == AV_NOPTS_VALUE)
        return AV_NOPTS_VALUE;
    return av_rescale_q(timestamp, time_base, kMicroseconds) - start_us_;
}

std::int64_t MediaFile::streamTimestamp(std::int64_t recording_time_us, AVRational time_base) const {
    return av_rescale_q(recording_time_us + start_us_, kMicroseconds, time_base);
}

} // namespace trevano
