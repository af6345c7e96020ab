#include "export/Mp4StreamWriter.h"

#include "core/library/AtomicFile.h"
#include "core/recording/Mp4BoxWriter.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

namespace trevano {

namespace {

constexpr std::uint32_t kMovieTimescale = 1000;
constexpr std::uint64_t kSecondsFrom1904To1970 = 2082844800ull;
// Media bytes are gathered and written a megabyte at a time: small audio and data
// samples cost no system call each; samples as large as the buffer go straight through.
constexpr qsizetype kWriteBuffer_bytes = 1 << 20;
// The 'mdat' header: size 1 says a 64-bit size follows the type, patched by finish().
constexpr std::uint64_t kMdatHeader_bytes = 16;

std::uint16_t packedLanguage(const QByteArray& language) {
    if (language.size() != 3)
        return 0x55C4; // "und"
    std::uint16_t packed = 0;
    for (char c : language)
        packed = static_cast<std::uint16_t>((packed << 5) | std::clamp(c - 0x60, 1, 26));
    return packed;
}

void writeMatrix(Mp4BoxWriter& w) {
    const std::uint32_t matrix[9] = {0x00010000, 0, 0, 0, 0x00010000, 0, 0, 0, 0x40000000};
    for (std::uint32_t v : matrix)
        w.u32(v);
}

QByteArray headerBoxes() {
    Mp4BoxWriter w;
    w.beginBox("ftyp");
    w.fourcc("isom");
    w.u32(0x200);
    for (const char* brand : {"isom", "iso2", "avc1", "mp41"})
        w.fourcc(brand);
    w.endBox();
    w.u32(1);
    w.fourcc("mdat");
    w.u64(0); // patched by finish()
    return w.data();
}

template <typename T> void appendRun(std::vector<std::pair<std::uint32_t, T>>& runs, T value) {
    if (!runs.empty() && runs.back().second == value)
        ++runs.back().first;
    else
        runs.emplace_back(1u, value);
}

std::uint64_t movieTicks(std::uint64_t ticks, std::uint32_t timescale) {
    return timescale ? ticks * kMovieTimescale / timescale : 0;
}

} // namespace

struct Mp4StreamWriter::Track {
    Mp4TrackSetup setup;
    // Per sample, in decode order: a few bytes each (an hour at 30 fps is 108000 samples,
    // about 1.5 MB of tables).
    std::vector<std::uint32_t> sizes;
    std::vector<std::uint32_t> durations; // the last one is settled by finish()
    std::vector<std::int32_t> composition_offsets;
    std::vector<std::uint32_t> sync_samples; // 1-based numbers of the keyframes
    // Per chunk: its offset in the file and its sample count.
    std::vector<std::uint64_t> chunk_offsets;
    std::vector<std::uint32_t> chunk_samples;

    std::int64_t first_decode_time = 0;
    std::int64_t last_decode_time = 0;
    std::uint32_t last_given_duration = 0;
    std::int64_t min_presentation = std::numeric_limits<std::int64_t>::max();
    bool any_composition_offset = false;
    bool any_negative_offset = false;

