#include "EngineTestClips.h"

#include "core/recording/RecordingWriter.h"
#include "core/recording/SensorSampleEncoder.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

#include <cmath>

namespace trevano {

namespace {

VideoTrackOptions view(int width, int height, const QString& caption, CameraFacing facing)
{
    VideoTrackOptions options;
    options.width = width;
    options.height = height;
    options.caption = caption;
    options.facing = facing;
    return options;
}

RecordingOptions baseOptions(int duration_ms)
{
    RecordingOptions options;
    options.frames_per_second = EngineTestClips::kFramesPerSecond;
    options.keyframe_interval_frames = EngineTestClips::kFramesPerSecond;
    options.duration_ms = duration_ms;
    options.video_tracks = {view(320, 240, QStringLiteral("FRONT"), CameraFacing::Forward)};
    options.sensor_track = SensorTrack::Absent;
    return options;
}

} // namespace

std::uint32_t EngineTestClips::frameTimeAt(std::uint32_t time_ms)
{
    const auto frame = static_cast<std::uint32_t>(std::uint64_t(time_ms) * kFramesPerSecond / 1000);
    return static_cast<std::uint32_t>(std::lround(frame * 1000.0 / kFramesPerSecond));
}

bool EngineTestClips::write(const QString& folder, QString* error)
{
    single = folder + QStringLiteral("/single.mp4");
    two_tracks = folder + QStringLiteral("/two_tracks.mp4");
    front = folder + QStringLiteral("/pair_1.mp4");
    rear = folder + QStringLiteral("/pair_2.mp4");
    short_clip = folder + QStringLiteral("/short.mp4");
    long_sound = folder + QStringLiteral("/long_sound.mp4");
    truncated = folder + QStringLiteral("/truncated.mp4");
    sensor_only = folder + QStringLiteral("/sensor_only.mp4");
    not_video = folder + QStringLiteral("/notes.mp4");
    empty = folder + QStringLiteral("/empty.mp4");
    directory = folder + QStringLiteral("/folder.mp4");
    fifo = folder + QStringLiteral("/pipe.mp4");
    missing = folder + QStringLiteral("/missing.mp4");

    // Samples 250 ms apart with distinct bytes, G-sensor and GPS kinds mixed.
    text_samples.clear();
    for (std::uint32_t time_ms = 0; time_ms < kDurationMs; time_ms += 250) {
        const auto count = static_cast<std::uint8_t>(time_ms / 250);
        const QByteArray bytes = time_ms % 1000 == 500
                                     ? SensorSampleEncoder::gps("$GPRMC,SAMPLE" + QByteArray::number(time_ms))
                                     : SensorSampleEncoder::gSensor(count, 127, 255 - count);
        text_samples.push_back({time_ms, bytes});
    }

    RecordingOptions options = baseOptions(kDurationMs);
    options.audio = AudioTrack::Present;
    options.sensor_track = SensorTrack::Present;
    for (const auto& sample : text_samples)
        options.sensor_samples.push_back({sample.time_ms, sample.bytes});
    if (!RecordingWriter::writeFile(single, options, error))
        return false;

    RecordingOptions two = baseOptions(kDurationMs);
    two.video_tracks.push_back(view(192, 144, QStringLiteral("REAR"), CameraFacing::Backward));
    if (!RecordingWriter::writeFile(two_tracks, two, error))
        return false;

    if (!RecordingWriter::writeFile(front, baseOptions(kDurationMs), error))
        return false;
    RecordingOptions rear_options = baseOptions(kDurationMs);
    rear_options.video_tracks = {view(192, 144, QStringLiteral("REAR"), CameraFacing::Backward)};
    if (!RecordingWriter::writeFile(rear, rear_options, error))
        return false;

    if (!RecordingWriter::writeFile(short_clip, baseOptions(1000), error))
        return false;

    RecordingOptions with_sound = baseOptions(kLongDurationMs);
    with_sound.video_tracks = {view(160, 120, QStringLiteral("FRONT"), CameraFacing::Forward)};
    with_sound.audio = AudioTrack::Present;
    if (!RecordingWriter::writeFile(long_sound, with_sound, error))
        return false;

    RecordingOptions sensors = baseOptions(kDurationMs);
    sensors.video_tracks.clear();
    sensors.sensor_track = SensorTrack::Present;
    sensors.sensor_samples = {{0, SensorSampleEncoder::gSensor(127, 127, 127)}};
    if (!RecordingWriter::writeFile(sensor_only, sensors, error))
        return false;

    QFile whole(single);
    QFile cut(truncated);
    if (!whole.open(QIODevice::ReadOnly) || !cut.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("cannot write the truncated clip");
        return false;
    }
    cut.write(whole.read(whole.size() / 2));
    cut.close();

    QFile text(not_video);
    if (!text.open(QIODevice::WriteOnly) || text.write("not a recording\n") < 0) {
        *error = QStringLiteral("cannot write the text file");
        return false;
    }
    QFile nothing(empty);
    if (!nothing.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("cannot write the empty file");
        return false;
    }
    nothing.close();
    if (!QDir().mkpath(directory) || ::mkfifo(QFile::encodeName(fifo).constData(), 0644) != 0) {
        *error = QStringLiteral("cannot make the folder or the named pipe");
        return false;
    }
    return true;
}

} // namespace trevano
