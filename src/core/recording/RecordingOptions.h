#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <vector>

namespace trevano {

// Which way a camera looks: the picture's road moves towards the viewer for a front
// camera and away from it for a rear one.
enum class CameraFacing { Forward, Backward };

enum class AudioTrack { Absent, Present };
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
};

// One sample of the data track: its start time and its bytes as stored in the file,
// beginning with the kind byte ('M' 18 bytes, 'G' 128 bytes; see SensorSampleEncoder).
struct SensorSample {
    std::uint32_t time_ms = 0;
    QByteArray bytes;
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

    AudioTrack audio = AudioTrack::Absent;

    SensorTrack sensor_track = SensorTrack::Present;
    // In sample order; times must not decrease. The track starts at 0 (it has no edit
    // list), so the first sample starts at 0 whatever its time_ms says.
    std::vector<SensorSample> sensor_samples;
    std::uint32_t sensor_timescale = 1000; // ticks per second of the data track
    std::uint32_t last_sensor_sample_duration_ms = 100;

    MoovPlacement moov_placement = MoovPlacement::AfterMediaData;
    ChunkOffsetTable chunk_offsets = ChunkOffsetTable::Stco;

    // Local time of the first frame: burnt into the picture and, when valid, set as the
    // file's modification time (the recorder stamps files with the recording's start).
    QDateTime start_time;
    // Speed per whole second for the picture's road movement; empty means 30 mph.
    std::vector<int> speed_mph_per_second;
};

} // namespace trevano