    std::uint64_t durationTicks() const {
        std::uint64_t total = 0;
        for (std::uint32_t d : durations)
            total += d;
        return total;
    }
    // Presentation times as given are kept on the movie's timeline: the track starts
    // late when its earliest presentation time is after 0 (an empty edit first), and what
    // lies before 0 (an encoder's priming, frames decoded before the first shown one) is
    // not shown. The edit list says so; without either there is none.
    std::int64_t earliestPresentation() const { return first_decode_time + min_presentation; }
    std::uint64_t startDelayMs() const {
        const std::int64_t p = sizes.empty() ? 0 : earliestPresentation();
        return p > 0 ? movieTicks(std::uint64_t(p), setup.timescale) : 0;
    }
    std::int64_t mediaStart() const {
        return sizes.empty() ? 0 : std::max<std::int64_t>({0, min_presentation, -first_decode_time});
    }
    // Where presentation ends in the media: the end of the last sample shown, or earlier
    // when the caller says so.
    std::int64_t mediaEnd() const {
        std::int64_t end = 0;
        std::int64_t decoded_at = 0;
        for (std::size_t i = 0; i < durations.size(); ++i) {
            end = std::max(end, decoded_at + composition_offsets[i] + std::int64_t(durations[i]));
            decoded_at += durations[i];
        }
        if (presentation_end)
            end = std::min(end, *presentation_end - first_decode_time);
        return end;
    }
    std::uint64_t presentedMs() const {
        const std::int64_t end = mediaEnd();
        const std::int64_t start = mediaStart();
        return movieTicks(end > start ? std::uint64_t(end - start) : 0, setup.timescale);
    }
    bool needsEditList() const {
        return startDelayMs() > 0 || mediaStart() > 0 ||
               (!sizes.empty() && mediaEnd() < std::int64_t(durationTicks()));
    }
    std::optional<std::int64_t> presentation_end;
    // Worked out once by finish(): presentedMs() walks every sample.
    std::uint64_t presented_ms = 0;
    std::uint64_t movieDurationMs() const { return startDelayMs() + presented_ms; }
};

Mp4StreamWriter::Mp4StreamWriter() = default;

Mp4StreamWriter::~Mp4StreamWriter() {
    if (!m_finished)
        abandon();
}

bool Mp4StreamWriter::open(const QString& path, QString* error) {
    if (m_file) {
        if (error)
            *error = QStringLiteral("Cannot write %1: the writer is already writing %2").arg(path, m_path);
        return false;
    }
    m_path = path;
    m_failed = false;
    m_completed = false;
    m_finished = false;
    const QFileInfo target(path);
    if (target.isDir())
        return fail(QStringLiteral("it is a folder"), error);
    if (target.exists() && !target.isFile())
        return fail(QStringLiteral("it is not a regular file"), error);
    // A hidden name beside the target, so the rename stays on one file system and a
    // folder being watched does not list a half-written clip.
    const QString stem = target.absoluteDir().filePath(QStringLiteral(".%1.").arg(target.fileName()));
    auto file = std::make_unique<QFile>();
    for (int attempt = 0; attempt < 64; ++attempt) {
        const QString candidate =
            stem +
            QString::number(QRandomGenerator::global()->generate() & 0xFFFFFF, 16).rightJustified(6, '0') +
            QStringLiteral(".part");
        file->setFileName(candidate);
        if (file->open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
            m_temporary_path = candidate;
            break;
        }
        if (file->error() != QFileDevice::OpenError || !QFileInfo::exists(candidate))
            break;
    }
    if (m_temporary_path.isEmpty()) {
        const QString reason =
            target.absoluteDir().exists() ? file->errorString() : QStringLiteral("its folder does not exist");
        return fail(reason, error);
    }
    m_file = std::move(file);
    m_buffer.clear();
    m_buffer.reserve(kWriteBuffer_bytes);
    m_buffer.append(headerBoxes());
    m_file_bytes = 0;
    m_media_bytes = 0;
    m_last_track = -1;
    return true;
}

int Mp4StreamWriter::addTrack(const Mp4TrackSetup& setup) {
    Track track;
    track.setup = setup;
    if (track.setup.timescale == 0)
        track.setup.timescale = 1000;
    m_tracks.push_back(std::move(track));
    return int(m_tracks.size()) - 1;
}

bool Mp4StreamWriter::writeSample(int track_index, const Mp4StreamSample& sample, QString* error) {
    if (!m_file || m_failed || m_completed)
        return fail(QStringLiteral("the file is not open"), error);
    if (track_index < 0 || track_index >= int(m_tracks.size()))
        return fail(QStringLiteral("no track %1").arg(track_index), error);
    Track& t = m_tracks[std::size_t(track_index)];

    // Durations follow from the decode times when they advance; a caller that leaves
    // them at 0 (or repeats one) gets the durations it gave instead.
    if (t.sizes.empty()) {
        // A data track starts at the file's start: its first sample is dated from 0, as the
        // recorder's readers take it (they read no edit list), so the later ones keep their times.
        const std::int64_t first = t.setup.kind == Mp4TrackKind::Data
                                       ? std::min<std::int64_t>(0, sample.decode_time)
                                       : sample.decode_time;
        t.first_decode_time = first;
        t.last_decode_time = first;
    } else {
        const std::int64_t step = sample.decode_time - t.last_decode_time;
        std::uint32_t& previous = t.durations.back();
        if (step > 0 && step <= std::int64_t(std::numeric_limits<std::uint32_t>::max()))
            previous = std::uint32_t(step);
        else
            previous = t.last_given_duration;
        t.last_decode_time += previous;
    }
    const std::int64_t decoded_at = t.last_decode_time - t.first_decode_time;
    t.min_presentation = std::min(t.min_presentation, decoded_at + sample.composition_offset);
    t.any_composition_offset = t.any_composition_offset || sample.composition_offset != 0;
    t.any_negative_offset = t.any_negative_offset || sample.composition_offset < 0;
    t.last_given_duration = sample.duration;

    const std::uint64_t offset = m_file_bytes + std::uint64_t(m_buffer.size());
    // The data track keeps one sample per chunk, as the recorder writes it; media
    // tracks put each run of consecutive samples into one chunk.
    if (t.setup.kind == Mp4TrackKind::Data || m_last_track != track_index || t.chunk_offsets.empty()) {
        t.chunk_offsets.push_back(offset);
        t.chunk_samples.push_back(1);
    } else {
        ++t.chunk_samples.back();
    }
    m_last_track = track_index;
    t.sizes.push_back(std::uint32_t(sample.data.size()));
    t.durations.push_back(sample.duration);
    t.composition_offsets.push_back(sample.composition_offset);
    if (sample.keyframe == Mp4Keyframe::Yes)
        t.sync_samples.push_back(std::uint32_t(t.sizes.size()));
    m_media_bytes += std::uint64_t(sample.data.size());
    return write(sample.data, error);
}

void Mp4StreamWriter::setPresentationEnd(int track, std::int64_t presentation_end) {
    if (track >= 0 && track < int(m_tracks.size()))
        m_tracks[std::size_t(track)].presentation_end = presentation_end;
}

bool Mp4StreamWriter::write(const QByteArray& bytes, QString* error) {
    if (m_buffer.size() + bytes.size() <= kWriteBuffer_bytes) {
        m_buffer.append(bytes);
        return true;
    }
    if (!flushBuffer(error))
        return false;
    if (bytes.size() >= kWriteBuffer_bytes / 2)
        return writeNow(bytes.constData(), bytes.size(), error);
    m_buffer.append(bytes);
    return true;
}

bool Mp4StreamWriter::flushBuffer(QString* error) {
    if (m_buffer.isEmpty())
        return true;
    const bool ok = writeNow(m_buffer.constData(), m_buffer.size(), error);
    m_buffer.clear(); // keeps its capacity
    return ok;
}

bool Mp4StreamWriter::writeNow(const char* data, qsizetype length, QString* error) {
    const int fd = m_file->handle();
    while (length > 0) {
        const ssize_t n = ::write(fd, data, std::size_t(length));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(AtomicFile::reasonFor(errno), error);
        }
        if (n == 0)
            return fail(AtomicFile::reasonFor(EIO), error);
        data += n;
        length -= n;
        m_file_bytes += std::uint64_t(n);
    }
    return true;
}

