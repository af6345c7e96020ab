#pragma once

#include "core/library/LibraryBuilder.h"
#include "core/library/LibraryRecordReader.h"
#include "core/recording/RecordingWriter.h"
#include "core/recording/SensorSampleEncoder.h"

#include <QDir>
#include <QList>
#include <QTest>

#include <array>
#include <cstdint>

// A small library for the report tests: sensor-only recordings written by the recording
// writer (real data tracks, no video, so they are quick) and indexed by the library build.
namespace trevano::test {

// One recording of the fixture: its G-sensor samples as raw axis counts, and optional
// GPS sentences (which must not count in the G-sensor figures).
struct FixtureRecording {
    QString name; // e.g. "rec_141023_081204_1.mp4"
    QList<std::array<std::uint8_t, 3>> g_counts;
    int gps_fixes = 0;
};

inline QByteArray fixtureFix(int second) {
    const QDateTime utc(QDate(2014, 10, 23), QTime(8, 12, second % 60), Qt::UTC);
    return SensorSampleEncoder::gps(
        SensorSampleEncoder::rmcSentence(utc, 'A', 37.5 + second * 1e-4, 127.0, 20, 90));
}

// Writes the recordings into folder and builds folder/blackbox.db from them with the
// library's own record reader.
inline QString buildFixtureLibrary(const QString& folder, const QList<FixtureRecording>& recordings) {
    QList<BuildEntry> entries;
    for (const FixtureRecording& recording : recordings) {
        RecordingOptions options;
        options.video_tracks.clear();
        options.duration_ms = 1000;
        std::uint32_t time_ms = 0;
        int fixes = 0;
        for (const auto& counts : recording.g_counts) {
            options.sensor_samples.push_back(
                {time_ms, SensorSampleEncoder::gSensor(counts[0], counts[1], counts[2])});
            time_ms += 100;
            if (fixes < recording.gps_fixes) {
                options.sensor_samples.push_back({time_ms, fixtureFix(fixes++)});
            }
        }
        for (; fixes < recording.gps_fixes; ++fixes, time_ms += 100) {
            options.sensor_samples.push_back({time_ms, fixtureFix(fixes)});
        }
        options.start_time = QDateTime(QDate(2014, 10, 23), QTime(8, 12, 4));
        const QString path = QDir(folder).filePath(recording.name);
        QString error;
        if (!RecordingWriter::writeFile(path, options, &error))
            qFatal("fixture recording not written: %s", qPrintable(error));
        entries << BuildEntry{recording.name, folder, options.start_time,
                              QString::number(QFileInfo(path).size())};
    }
    const QString database_path = QDir(folder).filePath(QStringLiteral("blackbox.db"));
    const BuildResult result = LibraryBuilder(LibraryRecordReader::reader()).build(database_path, entries);
    qsizetype expected_rows = 0;
    for (const FixtureRecording& recording : recordings)
        expected_rows += recording.g_counts.size() + recording.gps_fixes;
    if (result.samples != expected_rows)
        qFatal("fixture library holds %lld rows instead of %lld", qint64(result.samples),
               qint64(expected_rows));
    return database_path;
}

// The three recordings most report tests use. Axis counts: 0 is -2.0 g, 254 is 2.0 g,
// 127 is 0, 159 is 0.5039 g, 95 is -0.5039 g, 190 is 0.9921 g.
inline QList<FixtureRecording> threeRecordings() {
    return {
        {QStringLiteral("rec_141023_081204_1.mp4"),
         {{0, 127, 190}, {254, 159, 190}, {127, 95, 190}, {159, 127, 190}},
         2},
        {QStringLiteral("evt_141023_081304_1.mp4"), {{127, 127, 190}, {127, 127, 190}}, 0},
        {QStringLiteral("emg_141023_081404_1.mp4"), {{190, 160, 64}}, 1},
    };
}

} // namespace trevano::test
