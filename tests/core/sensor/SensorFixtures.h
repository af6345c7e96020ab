#pragma once

// Fixture helpers for the sensor tests: sample lists and small files written by the
// project's recording writer at test time.

#include "core/recording/DemoDrive.h"
#include "core/recording/RecordingWriter.h"
#include "core/recording/SensorSampleEncoder.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

namespace trevano::fixtures {

// Options for a file with only the data track: written in milliseconds.
inline RecordingOptions sensorOnly(std::vector<SensorSample> samples) {
    RecordingOptions options;
    options.video_tracks.clear();
    options.sensor_samples = std::move(samples);
    return options;
}

inline QByteArray validRmc(const char* time, const char* lat, const char* ns, const char* lon, const char* ew,
                           const char* knots, const char* course, const char* date) {
    return QByteArray("$GPRMC,") + time + ",A," + lat + ',' + ns + ',' + lon + ',' + ew + ',' + knots + ',' +
           course + ',' + date + ",,,A*00";
}

// Interleaved like the recorder: per second an 'M' at +0, a 'G' at +50, 'M's every 100 ms.
inline std::vector<SensorSample> interleaved(int seconds) {
    std::vector<SensorSample> samples;
    for (int s = 0; s < seconds; ++s) {
        for (int k = 0; k < 10; ++k) {
            const auto t = static_cast<std::uint32_t>(s * 1000 + k * 100);
            samples.push_back({t, SensorSampleEncoder::gSensor(std::uint8_t(100 + k), std::uint8_t(s), 190)});
            if (k == 0)
                samples.push_back(
                    {t + 50, SensorSampleEncoder::gps(validRmc("123519.000", "3723.2475", "N", "12158.3416",
                                                               "W", "10.0", "84.4", "230514"))});
        }
    }
    return samples;
}

// A recording of the given length as far as its data track goes: the simulated drive's
// samples for every second (11 a second: 10 'M', one 'G', 'V' fixes for the first three
// seconds), with a one-frame 32x32 video track so the file is a whole recording that is
// quick to write however long the data track runs.
inline RecordingOptions longDrive(int seconds) {
    RecordingRequest request;
    request.start_time = QDateTime(QDate(2014, 10, 23), QTime(12, 35, 19));
    request.duration_s = seconds;
    request.invalid_gps_seconds = 3;
    RecordingOptions options;
    options.sensor_samples = DemoDrive(request).samples();
    options.video_tracks = {VideoTrackOptions{32, 32, QStringLiteral("FRONT")}};
    options.frames_per_second = 1;
    options.duration_ms = 1000;
    return options;
}

inline QString write(const QTemporaryDir& dir, const QString& name, const RecordingOptions& options) {
    const QString path = dir.filePath(name);
    QString error;
    if (!RecordingWriter::writeFile(path, options, &error))
        qFatal("fixture %s: %s", qPrintable(name), qPrintable(error));
    return path;
}

inline QByteArray readAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return f.readAll();
}

inline void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

inline quint32 be32(const QByteArray& b, qsizetype at) {
    return (quint32(quint8(b[at])) << 24) | (quint32(quint8(b[at + 1])) << 16) |
           (quint32(quint8(b[at + 2])) << 8) | quint32(quint8(b[at + 3]));
}

inline void putBe32(QByteArray& b, qsizetype at, quint32 v) {
    b[at] = char(v >> 24);
    b[at + 1] = char(v >> 16);
    b[at + 2] = char(v >> 8);
    b[at + 3] = char(v);
}

// Offset of the size field of the first box of the given type inside the movie box
// (found by walking the tree, so media bytes cannot be mistaken for it). -1 if absent.
inline qsizetype findBox(const QByteArray& file, const char* path_of_types) {
    // path like "moov/trak/mdia/minf/stbl/stco"; takes the first box of each type; for
    // "moov/trak#2/..." the third trak.
    qsizetype begin = 0;
    qsizetype end = file.size();
    qsizetype found = -1;
    for (const QByteArray& step : QByteArray(path_of_types).split('/')) {
        QByteArray type = step;
        int skip = 0;
        if (const qsizetype hash = step.indexOf('#'); hash >= 0) {
            type = step.left(hash);
            skip = step.mid(hash + 1).toInt();
        }
        found = -1;
        for (qsizetype at = begin; at + 8 <= end;) {
            const quint32 size = be32(file, at);
            if (size < 8)
                return -1;
            if (file.mid(at + 4, 4) == type && skip-- == 0) {
                found = at;
                break;
            }
            at += size;
        }
        if (found < 0)
            return -1;
        const bool full_box = type == "stsd" || type == "dref";
        begin = found + 8 + (full_box ? 8 : 0);
        end = found + be32(file, found);
    }
    return found;
}

} // namespace trevano::fixtures
