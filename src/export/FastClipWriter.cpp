#include "export/FastClipWriter.h"

#include "core/common/FfmpegError.h"
#include "core/common/FfmpegHandles.h"
#include "export/ClipCammTrack.h"
#include "export/ClipOutputNames.h"
#include "export/ClipTelemetry.h"
#include "export/Mp4SampleEntry.h"
#include "export/Mp4StreamWriter.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/mathematics.h>
}

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <limits>

namespace trevano {

namespace {

constexpr AVRational kMilliseconds{1, 1000};
// Progress is told at least this often along the clip.
constexpr std::uint32_t kReportStep_ms = 200;

QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// The nth video stream of a file (covers stored as pictures do not count).
int videoStreamIndex(const AVFormatContext* format, int ordinal) {
    int seen = 0;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream* st = format->streams[i];
        if (st->codecpar->codec_type != AVMEDIA_TYPE_VIDEO || (st->disposition & AV_DISPOSITION_ATTACHED_PIC))
            continue;
        if (seen++ == ordinal)
            return int(i);
    }
    return -1;
}

int audioStreamIndex(const AVFormatContext* format) {
    for (unsigned i = 0; i < format->nb_streams; ++i)
        if (format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            return int(i);
    return -1;
}

// A stream's time base as an MP4 timescale: 1/N gives N; anything else is written in
// 90 kHz (video) or the sample rate (sound) and rescaled.
std::uint32_t timescaleOf(const AVStream* st) {
    if (st->time_base.num == 1 && st->time_base.den > 0)
        return std::uint32_t(st->time_base.den);
    if (st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && st->codecpar->sample_rate > 0)
        return std::uint32_t(st->codecpar->sample_rate);
    return 90000;
}

// One stream copied into the clip: its times in the clip's timescale, continued across parts.
struct CopiedTrack {
    int out_track = -1;
    std::uint32_t timescale = 0;
    AVRational out_base{1, 1};
    std::int64_t clip_start = 0; // the clip's start on the timeline, in out_base
    std::int64_t clip_end = 0;   // the end mark, in out_base, from the clip's start
    std::int64_t last_dts = std::numeric_limits<std::int64_t>::min();
    std::uint32_t last_duration = 0;
    std::int64_t part_correction = 0; // keeps decode times rising where parts meet
    std::int64_t shown_end = 0;       // the end of the last picture shown before the end mark
    bool part_started = false;
    bool done = false;
};

} // namespace

struct FastClipWriter::View {
    const ClipView* source = nullptr;
    QString output_path;
    bool with_sound = false;
    bool with_data = false;

    // The part the copy starts in, its keyframe and where that lies on the timeline.
    std::size_t first_part = 0;
    std::int64_t keyframe_pts = 0; // in the video stream's time base
    std::uint32_t start_ms = 0;

    // The part being read.
    std::size_t part = 0;
    std::uint64_t part_offset_ms = 0;
    FormatContextPtr format;
    int video_stream = -1;
    int audio_stream = -1;

