#pragma once

#include "core/recording/RecordingOptions.h"

#include <QDateTime>
#include <QString>

#include <cstdint>

namespace trevano {

// One front/rear pair ("_1.mp4"/"_2.mp4") or one single file holding both views.
enum class RecordingLayout { FrontRearPair, SingleFile };

// A whole recording as the recorder would write it, for RecordingWriter::writeRecording:
// sensor data comes from a simulated drive (DemoDrive), names and file times follow the
// recorder's conventions.
struct RecordingRequest {
    QString kind_word = QStringLiteral("rec"); // "rec", "evt", "emg" or "ini"
    QDateTime start_time;                      // local time; names the files
    int duration_s = 10;
    RecordingLayout layout = RecordingLayout::FrontRearPair;
    int front_width = 1280;
    int front_height = 720;
    int rear_width = 640;
    int rear_height = 480;
    int frames_per_second = 30;
    int keyframe_interval_frames = 30;
    QByteArray x264_preset = "ultrafast";
    int constant_rate_factor = 23;
    int picture_noise_level = 0; // see RecordingOptions
    AudioTrack audio = AudioTrack::Present;
    MoovPlacement moov_placement = MoovPlacement::AfterMediaData;
    std::uint32_t seed = 1;                            // varies the drive (place, speeds, noise)
    int invalid_gps_seconds = 3;                       // 'V' fixes before the receiver locks
    FrameNumbers frame_numbers = FrameNumbers::Absent; // in every view's pictures
    PicturePainting front_paint_over;                  // see VideoTrackOptions
    PicturePainting rear_paint_over;
};

// The files written for one recording; rear_path is empty for a single file.
struct RecordingFiles {
    QString front_path;
    QString rear_path;
    QString error; // empty on success
    bool ok() const { return error.isEmpty(); }
};

} // namespace trevano
