// Telemetry reading through the registry, per format the recording writer can produce:
// the recorder's data track and a GoPro-style 'gpmd' track of GPMF samples (GPS5 at 18 Hz,
// one sample a second). Each is read from a 1-minute file and from a file of about 1 GB.
//
// The files hold the telemetry of their length (60 s, and 1000 s for the large one) but
// no pictures: the video a camera would have written is a hole of the same size between
// the media data and the movie box (a sparse 'free' box, so a 1 GB file is written in a
// moment and takes no disk space). The box walk must step over it as over real video. The
// counters show how much of the file a read touches; the page cache is warm after the
// first iteration. The files are deleted when the run ends.
//
//     build/bin/bench_telemetry --benchmark_counters_tabular=true

#include "TelemetryFixtures.h"

#include "core/common/ByteOrder.h"
#include "core/recording/DemoDrive.h"
#include "core/recording/MediaLibraryLog.h"
#include "core/recording/RecordingWriter.h"
#include "core/telemetry/TelemetryReaderRegistry.h"
#include "core/telemetry/readers/ExifToolTelemetryReader.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>

using namespace trevano;
using test::box;
using test::sampleEntry;

namespace {

enum class Format { Recorder, Gpmf, Camm, TextTrack, LogBoxes };

// A recorder writes about 8 Mbit/s: a minute is some 60 MB.
constexpr std::uint64_t kVideoBytesPerSecond = 1'000'000;
constexpr std::uint64_t kLargeFileBytes = 1'000'000'000;

// One second of GPS as a GoPro camera stores it: 18 positions, scaled integers.
QByteArray gpmfSecond(int second) {
    QByteArray scale;
    for (std::uint32_t s : {10000000u, 10000000u, 1000u, 1000u, 100u})
        test::appendBe32(scale, s);
    QByteArray fixes;
    for (int i = 0; i < 18; ++i) {
        const double t = second + i / 18.0;
        test::appendBe32(fixes, std::uint32_t(std::int32_t(std::lround((47.3769 + t * 1e-4) * 1e7))));
        test::appendBe32(fixes, std::uint32_t(std::int32_t(std::lround((8.5417 + t * 1e-4) * 1e7))));
        test::appendBe32(fixes, std::uint32_t(std::int32_t(420000)));
        test::appendBe32(fixes, 13890u);
        test::appendBe32(fixes, 13900u);
    }
    const QDateTime utc = QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC).addSecs(second);
    QByteArray stream = test::gpmfRecord("STNM", 'c', 1, 3, "GPS");
    stream +=
        test::gpmfRecord("GPSU", 'U', 16, 1, utc.toString(QStringLiteral("yyMMddHHmmss.zzz")).toLatin1());
    stream += test::gpmfRecord("GPSF", 'L', 4, 1, QByteArray("\0\0\0\3", 4));
    stream += test::gpmfRecord("SCAL", 'l', 4, 5, scale);
    stream += test::gpmfRecord("GPS5", 'l', 20, 18, fixes);
    const QByteArray strm = test::gpmfRecord("STRM", '\0', 1, std::uint16_t(stream.size()), stream);
    return test::gpmfRecord("DEVC", '\0', 1, std::uint16_t(strm.size()), strm);
}

template <typename T> QByteArray le(T value) {
    return test::littleEndian(value);
}

QByteArray rmcAt(int second) {
    const QTime t = QTime(12, 0).addSecs(second);
    return QStringLiteral("$GPRMC,%1.00,A,4807.%2,N,01131.000,E,022.4,084.4,010524,,,A")
        .arg(t.toString(QStringLiteral("HHmmss")))
        .arg(second % 1000, 3, 10, QLatin1Char('0'))
        .toLatin1();
}

