#pragma once

#include "core/telemetry/TelemetryReader.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>

namespace trevano {

struct Mp4Movie;

// Formats the program does not read itself, read by ExifTool when it is installed: it
// knows the GPS records of many cameras. The tool runs as a separate process, only for
// files whose box outline holds something the native readers did not explain (a track
// that is neither picture nor sound, or a top-level box of a camera's own), so a library
// of plain video files never starts a process.
//
//     const ExifToolTelemetryReader exiftool;
//     if (exiftool.claims(file)) show(exiftool.read(file).telemetry);
class ExifToolTelemetryReader final : public TelemetryReader {
public:
    // program: the tool to run, empty for exiftool found on PATH (looked up once).
    explicit ExifToolTelemetryReader(QString program = {},
                                     std::chrono::milliseconds time_limit = kDefaultTimeLimit,
                                     qint64 max_output_bytes = kDefaultMaxOutputBytes);

    QString name() const override;
    bool claims(TelemetryFile& file) const override;
    TelemetryReadResult read(TelemetryFile& file) const override;

    // Whether the outline holds a box or track the native readers may not know: a track
    // that is neither video nor sound, or a top-level box other than the ones every MP4
    // or QuickTime file has. Files that are no MP4 at all (no ftyp, no moov) never do.
    static bool hasUnexplainedBoxes(const Mp4Movie& movie);

    // The fixes and acceleration samples of the tool's JSON output (-j -n -G3:4 -a -ee).
    // An error when the text is not the tool's JSON; telemetry may be empty otherwise.
    static TelemetryReadResult fromJson(const QByteArray& json);

    // The tool's arguments before the file's path.
    static QStringList arguments();

    // exiftool on PATH, empty when it is not installed.
    static const QString& installedProgram();

    static inline const QString kName = QStringLiteral("ExifTool");
    // A tool that has not answered in this time is stopped: a hung process must not hold
    // the library's indexing.
    static constexpr std::chrono::milliseconds kDefaultTimeLimit{20000};
    // A GPS track of a day's driving at 10 Hz is a few tens of megabytes of JSON.
    static constexpr qint64 kDefaultMaxOutputBytes = 64ll * 1024 * 1024;

private:
    QString m_program;
    std::chrono::milliseconds m_time_limit;
    qint64 m_max_output_bytes;
};

} // namespace trevano