bool Mp4StreamWriter::fail(const QString& reason, QString* error) {
    if (error)
        *error = QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(m_path), reason);
    abandon();
    m_failed = true;
    return false;
}

bool Mp4StreamWriter::finish(QString* error) {
    return complete(error) && commit(error);
}

bool Mp4StreamWriter::complete(QString* error) {
    if (!m_file || m_failed || m_completed)
        return fail(QStringLiteral("the file is not open"), error);
    for (Track& t : m_tracks) {
        if (t.durations.empty())
            continue;
        // A last sample given no duration lasts as long as the one before it.
        std::uint32_t last = t.last_given_duration;
        if (last == 0 && t.durations.size() > 1)
            last = t.durations[t.durations.size() - 2];
        t.durations.back() = last;
        t.presented_ms = t.presentedMs();
    }
    if (!flushBuffer(error))
        return false;
    const std::uint64_t moov_offset = m_file_bytes;
    const QByteArray moov = movieBox(moov_offset > std::numeric_limits<std::uint32_t>::max());
    if (!writeNow(moov.constData(), moov.size(), error))
        return false;

    // The media data's size, now that it is known.
    const std::uint64_t mdat_start = std::uint64_t(headerBoxes().size()) - kMdatHeader_bytes;
    const std::uint64_t mdat_size = moov_offset - mdat_start;
    char size_field[8];
    for (int i = 0; i < 8; ++i)
        size_field[i] = char((mdat_size >> (56 - 8 * i)) & 0xFF);
    const int fd = m_file->handle();
    if (::pwrite(fd, size_field, 8, off_t(mdat_start + 8)) != 8)
        return fail(AtomicFile::reasonFor(errno), error);
    // A full disk may only show when the data reaches it: the flush and the close are
    // checked as every write is.
    if (::fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP)
        return fail(AtomicFile::reasonFor(errno), error);
    m_file->close();
    if (m_file->error() != QFileDevice::NoError)
        return fail(m_file->errorString(), error);
    m_completed = true;
    return true;
}

