#pragma once

#include "core/sensor/RecordingFileMode.h"
#include "core/sensor/SensorTrackExtractor.h"
#include "core/sensor/SensorTrackReader.h"

#include <QString>
#include <QStringList>
#include <QTextStream>

#include <optional>

namespace trevano::cli {

// FILE [--single-file] plus the given extra switches, shared by the commands that read a
// recording's sensor track.
struct SensorFileArguments {
    QString path;
    RecordingFileMode mode = RecordingFileMode::TwoFile;
    QStringList switches; // extra switches seen, e.g. "--timeline"

    // Returns an error text, empty on success.
    QString parse(const QStringList& arguments, const QStringList& allowed_switches);

    // Why a file the reader found unreadable was: what completes "cannot read FILE: ...".
    // "no such file", "not a regular file" (a pipe, device or socket) and the like when it
    // could not be opened, else that it holds no movie box.
    static QString unreadableReason(const SensorTrackReadResult& read);

    // Parses the arguments and reads the file's sensor track into data. Nothing when the
    // track was read (or the file holds none); otherwise the command's exit code, its
    // message written to err: 2 for bad arguments, 1 for a file that cannot be read.
    std::optional<int> parseAndExtract(const char* command, const QStringList& arguments,
                                       const QStringList& allowed_switches, SensorData& data,
                                       SensorExtractionResult& result, QTextStream& err);
};

} // namespace trevano::cli
