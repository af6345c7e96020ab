#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace trevano {

struct YuvPicture;

// Drawn over a written picture (its index from the file's start, its planes) after the road
// scene and before the grain: things a test needs at known places in the pictures.
using PicturePainting = std::function<void(std::int64_t picture, const YuvPicture& planes)>;

// Which way a camera looks: the picture's road moves towards the viewer for a front
// camera and away from it for a rear one.
enum class CameraFacing { Forward, Backward };

enum class AudioTrack { Absent, Present };
// Whether a written picture carries its index as a row of blocks (FrameNumberStamp).
enum class FrameNumbers { Absent, Stamped };
enum class SensorTrack { Absent, Present };

// Where the movie box goes: recorders that write as they go put it after the media
// data, files prepared for streaming put it first.
enum class MoovPlacement { BeforeMediaData, AfterMediaData };

// Chunk offsets as 32-bit (stco) or 64-bit (co64) entries.
enum class ChunkOffsetTable { Stco, Co64 };

struct VideoTrackOptions {
    int width = 640;
    int height = 480;
    QString caption = QStringLiteral("FRONT"); // burnt into the picture
    CameraFacing facing = CameraFacing::Forward;
    // Measurements of what the viewer shows read the picture's index off the screen.
    FrameNumbers frame_numbers = FrameNumbers::Absent;
    // NAL units a camera puts in front of a picture's own, given the picture's index (a
    // car's telemetry in an SEI unit, say): each unit whole, header byte first, emulation
    // prevention in place, without its length. None when empty.
    std::function<std::vector<QByteArray>(std::int64_t picture)> leading_nal_units;
    PicturePainting paint_over; // none when empty
};

// One sample of the data track: its start time and its bytes as stored in the file,
// beginning with the kind byte ('M' 18 bytes, 'G' 128 bytes; see SensorSampleEncoder).
struct SensorSample {
    std::uint32_t time_ms = 0;
    QByteArray bytes;

    bool operator==(const SensorSample&) const = default;
};

// How a timed-metadata track's media information says what it holds: cameras use a null
// header ('nmhd'), a generic one ('gmhd', as QuickTime writes) or a subtitle one ('sthd').
enum class MediaHeaderBox { Null, Generic, Subtitle };

// A timed-metadata track as other cameras write one (motion, GPS or text samples), placed
// after the data track.
struct MetadataTrackOptions {
    QByteArray sample_entry; // the whole 'stsd' entry, a box of its own ("camm", "gpmd", "tx3g", ...)
    QByteArray handler = "meta";
    MediaHeaderBox media_header = MediaHeaderBox::Null;
    std::uint32_t timescale = 1000;
    std::vector<SensorSample> samples; // times must not decrease
    std::uint32_t last_sample_duration_ms = 1000;
    std::uint32_t samples_per_chunk = 1; // consecutive samples stored together (within a second)
};

// Boxes a camera writes beside its tracks: top-level boxes between the media data and the
// movie box, and boxes added at the end of the movie box.
struct CameraBoxes {
    QByteArray top_level;
    QByteArray in_movie;
};

// Everything that goes into one MP4 file written by RecordingWriter::writeFile.
// Tracks are written in this order: the video tracks, the audio track, the data track.
struct RecordingOptions {
    std::vector<VideoTrackOptions> video_tracks{VideoTrackOptions{}}; // 0 to 3 tracks
    int frames_per_second = 30;
    int duration_ms = 2000;            // length of the video and audio tracks
    int keyframe_interval_frames = 30; // GOP length
    QByteArray x264_preset = "ultrafast";
    int constant_rate_factor = 23; // x264 quality: lower is larger and sharper
    // Sensor grain added to the luma (0: none; up to 64): a real camera's pictures are
    // never clean, and grain makes the encoder spend real bitrate, so the decoder works
    // as hard as on a recorder's file.
    int picture_noise_level = 0;

    AudioTrack audio = AudioTrack::Absent;

    SensorTrack sensor_track = SensorTrack::Present;
    // In sample order; times must not decrease. The track starts at 0 (it has no edit
    // list), so the first sample starts at 0 whatever its time_ms says.
    std::vector<SensorSample> sensor_samples;
    std::uint32_t sensor_timescale = 1000; // ticks per second of the data track
    std::uint32_t last_sensor_sample_duration_ms = 100;

    // The data track's sample entry type and how many consecutive samples share a chunk.
    QByteArray sensor_sample_entry_type = "gsdt";
    std::uint32_t sensor_samples_per_chunk = 1;

    std::vector<MetadataTrackOptions> metadata_tracks;
    // Built once the file's layout is known: receives the file offset at which the first
    // top-level box will start, so an index in the movie box can point into them. Needs
    // MoovPlacement::AfterMediaData (the boxes would move the media data otherwise).
    std::function<CameraBoxes(std::uint64_t first_top_level_offset)> camera_boxes;

    MoovPlacement moov_placement = MoovPlacement::AfterMediaData;
    ChunkOffsetTable chunk_offsets = ChunkOffsetTable::Stco;

    // Local time of the first frame: burnt into the picture and, when valid, set as the
    // file's modification time (the recorder stamps files with the recording's start).
    QDateTime start_time;
    // Speed per whole second for the picture's road movement; empty means 30 mph.
    std::vector<int> speed_mph_per_second;
};

} // namespace trevano
