#pragma once

#include "core/recording/RecordingWriter.h"

#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>
#include <QtGlobal>

// Small recordings written by the project's own writer, for tests and benchmarks that
// play them (Qt Core only, so benchmarks need not link Qt Test).
namespace trevano::test {

inline RecordingRequest smallRecording(const QString& kind_word, const QDateTime& start, int duration_s,
                                       RecordingLayout layout = RecordingLayout::FrontRearPair) {
    RecordingRequest request;
    request.kind_word = kind_word;
    request.start_time = start;
    request.duration_s = duration_s;
    request.layout = layout;
    request.front_width = 320;
    request.front_height = 240;
    request.rear_width = 192;
    request.rear_height = 144;
    request.frames_per_second = 30;
    request.keyframe_interval_frames = 30;
    request.audio = AudioTrack::Absent;
    return request;
}

inline RecordingFiles writeSmallRecording(const QString& folder, const QString& kind_word,
                                          const QDateTime& start, int duration_s,
                                          RecordingLayout layout = RecordingLayout::FrontRearPair) {
    RecordingFiles files =
        RecordingWriter::writeRecording(folder, smallRecording(kind_word, start, duration_s, layout));
    if (!files.ok())
        qWarning("recording fixture failed: %s", qPrintable(files.error));
    return files;
}

} // namespace trevano::test