bool Mp4StreamWriter::commit(QString* error) {
    if (!m_completed || m_failed)
        return fail(QStringLiteral("the file is not complete"), error);
    // rename() replaces a file already under the final name in one step: readers see the
    // old file or the new one, never neither.
    if (::rename(QFile::encodeName(m_temporary_path).constData(), QFile::encodeName(m_path).constData()) != 0)
        return fail(AtomicFile::reasonFor(errno), error);
    m_temporary_path.clear();
    m_file.reset();
    m_finished = true;
    return true;
}

void Mp4StreamWriter::abandon() {
    if (m_file) {
        m_file->close();
        m_file.reset();
    }
    if (!m_temporary_path.isEmpty()) {
        QFile::remove(m_temporary_path);
        m_temporary_path.clear();
    }
    m_buffer.clear();
    m_completed = false;
}

std::uint64_t Mp4StreamWriter::bytesWritten() const {
    return m_file_bytes + std::uint64_t(m_buffer.size());
}

QByteArray Mp4StreamWriter::movieBox(bool large_offsets) const {
    const auto created = static_cast<std::uint32_t>(
        kSecondsFrom1904To1970 + std::uint64_t(std::max<qint64>(0, QDateTime::currentSecsSinceEpoch())));
    std::uint64_t movie_ms = 0;
    for (const Track& t : m_tracks)
        movie_ms = std::max(movie_ms, t.movieDurationMs());

    Mp4BoxWriter w;
    w.beginBox("moov");
    w.beginFullBox("mvhd", 0, 0);
    w.u32(created);
    w.u32(created);
    w.u32(kMovieTimescale);
    w.u32(std::uint32_t(std::min<std::uint64_t>(movie_ms, 0xFFFFFFFFu)));
    w.u32(0x00010000); // rate 1.0
    w.u16(0x0100);     // volume 1.0
    w.zeros(10);
    writeMatrix(w);
    w.zeros(24);
    w.u32(std::uint32_t(m_tracks.size() + 1));
    w.endBox();

    for (std::size_t i = 0; i < m_tracks.size(); ++i) {
        const Track& t = m_tracks[i];
        const Mp4TrackKind kind = t.setup.kind;
        w.beginBox("trak");
        w.beginFullBox("tkhd", 0, 3); // enabled, in the movie
        w.u32(created);
        w.u32(created);
        w.u32(std::uint32_t(i + 1));
        w.u32(0);
        w.u32(std::uint32_t(std::min<std::uint64_t>(t.movieDurationMs(), 0xFFFFFFFFu)));
        w.zeros(8);
        w.u16(0); // layer
        w.u16(kind == Mp4TrackKind::Audio ? 1 : 0);
        w.u16(kind == Mp4TrackKind::Audio ? 0x0100 : 0);
        w.u16(0);
        writeMatrix(w);
        w.u32(std::uint32_t(std::max(0, t.setup.width)) << 16);
        w.u32(std::uint32_t(std::max(0, t.setup.height)) << 16);
        w.endBox();

        if (t.needsEditList()) {
            w.beginBox("edts");
            const bool delayed = t.startDelayMs() > 0;
            w.beginFullBox("elst", 0, 0);
            w.u32(delayed ? 2 : 1);
            if (delayed) {
                w.u32(std::uint32_t(std::min<std::uint64_t>(t.startDelayMs(), 0xFFFFFFFFu)));
                w.u32(0xFFFFFFFFu); // empty: nothing plays
                w.u32(0x00010000);
            }
            w.u32(std::uint32_t(std::min<std::uint64_t>(t.presented_ms, 0xFFFFFFFFu)));
            w.u32(std::uint32_t(std::min<std::int64_t>(t.mediaStart(), 0x7FFFFFFF)));
            w.u32(0x00010000);
            w.endBox();
            w.endBox();
        }

        w.beginBox("mdia");
        const std::uint64_t ticks = t.durationTicks();
        const bool long_media = ticks > 0xFFFFFFFFu;
        w.beginFullBox("mdhd", long_media ? 1 : 0, 0);
        if (long_media) {
            w.u64(created);
            w.u64(created);
            w.u32(t.setup.timescale);
            w.u64(ticks);
        } else {
            w.u32(created);
            w.u32(created);
            w.u32(t.setup.timescale);
            w.u32(std::uint32_t(ticks));
        }
        w.u16(packedLanguage(t.setup.language));
        w.u16(0);
        w.endBox();

        w.beginFullBox("hdlr", 0, 0);
        w.u32(0);
        const char* handler = kind == Mp4TrackKind::Video   ? "vide"
                              : kind == Mp4TrackKind::Audio ? "soun"
                                                            : "meta";
        w.fourcc(handler);
        w.zeros(12);
        const char* name = kind == Mp4TrackKind::Video   ? "VideoHandler"
                           : kind == Mp4TrackKind::Audio ? "SoundHandler"
                                                         : "SensorDataHandler";
        const QByteArray handler_name =
            t.setup.handler_name.isEmpty() ? QByteArray(name) : t.setup.handler_name;
        w.bytes(handler_name + '\0');
        w.endBox();

        w.beginBox("minf");
        switch (kind) {
        case Mp4TrackKind::Video:
            w.beginFullBox("vmhd", 0, 1);
            w.zeros(8);
            w.endBox();
            break;
        case Mp4TrackKind::Audio:
            w.beginFullBox("smhd", 0, 0);
            w.zeros(4);
            w.endBox();
            break;
        case Mp4TrackKind::Data:
            w.beginFullBox("nmhd", 0, 0);
            w.endBox();
            break;
        }
        w.beginBox("dinf");
        w.beginFullBox("dref", 0, 0);
        w.u32(1);
        w.beginFullBox("url ", 0, 1); // media in this file
        w.endBox();
        w.endBox();
        w.endBox();

        w.beginBox("stbl");
        w.beginFullBox("stsd", 0, 0);
        w.u32(1);
        w.bytes(t.setup.sample_entry);
        w.endBox();

        std::vector<std::pair<std::uint32_t, std::uint32_t>> duration_runs;
        for (std::uint32_t d : t.durations)
            appendRun(duration_runs, d);
        w.beginFullBox("stts", 0, 0);
        w.u32(std::uint32_t(duration_runs.size()));
        for (const auto& [count, delta] : duration_runs) {
            w.u32(count);
            w.u32(delta);
        }
        w.endBox();

        if (t.any_composition_offset) {
            std::vector<std::pair<std::uint32_t, std::int32_t>> offset_runs;
            for (std::int32_t o : t.composition_offsets)
                appendRun(offset_runs, o);
            // Version 1 reads the offsets as signed.
            w.beginFullBox("ctts", t.any_negative_offset ? 1 : 0, 0);
            w.u32(std::uint32_t(offset_runs.size()));
            for (const auto& [count, offset] : offset_runs) {
                w.u32(count);
                w.u32(std::uint32_t(offset));
            }
            w.endBox();
        }

        // Without a sync sample table every sample is a keyframe.
        if (kind == Mp4TrackKind::Video && t.sync_samples.size() != t.sizes.size()) {
            w.beginFullBox("stss", 0, 0);
            w.u32(std::uint32_t(t.sync_samples.size()));
            for (std::uint32_t s : t.sync_samples)
                w.u32(s);
            w.endBox();
        }

        std::vector<std::pair<std::uint32_t, std::uint32_t>> chunk_runs; // first chunk (1-based), samples
        for (std::size_t c = 0; c < t.chunk_samples.size(); ++c)
            if (chunk_runs.empty() || chunk_runs.back().second != t.chunk_samples[c])
                chunk_runs.emplace_back(std::uint32_t(c + 1), t.chunk_samples[c]);
        w.beginFullBox("stsc", 0, 0);
        w.u32(std::uint32_t(chunk_runs.size()));
        for (const auto& [first, count] : chunk_runs) {
            w.u32(first);
            w.u32(count);
            w.u32(1);
        }
        w.endBox();

        w.beginFullBox("stsz", 0, 0);
        w.u32(0);
        w.u32(std::uint32_t(t.sizes.size()));
        for (std::uint32_t s : t.sizes)
            w.u32(s);
        w.endBox();

        if (large_offsets) {
            w.beginFullBox("co64", 0, 0);
            w.u32(std::uint32_t(t.chunk_offsets.size()));
            for (std::uint64_t o : t.chunk_offsets)
                w.u64(o);
        } else {
            w.beginFullBox("stco", 0, 0);
            w.u32(std::uint32_t(t.chunk_offsets.size()));
            for (std::uint64_t o : t.chunk_offsets)
                w.u32(std::uint32_t(o));
        }
        w.endBox();
        w.endBox(); // stbl
        w.endBox(); // minf
        w.endBox(); // mdia
        w.endBox(); // trak
    }
    w.endBox(); // moov
    return w.data();
}

} // namespace trevano
