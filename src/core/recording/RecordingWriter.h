#pragma once

#include "core/recording/RecordingOptions.h"
#include "core/recording/RecordingRequest.h"

#include <QString>

namespace trevano {

// Writes MP4 recordings in the recorder's layout: H.264 video tracks (libx264 through
// libavcodec, no B-frames), optional AAC audio and the sensor data track (null media
// header 'nmhd', one sample per chunk, chunk offsets pointing at each sample's kind byte,
// 'stts' durations in the track's timescale). The whole file is built in memory and
// written once, so the movie box can go before or after the media data.
//
// Test fixtures:
//     RecordingOptions options;                 // one 640x480 video track, 2 s, 30 fps
//     options.video_tracks.clear();             // sensor-only file, written in milliseconds
//     options.sensor_samples = {{0, SensorSampleEncoder::gSensor(127, 0, 255)},
//                               {100, SensorSampleEncoder::gps("$GPRMC,...")}};
//     QString error;
//     if (!RecordingWriter::writeFile(path, options, &error)) QFAIL(qPrintable(error));
//
// A whole recording with a simulated drive, named as the recorder names it:
//     RecordingRequest request;
//     request.kind_word = "evt"; request.start_time = QDateTime(...); request.duration_s = 5;
//     request.front_width = 640; request.front_height = 480;   // smaller for quick tests
//     RecordingFiles files = RecordingWriter::writeRecording(folder, request);
//     // files.front_path = folder/evt_141023_123519_1.mp4, files.rear_path = ..._2.mp4
class RecordingWriter {
public:
    // Writes one file. On failure returns false, sets *error and leaves no partial file.
    static bool writeFile(const QString& path, const RecordingOptions& options, QString* error = nullptr);

    // Writes one recording into folder (which must exist): front and rear files, or one
    // file with both views in SingleFile layout. The front (or single) file carries the
    // audio and the data track.
    static RecordingFiles writeRecording(const QString& folder, const RecordingRequest& request);

    // The recorder's 17-character stem, e.g. "evt_141023_123519".
    static QString recordingStem(const QString& kind_word, const QDateTime& start_time);
};

} // namespace trevano
