// Library benchmarks: indexing a folder of 100 one-minute recordings (10 Hz G-sensor,
// 1 Hz GPS, tiny video) against reading every file whole, the raw insert rate, and
// searches over a library of 1 000 recordings and 700 000 samples.
//
//   build/bench/library/bench_library --benchmark_min_time=1

#include "LibraryFixture.h"

#include "core/library/FolderScanner.h"
#include "core/library/Library.h"
#include "core/library/LibraryRecordReader.h"
#include "core/recording/RecordingWriter.h"
#include "core/recording/SensorSampleEncoder.h"

#include <QDir>
#include <QFile>

#include <benchmark/benchmark.h>

using namespace trevano;
using namespace trevano::test;

namespace {

constexpr int kRecordings = 100;
constexpr int kSecondsPerRecording = 60;

QString dataFolder() {
    return QStringLiteral(TREVANO_BENCH_DATA);
}

// 100 recordings of one minute: real-size sensor tracks, 160x120 video at 2 fps.
QString recordingFolder() {
    const QString folder = dataFolder() + QStringLiteral("/card");
    const QString done_mark = folder + QStringLiteral("/.complete");
    if (QFile::exists(done_mark))
        return folder;
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QDateTime start(QDate(2014, 10, 23), QTime(8, 0, 0));
    for (int r = 0; r < kRecordings; ++r) {
        RecordingOptions options;
        options.video_tracks = {VideoTrackOptions{160, 120, QStringLiteral("FRONT"), CameraFacing::Forward}};
        options.frames_per_second = 2;
        options.keyframe_interval_frames = 20;
        options.duration_ms = kSecondsPerRecording * 1000;
        const QDateTime time = start.addSecs(r * 60);
        options.start_time = time;
        for (int s = 0; s < kSecondsPerRecording; ++s) {
            for (int k = 0; k < 10; ++k) {
                const auto t = std::uint32_t(s * 1000 + k * 100);
                options.sensor_samples.push_back(
                    {t, SensorSampleEncoder::gSensor(std::uint8_t(120 + (s + k + r) % 20), 127, 190)});
                if (k == 0)
                    options.sensor_samples.push_back(
                        {t + 50, SensorSampleEncoder::gps(SensorSampleEncoder::rmcSentence(
                                     time.toUTC().addSecs(s), 'A', 37.5 + s * 1e-4, 127.0 + r * 1e-3,
                                     20.0 + s, 90))});
            }
        }
        const QString kind = r % 10 == 0 ? QStringLiteral("evt") : QStringLiteral("rec");
        const QString path =
            folder + QLatin1Char('/') + RecordingWriter::recordingStem(kind, time) + "_1.mp4";
        QString error;
        if (!RecordingWriter::writeFile(path, options, &error))
            qFatal("cannot write %s: %s", qPrintable(path), qPrintable(error));
    }
    QFile mark(done_mark);
    if (!mark.open(QIODevice::WriteOnly))
        qFatal("cannot mark %s", qPrintable(done_mark));
    return folder;
}

QList<BuildEntry> entriesOf(const FolderList& records, qint64* total_bytes) {
    QList<BuildEntry> entries;
    *total_bytes = 0;
    for (const auto& record : records) {
        entries << BuildEntry{record.name, record.path, record.time, QString::number(record.size_bytes)};
        *total_bytes += record.size_bytes;
    }
    return entries;
}

// The folder scan and the whole build, as MakeDB with every row checked; with the
// argument 0 without looking for driving events (what finding them costs the build).
void BM_IndexFolder(benchmark::State& state) {
    const QString folder = recordingFolder();
    const QString database = dataFolder() + QStringLiteral("/index.db");
    BuildOptions options;
    if (state.range(0) == 0)
        options.event_detection.reset();
    BuildResult result;
    qint64 file_bytes = 0;
    for (auto _ : state) {
        qint64 total = 0;
        const QList<BuildEntry> entries = entriesOf(FolderScanner::scan(folder), &total);
        file_bytes = total;
        result = Library::build(database, entries, LibraryRecordReader::reader(), options);
    }
    state.counters["driving_events"] = double(result.driving_events);
    state.counters["recordings"] = result.recordings;
    state.counters["rows"] = double(result.samples);
    state.counters["rows_per_s"] =
        benchmark::Counter(double(result.samples), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["bytes_read"] = double(result.bytes_read);
    state.counters["file_bytes"] = double(file_bytes);
    state.counters["read_ratio"] = double(result.bytes_read) / double(file_bytes);
}
BENCHMARK(BM_IndexFolder)->ArgName("with_events")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The old way for comparison: every file read whole into memory and searched for its
// chunk offset table, before a single row is written.
void BM_ReadEveryFileWhole(benchmark::State& state) {
    const QString folder = recordingFolder();
    qint64 total = 0;
    const QList<BuildEntry> entries = entriesOf(FolderScanner::scan(folder), &total);
    for (auto _ : state) {
        qint64 found = 0;
        for (const auto& entry : entries) {
            QFile file(QDir(entry.folder).filePath(entry.name));
            if (!file.open(QIODevice::ReadOnly))
                state.SkipWithError("cannot open a recording");
            const QByteArray bytes = file.readAll();
            found += bytes.indexOf("stco", bytes.indexOf("nmhd")) >= 0;
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["bytes_read"] = double(total);
}
BENCHMARK(BM_ReadEveryFileWhole)->Unit(benchmark::kMillisecond)->UseRealTime();

// Database work alone: 100 recordings of 660 records each, served from memory.
void BM_InsertRows(benchmark::State& state) {
    FakeRecordings recordings;
    QList<BuildEntry> entries;
    for (int r = 0; r < kRecordings; ++r) {
        const QString name = QStringLiteral("rec_141023_%1_1.mp4").arg(r, 6, 10, QLatin1Char('0'));
        QList<QByteArray>& records = recordings.records_by_name[name];
        for (int s = 0; s < kSecondsPerRecording; ++s) {
            for (int k = 0; k < 10; ++k)
                records << gSensorRecord(std::uint8_t(100 + k), 127, 190);
            records << validFix("3730.0000", 'N', "12700.0000", 'E', "20.0");
        }
        entries << entry(name);
    }
    const QString database = dataFolder() + QStringLiteral("/insert.db");
    QDir().mkpath(dataFolder());
    BuildResult result;
    for (auto _ : state)
        result = Library::build(database, entries, recordings.reader());
    state.counters["rows_per_s"] =
        benchmark::Counter(double(result.samples), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_InsertRows)->Unit(benchmark::kMillisecond)->UseRealTime();

// A library of 1 000 recordings and 700 000 samples (630 G-sensor, 70 GPS each).
QString bigLibrary() {
    const QString database = dataFolder() + QStringLiteral("/search-1000.db");
    if (QFile::exists(database))
        return database;
    QDir().mkpath(dataFolder());
    FakeRecordings recordings;
    QList<BuildEntry> entries;
    const QDateTime start(QDate(2014, 1, 1), QTime(8, 0, 0));
    for (int r = 0; r < 1000; ++r) {
        const char* kinds[] = {"rec", "evt", "emg"};
        const QString name =
            QStringLiteral("%1_%2_1.mp4").arg(QLatin1String(kinds[r % 3])).arg(r, 13, 10, QLatin1Char('0'));
        QList<QByteArray>& records = recordings.records_by_name[name];
        for (int i = 0; i < 700; ++i) {
            if (i % 10 == 5) {
                const QByteArray knots = QByteArray::number(10 + (r * 7 + i) % 80) + ".0";
                records << validFix("3730.0000", 'N', "12700.0000", 'E', knots);
            } else {
                // Mostly gentle driving, the odd hard jolt.
                const bool jolt = (r * 31 + i) % 997 == 0;
                records << gSensorRecord(jolt ? 200 : std::uint8_t(117 + (r + i) % 20),
                                         jolt ? 195 : std::uint8_t(120 + i % 15), jolt ? 190 : 191);
            }
        }
        entries << entry(name, start.addSecs(qint64(r) * 3600 * 7));
    }
    Library::build(database, entries, recordings.reader());
    return database;
}

void runSearch(benchmark::State& state, const SearchCriteria& criteria) {
    const QString database_path = bigLibrary();
    qsizetype found = 0;
    for (auto _ : state) {
        found = Library::open(database_path).search(criteria).size();
    }
    state.counters["found"] = double(found);
}

void BM_SearchGSensor(benchmark::State& state) {
    SearchCriteria criteria;
    criteria.gsensor_filter = true;
    criteria.gx_above = criteria.gy_above = criteria.gz_above = 0.5;
    runSearch(state, criteria);
}
BENCHMARK(BM_SearchGSensor)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SearchGSensorDefaultThresholds(benchmark::State& state) {
    SearchCriteria criteria;
    criteria.gsensor_filter = true; // "0.0000" each: most samples qualify
    runSearch(state, criteria);
}
BENCHMARK(BM_SearchGSensorDefaultThresholds)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SearchSpeed(benchmark::State& state) {
    SearchCriteria criteria;
    criteria.speed_filter = true;
    criteria.speed_above_mph = 100;
    runSearch(state, criteria);
}
BENCHMARK(BM_SearchSpeed)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SearchEverything(benchmark::State& state) {
    SearchCriteria criteria;
    criteria.kind_filter = true;
    criteria.normal = criteria.manual = true;
    criteria.date_filter = true;
    criteria.from = QDate(2014, 1, 1);
    criteria.to = QDate(2014, 12, 31);
    criteria.gsensor_filter = true;
    criteria.gx_above = criteria.gy_above = criteria.gz_above = 0.1;
    criteria.speed_filter = true;
    criteria.speed_above_mph = 20;
    runSearch(state, criteria);
}
BENCHMARK(BM_SearchEverything)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SearchListAll(benchmark::State& state) {
    runSearch(state, SearchCriteria{});
}
BENCHMARK(BM_SearchListAll)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
