#pragma once

#include "core/sensor/RecordingFileMode.h"

#include <QString>
#include <QStringList>

namespace trevano::cli {

// FILE [--single-file] plus the given extra switches, shared by the commands that read a
// recording's sensor track.
struct SensorFileArguments {
    QString path;
    RecordingFileMode mode = RecordingFileMode::TwoFile;
    QStringList switches; // extra switches seen, e.g. "--timeline"

    // Returns an error text, empty on success.
    QString parse(const QStringList& arguments, const QStringList& allowed_switches);
};

} // namespace trevano::cli