// One second of a phone's motion track: a full GPS record and ten acceleration packets.
std::vector<SensorSample> cammSecond(int second) {
    std::vector<SensorSample> samples;
    samples.push_back(
        {std::uint32_t(second) * 1000, le<quint16>(0) + le<quint16>(6) + le<double>(1.4e9 + second) +
                                           le<qint32>(3) + le<double>(48.1 + second * 1e-5) +
                                           le<double>(11.5) + le<float>(500) + le<float>(3) + le<float>(3) +
                                           le<float>(5) + le<float>(5) + le<float>(0) + le<float>(1)});
    for (int k = 0; k < 10; ++k)
        samples.push_back(
            {std::uint32_t(second) * 1000 + std::uint32_t(k) * 100 + 50,
             le<quint16>(0) + le<quint16>(3) + le<float>(0.1f) + le<float>(0.2f) + le<float>(9.8f)});
    return samples;
}

RecordingOptions telemetryOnly(Format format, int seconds) {
    RecordingOptions o;
    o.video_tracks.clear();
    o.duration_ms = seconds * 1000;
    if (format == Format::Recorder) {
        RecordingRequest request;
        request.start_time = QDateTime(QDate(2024, 5, 1), QTime(12, 0));
        request.duration_s = seconds;
        o.sensor_samples = DemoDrive(request).samples();
    } else if (format == Format::Camm) {
        o.sensor_track = SensorTrack::Absent;
        MetadataTrackOptions camm;
        camm.sample_entry = sampleEntry("camm");
        for (int s = 0; s < seconds; ++s)
            for (SensorSample& sample : cammSecond(s))
                camm.samples.push_back(std::move(sample));
        camm.samples_per_chunk = 11;
        o.metadata_tracks.push_back(camm);
    } else if (format == Format::TextTrack) {
        o.sensor_track = SensorTrack::Absent;
        MetadataTrackOptions text;
        text.sample_entry = sampleEntry("tx3g");
        text.handler = "text";
        text.media_header = MediaHeaderBox::Generic;
        for (int s = 0; s < seconds; ++s) {
            const QByteArray sentence = rmcAt(s);
            QByteArray sample(2, '\0');
            qToBigEndian<quint16>(quint16(sentence.size()), sample.data());
            text.samples.push_back({std::uint32_t(s) * 1000, sample + sentence});
        }
        o.metadata_tracks.push_back(text);
    } else if (format == Format::LogBoxes) {
        o.sensor_track = SensorTrack::Absent;
        o.camera_boxes = [seconds](std::uint64_t) {
            QByteArray log;
            QByteArray gsensor;
            for (int s = 0; s < seconds; ++s) {
                log += '[' + QByteArray::number(qint64(1714564800000) + s * 1000) + ']' + rmcAt(s) + "\r\n";
                for (int k = 0; k < 10; ++k) {
                    QByteArray record(10, '\0');
                    qToBigEndian<quint32>(quint32(s * 1000 + k * 100), record.data());
                    qToBigEndian<qint16>(qint16(128), record.data() + 8);
                    gsensor += record;
                }
            }
            return CameraBoxes{box("free", box("gps ", log) + box("3gf ", gsensor)), {}};
        };
    } else {
        o.sensor_track = SensorTrack::Absent;
        MetadataTrackOptions gpmd;
        gpmd.sample_entry = sampleEntry("gpmd");
        gpmd.media_header = MediaHeaderBox::Generic;
        for (int s = 0; s < seconds; ++s)
            gpmd.samples.push_back({std::uint32_t(s) * 1000, gpmfSecond(s)});
        gpmd.samples_per_chunk = 1;
        o.metadata_tracks.push_back(gpmd);
    }
    return o;
}

