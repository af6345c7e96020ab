#pragma once

#include "DrivingFixtures.h"
#include "TelemetryFixtures.h"

#include "core/recording/RecordingWriter.h"

#include <QString>

// A drive of DriveScript written as a recording by the recorder's writer: its data track
// only, the samples of a sensor mounted upright that rattles a little (0.03 g), as real
// ones do; without acceleration, only the fixes.
namespace trevano::test {

inline QString writeDriveRecording(const QString& path, const DriveScript& drive, bool with_acceleration = true) {
    RecordingOptions options = telemetryOnly();
    options.sensor_track = SensorTrack::Present;
    SensorReadout readout;
    readout.noise_g = 0.03;
    options.sensor_samples = drive.recorderSamples(readout, with_acceleration);
    QString error;
    if (!RecordingWriter::writeFile(path, options, &error))
        qFatal("%s", qPrintable(error));
    return path;
}

} // namespace trevano::test
