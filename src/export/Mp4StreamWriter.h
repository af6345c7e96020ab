#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace trevano {

enum class Mp4TrackKind { Video, Audio, Data };

// One track of a file being written. sample_entry is the whole sample description entry,
// a box of its own: 'avc1' with its 'avcC', 'hvc1' with its 'hvcC', 'mp4a' with its 'esds',
// or the recorder's data track entry 'gsdt' (see Mp4SampleEntry for builders, or copy a
// source file's entry to copy its stream).
struct Mp4TrackSetup {
    Mp4TrackKind kind = Mp4TrackKind::Video;
    QByteArray sample_entry;
    std::uint32_t timescale = 90000;
    int width = 0; // video: the track header's size
    int height = 0;
    QByteArray language = "und";
    QByteArray handler_name; // the handler box's name; empty: the kind's own
};

// Writes an MP4 file as it goes: the media data streams to a temporary file beside the
// final one, the sample tables stay in memory (a few bytes per sample) and the movie box
// is written after the media data by finish(), which then renames the file into place.
// Any failed write, flush or rename fails the whole file: the temporary file is removed
// and a file already under the final name is left as it was. Destroying a writer that
// was not finished removes its temporary file (a cancelled export).
//
//     Mp4StreamWriter out;
//     if (!out.open(path, &error)) return fail(error);
//     const int video = out.addTrack({Mp4TrackKind::Video, Mp4SampleEntry::avc1(w, h, avcc), 30, w, h});
//     out.writeSample(video, {packet_bytes, dts, cts_offset, duration, Mp4Keyframe::Yes}, &error);
//     out.finish(&error);
//
// A data track is written as the recorder writes its own: a null media header, handler
// 'meta', one sample per chunk, so every chunk offset points at a sample's first byte; it
// starts at 0, its first sample lasting from the start to the second one's time. Other
// timed metadata (a 'camm' track) is written the same way, after the recorder's.
enum class Mp4Keyframe { No, Yes };

// (Named apart from the sample table reader's Mp4Sample: both live in namespace trevano
// and are linked into one program.)
struct Mp4StreamSample {
    QByteArray data;
    std::int64_t decode_time = 0;        // in the track's timescale, from the file's start
    std::int32_t composition_offset = 0; // presentation time minus decode time (B-frames)
    std::uint32_t duration = 0;          // in the track's timescale
    Mp4Keyframe keyframe = Mp4Keyframe::Yes;
};

class Mp4StreamWriter {
public:
    Mp4StreamWriter();
    ~Mp4StreamWriter();
    Mp4StreamWriter(const Mp4StreamWriter&) = delete;
    Mp4StreamWriter& operator=(const Mp4StreamWriter&) = delete;

    // Opens the temporary file beside path. Tracks are added before the first sample.
    bool open(const QString& path, QString* error);
    // The track's index for writeSample.
    int addTrack(const Mp4TrackSetup& setup);
    // Samples of one track come in decode order; tracks may interleave freely.
    bool writeSample(int track, const Mp4StreamSample& sample, QString* error);
    // Where the track's presentation ends, on the samples' own timeline (decode time plus
    // composition offset): later samples stay in the file (pictures others are decoded from)
    // but are not shown. Without it the track is shown to the end of its last sample.
    void setPresentationEnd(int track, std::int64_t presentation_end);
    // Writes the movie box, flushes, closes and renames into place: complete() then commit().
    bool finish(QString* error);
    // The two steps of finish(), for an export of several files that puts them all in place
    // only once every one is complete: complete() writes the movie box, flushes and closes
    // the temporary file; commit() renames it over the final name. Until commit() the
    // writer still removes the temporary file when abandoned or destroyed.
    bool complete(QString* error);
    bool commit(QString* error);
    // Removes the temporary file (also done by the destructor when not finished).
    void abandon();

    // Bytes of the file so far: its header and the media data given (the movie box comes
    // with finish()).
    std::uint64_t bytesWritten() const;

private:
    struct Track;
    bool write(const QByteArray& bytes, QString* error);
    bool writeNow(const char* data, qsizetype length, QString* error);
    bool flushBuffer(QString* error);
    bool fail(const QString& reason, QString* error);
    QByteArray movieBox(bool large_offsets) const;

    QString m_path;
    QString m_temporary_path;
    std::unique_ptr<QFile> m_file;
    std::vector<Track> m_tracks;
    std::uint64_t m_media_bytes = 0; // media data given so far
    std::uint64_t m_file_bytes = 0;  // bytes handed to the file so far (the buffer's not yet)
    QByteArray m_buffer;             // media bytes not yet written
    int m_last_track = -1;           // the previous sample's track: a new chunk starts on a change
    bool m_completed = false;
    bool m_finished = false;
    bool m_failed = false;
};

} // namespace trevano