// Moves the movie box (written after the media data) to the end of the file and leaves a
// sparse 'free' box of the video's size in its place.
bool padToSize(const QString& path, std::uint64_t total_bytes) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const QByteArray bytes = file.readAll();
    qsizetype at = 0;
    qsizetype moov = -1;
    while (at + 8 <= bytes.size()) {
        const std::uint32_t size = be32(bytes.constData() + at);
        if (bytes.mid(at + 4, 4) == "moov") {
            moov = at;
            break;
        }
        if (size < 8)
            return false;
        at += size;
    }
    if (moov < 0)
        return false;
    const QByteArray movie = bytes.mid(moov);
    if (total_bytes < std::uint64_t(bytes.size()) + 16)
        return true;
    const std::uint64_t gap = total_bytes - std::uint64_t(bytes.size());
    QByteArray header;
    test::appendBe32(header, 1); // a 64-bit size follows
    header.append("free");
    test::appendBe32(header, std::uint32_t(gap >> 32));
    test::appendBe32(header, std::uint32_t(gap));
    if (!file.resize(moov) || !file.seek(moov) || file.write(header) != header.size())
        return false;
    if (!file.resize(qint64(moov) + qint64(gap)) || !file.seek(qint64(moov) + qint64(gap)))
        return false;
    return file.write(movie) == movie.size();
}

struct Fixture {
    QTemporaryDir dir;
    std::map<std::pair<Format, bool>, QString> paths;
};

Fixture& fixture() {
    static const std::unique_ptr<Fixture> f = [] {
        quietMediaLibraryLog();
        auto fixture = std::make_unique<Fixture>();
        // TREVANO_BENCH_KEEP=1 leaves the files for a look with other tools.
        fixture->dir.setAutoRemove(qEnvironmentVariableIntValue("TREVANO_BENCH_KEEP") == 0);
        return fixture;
    }();
    return *f;
}

const QString& file(Format format, bool large) {
    Fixture& f = fixture();
    QString& path = f.paths[{format, large}];
    if (path.isEmpty()) {
        const int seconds = large ? 1000 : 60;
        path = f.dir.filePath(QStringLiteral("%1-%2.mp4").arg(int(format)).arg(large ? "1GB" : "1min"));
        QString error;
        if (!RecordingWriter::writeFile(path, telemetryOnly(format, seconds), &error))
            qFatal("%s", qPrintable(error));
        if (!padToSize(path, large ? kLargeFileBytes : seconds * kVideoBytesPerSecond))
            qFatal("cannot pad %s", qPrintable(path));
    }
    return path;
}

void report(benchmark::State& state, const TelemetryResult& r) {
    state.counters["fixes"] = double(r.telemetry.fixes.size());
    state.counters["accel"] = double(r.telemetry.acceleration.size());
    state.counters["file_MB"] = double(r.file_size) / 1e6;
    state.counters["bytes_read"] = double(r.bytes_read);
    state.counters["read_ppm"] = 1e6 * double(r.bytes_read) / double(r.file_size);
    state.SetLabel(r.telemetry.format_name.isEmpty() ? "no reader" : r.telemetry.format_name.toStdString());
}

// range(0): the format (0 the recorder's track, 1 a gpmd track, 2 a camm track, 3 a text
// track, 4 a camera's log boxes); range(1): 0 one minute, 1 about 1 GB.
void ReadTelemetry(benchmark::State& state) {
    const auto format = static_cast<Format>(state.range(0));
    const QString& path = file(format, state.range(1) != 0);
    TelemetryResult r;
    for (auto _ : state) {
        r = TelemetryReaderRegistry::nativeOnly().read(path);
        benchmark::DoNotOptimize(r.telemetry.fixes.data());
    }
    report(state, r);
}
BENCHMARK(ReadTelemetry)
    ->ArgNames({"format", "1GB"})
    ->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// The same gpmd files through the ExifTool fallback alone, for comparison (a process
// per file); skipped when the tool is not installed.
void ReadTelemetryWithExifTool(benchmark::State& state) {
    if (ExifToolTelemetryReader::installedProgram().isEmpty()) {
        state.SkipWithError("exiftool is not installed");
        return;
    }
    static const TelemetryReaderRegistry fallback_only([] {
        TelemetryReaderRegistry::Readers readers;
        readers.fallback = std::make_unique<ExifToolTelemetryReader>();
        return readers;
    }());
    const QString& path = file(Format::Gpmf, state.range(0) != 0);
    TelemetryResult r;
    for (auto _ : state)
        r = fallback_only.read(path);
    report(state, r);
}
BENCHMARK(ReadTelemetryWithExifTool)->ArgName("1GB")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
