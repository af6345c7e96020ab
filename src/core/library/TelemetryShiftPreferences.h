#pragma once

#include <QString>

#include <cstdint>

namespace trevano {

// The telemetry shifts of recordings the library does not hold, in the viewer's preferences
// file, keyed by the recording's canonical path (a trip's by its first file's). The viewer
// and the command line read the same file.
class TelemetryShiftPreferences {
public:
    // The preferences file to keep them in.
    explicit TelemetryShiftPreferences(QString settings_path);

    // The viewer's preferences file (QSettings' user file for the viewer's organisation and
    // application name), whichever program asks.
    static QString defaultPath();

    // The key a recording is kept under: its canonical path, or its clean absolute path
    // when the file is not there.
    static QString keyOf(const QString& recording_path);

    // The shift kept for the recording; 0 when none is.
    std::int32_t shift(const QString& recording_path) const;
    // Keeps the (clamped) shift, 0 forgetting it. Empty, or why it could not be kept (a
    // sentence naming the file).
    QString setShift(const QString& recording_path, std::int32_t shift_ms) const;

    const QString& path() const { return settings_path_; }

private:
    QString settings_path_;
};

} // namespace trevano