    Mp4StreamWriter writer;
    CopiedTrack video;
    CopiedTrack audio;
    int data_track = -1;
    int camm_track = -1;
};

FastClipWriter::FastClipWriter(const ClipRequest& request)
    : m_request(request) {}

FastClipWriter::~FastClipWriter() {
    abandon();
}

namespace {

// Opens one part and picks its streams; the others are skipped by the demuxer unread.
bool openPart(const QString& path, int video_track, bool want_sound, FormatContextPtr& format, int& video,
              int& audio, QString* error) {
    format.reset();
    AVFormatContext* raw = nullptr;
    // Named through the file protocol: a name with a colon is not taken for another protocol.
    const QByteArray url = "file:" + QFile::encodeName(QFileInfo(path).absoluteFilePath());
    const int rc = avformat_open_input(&raw, url.constData(), nullptr, nullptr);
    if (rc < 0) {
        *error =
            QStringLiteral("Cannot read %1: %2").arg(shown(path), ffmpegErrorText("not a media file", rc));
        return false;
    }
    format.reset(raw);
    video = videoStreamIndex(raw, video_track);
    if (video < 0) {
        *error = video_track == 0
                     ? QStringLiteral("Cannot read %1: it holds no video").arg(shown(path))
                     : QStringLiteral("Cannot read %1: it holds no second video track").arg(shown(path));
        return false;
    }
    audio = want_sound ? audioStreamIndex(raw) : -1;
    for (unsigned i = 0; i < raw->nb_streams; ++i)
        raw->streams[i]->discard = (int(i) == video || int(i) == audio) ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    return true;
}

} // namespace

bool FastClipWriter::prepare(QString* error) {
    m_views.clear();
    const QStringList outputs = ClipOutputNames::videoFiles(m_request);
    for (std::size_t v = 0; v < m_request.views.size(); ++v) {
        auto view = std::make_unique<View>();
        view->source = &m_request.views[v];
        view->output_path = outputs.value(int(v));
        view->with_sound = m_request.sound == ClipSound::On;
        view->with_data = v == 0;
        const ClipView& source = *view->source;
        if (source.parts.empty()) {
            *error = QStringLiteral("The %1 view has no file.").arg(source.role_name);
            return false;
        }
        // The part the start mark falls in (the last when the mark lies past every part).
        std::uint64_t offset = 0;
        std::size_t p = 0;
        for (; p + 1 < source.parts.size(); ++p) {
            if (m_request.from_ms < offset + source.parts[p].duration_ms)
                break;
            offset += source.parts[p].duration_ms;
        }
        view->first_part = p;
        view->part = p;
        view->part_offset_ms = offset;
        const QString& path = source.parts[p].path;
        if (!openPart(path, source.video_track, view->with_sound, view->format, view->video_stream,
                      view->audio_stream, error))
            return false;
        AVFormatContext* format = view->format.get();
        AVStream* st = format->streams[view->video_stream];
        const std::int64_t target =
            av_rescale_q(std::int64_t(m_request.from_ms - std::min<std::uint64_t>(offset, m_request.from_ms)),
                         kMilliseconds, st->time_base);
        // The keyframe at or before the mark: the demuxer's seek finds it in the sync
        // sample table; the first video packet after the seek is that keyframe.
        PacketPtr packet(av_packet_alloc());
        std::int64_t keyframe = AV_NOPTS_VALUE;
        for (int attempt = 0; attempt < 2 && keyframe == AV_NOPTS_VALUE; ++attempt) {
            const std::int64_t at = attempt == 0 ? target : std::numeric_limits<std::int64_t>::min();
            if (av_seek_frame(format, view->video_stream, at, AVSEEK_FLAG_BACKWARD) < 0)
                continue;
            while (av_read_frame(format, packet.get()) >= 0) {
                const bool ours = packet->stream_index == view->video_stream;
                if (ours)
                    keyframe = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
                av_packet_unref(packet.get());
                if (ours)
                    break;
            }
        }
        if (keyframe == AV_NOPTS_VALUE) {
            *error = QStringLiteral("Cannot read %1: no picture to start the clip with").arg(shown(path));
            return false;
        }
        // Back to that keyframe for the copy: the sound is found again from there.
        if (av_seek_frame(format, view->video_stream, keyframe, AVSEEK_FLAG_BACKWARD) < 0) {
            *error = QStringLiteral("Cannot read %1: it cannot be searched").arg(shown(path));
            return false;
        }
        view->keyframe_pts = keyframe;
        const std::int64_t keyframe_ms =
            std::max<std::int64_t>(0, av_rescale_q(keyframe, st->time_base, kMilliseconds));
        // A file whose first keyframe comes after the mark starts there.
        view->start_ms =
            std::uint32_t(std::min<std::uint64_t>(offset + std::uint64_t(keyframe_ms), UINT32_MAX));
        m_views.push_back(std::move(view));
    }
    return !m_views.empty();
}

std::uint32_t FastClipWriter::clipStartMs() const {
    return m_views.empty() ? m_request.from_ms : m_views.front()->start_ms;
}

std::vector<std::uint32_t> FastClipWriter::viewStartsMs() const {
    std::vector<std::uint32_t> starts;
    for (const auto& view : m_views)
        starts.push_back(view->start_ms);
    return starts;
}

QStringList FastClipWriter::outputPaths() const {
    QStringList paths;
    for (const auto& view : m_views)
        paths << view->output_path;
    return paths;
}

namespace {

// Sets a copied track's clock: the clip starts at start (a time in start_base, in the part
// that begins at part_offset_ms of the timeline) and ends at the end mark.
void startTrack(CopiedTrack& track, const AVStream* st, std::uint64_t part_offset_ms, std::int64_t start,
                AVRational start_base, std::uint32_t clip_length_ms) {
    track.timescale = timescaleOf(st);
    track.out_base = AVRational{1, int(track.timescale)};
    track.clip_start = av_rescale_q(std::int64_t(part_offset_ms), kMilliseconds, track.out_base) +
                       av_rescale_q(start, start_base, track.out_base);
    track.clip_end = av_rescale_q(std::int64_t(clip_length_ms), kMilliseconds, track.out_base);
}

} // namespace

ClipExportStatus FastClipWriter::write(const ClipTelemetry& telemetry, const ClipProgressReport& report,
                                       const ClipCancelFlag& cancel, QString* error) {
    std::uint64_t total_ms = 0;
    for (const auto& view : m_views)
        total_ms += m_request.to_ms > view->start_ms ? m_request.to_ms - view->start_ms : 0;
    const auto reported_total = std::uint32_t(std::min<std::uint64_t>(total_ms, UINT32_MAX));
    std::uint64_t done_before_ms = 0;
    std::uint64_t last_report_ms = 0;
    if (report)
        report(0, reported_total);
    const auto fail = [&](ClipExportStatus status) {
        abandon();
        return status;
    };

    PacketPtr packet(av_packet_alloc());
    if (!packet) {
        *error = QStringLiteral("Out of memory");
        return fail(ClipExportStatus::Failed);
    }
    for (auto& view_pointer : m_views) {
        View& view = *view_pointer;
        const ClipView& source = *view.source;
        const std::uint32_t clip_length_ms =
            m_request.to_ms > view.start_ms ? m_request.to_ms - view.start_ms : 0;
        const QString& first_path = source.parts[view.first_part].path;

        if (!view.writer.open(view.output_path, error))
            return fail(ClipExportStatus::Failed);
        AVFormatContext* format = view.format.get();
        const AVStream* vst = format->streams[view.video_stream];
        const AVRational video_base = vst->time_base;
        QString entry_error;
        const QByteArray video_entry =
            Mp4SampleEntry::copyFromFile(first_path, Mp4TrackKind::Video, source.video_track, &entry_error);
        if (video_entry.isEmpty()) {
            *error = QStringLiteral("Cannot copy the pictures of %1: %2").arg(shown(first_path), entry_error);
            return fail(ClipExportStatus::Failed);
        }
        startTrack(view.video, vst, view.part_offset_ms, view.keyframe_pts, video_base, clip_length_ms);
        view.video.out_track = view.writer.addTrack({Mp4TrackKind::Video, video_entry, view.video.timescale,
                                                     vst->codecpar->width, vst->codecpar->height});
        if (view.audio_stream >= 0) {
            const QByteArray audio_entry =
                Mp4SampleEntry::copyFromFile(first_path, Mp4TrackKind::Audio, 0, &entry_error);
            if (audio_entry.isEmpty()) {
                // A sound the file does not describe in its own tables is left out.
                format->streams[view.audio_stream]->discard = AVDISCARD_ALL;
                view.audio_stream = -1;
            } else {
                const AVStream* ast = format->streams[view.audio_stream];
                startTrack(view.audio, ast, view.part_offset_ms, view.keyframe_pts, video_base,
                           clip_length_ms);
                view.audio.out_track =
                    view.writer.addTrack({Mp4TrackKind::Audio, audio_entry, view.audio.timescale});
            }
        }
        // The recorder's data track first (the recorder's readers take the first null-header
        // track), then the same telemetry for other programs.
        if (view.with_data && !telemetry.data_samples.empty())
            view.data_track = view.writer.addTrack({Mp4TrackKind::Data, Mp4SampleEntry::gsdt(), 1000});
        if (view.with_data && !telemetry.camm_samples.empty())
            view.camm_track = view.writer.addTrack(
                {Mp4TrackKind::Data, Mp4SampleEntry::camm(), 1000, 0, 0, "und", ClipCammTrack::kHandlerName});
        const bool has_sound = view.audio.out_track >= 0;

        // The timed samples up to a time of the clip, in among the media.
        struct TimedTrack {
            int track;
            const std::vector<SensorSample>& samples;
            std::size_t next = 0;
        };
        TimedTrack timed[] = {{view.data_track, telemetry.data_samples},
                              {view.camm_track, telemetry.camm_samples}};
        const auto writeSamplesUpTo = [&](std::int64_t clip_ms) {
            for (TimedTrack& t : timed) {
                const std::vector<SensorSample>& samples = t.samples;
                for (; t.track >= 0 && t.next < samples.size() &&
                       std::int64_t(samples[t.next].time_ms) <= clip_ms;
                     ++t.next) {
                    const std::uint32_t at = samples[t.next].time_ms;
                    if (at >= clip_length_ms) {
                        t.next = samples.size();
                        break;
                    }
                    const std::uint32_t next =
                        t.next + 1 < samples.size() ? samples[t.next + 1].time_ms : clip_length_ms;
                    if (!view.writer.writeSample(
                            t.track, {samples[t.next].bytes, at, 0, next > at ? next - at : 0}, error))
                        return false;
                }
            }
            return true;
        };

        for (;;) {
            if (cancel.load(std::memory_order_relaxed))
                return fail(ClipExportStatus::Cancelled);
            if (view.video.done && (!has_sound || view.audio.done))
                break;
            const int rc = av_read_frame(format, packet.get());
            if (rc < 0) {
                // The end of this part (a recording cut short by the power reads as its
                // end too): the trip goes on with the next.
                if (view.part + 1 >= source.parts.size())
                    break;
                view.part_offset_ms += source.parts[view.part].duration_ms;
                ++view.part;
                const QString& path = source.parts[view.part].path;
                if (!openPart(path, source.video_track, has_sound, view.format, view.video_stream,
                              view.audio_stream, error))
                    return fail(ClipExportStatus::Failed);
                format = view.format.get();
                for (CopiedTrack* t : {&view.video, &view.audio}) {
                    t->part_started = false;
                    t->part_correction = 0;
                }
                continue;
            }
            const int index = packet->stream_index;
            CopiedTrack* track = index == view.video_stream   ? &view.video
                                 : index == view.audio_stream ? &view.audio
                                                              : nullptr;
            const AVStream* st = format->streams[index];
            const std::int64_t dts = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
            const std::int64_t pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : dts;
            const std::uint32_t part_length_ms = source.parts[view.part].duration_ms;
            // A part ends where its stated length ends, as the viewer plays it: a file that
            // runs a little longer would overlap the next part's first pictures.
            const bool past_part = part_length_ms && view.part + 1 < source.parts.size() &&
                                   av_rescale_q(dts, st->time_base, kMilliseconds) >= part_length_ms;
            if (!track || track->done || dts == AV_NOPTS_VALUE || past_part ||
                (track == &view.video && track->last_dts == std::numeric_limits<std::int64_t>::min() &&
                 !(packet->flags & AV_PKT_FLAG_KEY))) {
                av_packet_unref(packet.get());
                continue;
            }
            const std::int64_t part_start =
                av_rescale_q(std::int64_t(view.part_offset_ms), kMilliseconds, track->out_base) -
                track->clip_start;
            std::int64_t out_dts = part_start + av_rescale_q(dts, st->time_base, track->out_base);
            if (!track->part_started) {
                track->part_started = true;
                if (track->last_dts != std::numeric_limits<std::int64_t>::min() && out_dts <= track->last_dts)
                    track->part_correction = track->last_dts + track->last_duration - out_dts;
            }
            out_dts += track->part_correction;
            const std::int64_t out_pts =
                part_start + av_rescale_q(pts, st->time_base, track->out_base) + track->part_correction;
            const auto duration = std::uint32_t(
                std::max<std::int64_t>(0, av_rescale_q(packet->duration, st->time_base, track->out_base)));
            bool keep = true;
            if (track == &view.video) {
                // Every picture decoded before the end mark, so each one shown has its references.
                if (out_dts >= track->clip_end) {
                    track->done = true;
                    keep = false;
                }
            } else if (out_pts >= track->clip_end) {
                track->done = true;
                keep = false;
            } else if (out_pts + std::int64_t(duration) <= 0) {
                keep = false; // sound before the clip's first picture
            }
            if (keep) {
                if (track == &view.video &&
                    !writeSamplesUpTo(av_rescale_q(out_pts, track->out_base, kMilliseconds))) {
                    av_packet_unref(packet.get());
                    return fail(ClipExportStatus::Failed);
                }
                const Mp4StreamSample sample{
                    QByteArray::fromRawData(reinterpret_cast<const char*>(packet->data), packet->size),
                    out_dts, std::int32_t(out_pts - out_dts), duration,
                    (packet->flags & AV_PKT_FLAG_KEY) ? Mp4Keyframe::Yes : Mp4Keyframe::No};
                if (!view.writer.writeSample(track->out_track, sample, error)) {
                    av_packet_unref(packet.get());
                    return fail(ClipExportStatus::Failed);
                }
                track->last_dts = out_dts;
                track->last_duration = duration;
                if (out_pts < track->clip_end)
                    track->shown_end = std::max(track->shown_end, out_pts + std::int64_t(duration));
                if (track == &view.video && report) {
                    const std::uint64_t done_ms =
                        done_before_ms + std::uint64_t(std::max<std::int64_t>(
                                             0, av_rescale_q(out_pts, track->out_base, kMilliseconds)));
                    if (done_ms >= last_report_ms + kReportStep_ms) {
                        last_report_ms = done_ms;
                        report(std::uint32_t(std::min<std::uint64_t>(done_ms, reported_total)),
                               reported_total);
                    }
                }
            }
            av_packet_unref(packet.get());
        }
        if (view.video.last_dts == std::numeric_limits<std::int64_t>::min()) {
            *error = QStringLiteral("Cannot copy %1: it holds no pictures between the marks")
                         .arg(shown(first_path));
            return fail(ClipExportStatus::Failed);
        }
        // Pictures decoded before the end mark but shown after it (B-frames others refer
        // to) stay in the file unshown; the sound ends at the mark.
        view.writer.setPresentationEnd(view.video.out_track, view.video.shown_end);
        if (has_sound)
            view.writer.setPresentationEnd(view.audio.out_track, view.audio.clip_end);
        if (!writeSamplesUpTo(clip_length_ms) || !view.writer.complete(error))
            return fail(ClipExportStatus::Failed);
        view.format.reset();
        done_before_ms += clip_length_ms;
    }
    if (report)
        report(reported_total, reported_total);
    return ClipExportStatus::Written;
}

bool FastClipWriter::commit(QString* error) {
    for (auto& view : m_views)
        if (!view->writer.commit(error))
            return false;
    return true;
}

void FastClipWriter::abandon() {
    for (auto& view : m_views)
        view->writer.abandon();
}

} // namespace trevano
