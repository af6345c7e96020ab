// Sensor track reading and sample decoding.
//
// ReadSensorTrack walks the box tree with positioned reads; WholeFileByteScan reads the
// whole file, then scans its bytes for the box names: the plainest way to find the track,
// measured in the same run as the reference. Both read the
// same 60-second 1280x720 front recording, written once per run; the page cache is warm
// after the first iteration.

#include "core/common/ByteOrder.h"
#include "core/recording/MediaLibraryLog.h"
#include "core/recording/RecordingWriter.h"
#include "core/recording/SensorSampleEncoder.h"
#include "core/sensor/SensorSampleDecoder.h"
#include "core/sensor/SensorTrackReader.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

using namespace trevano;

namespace {

struct Fixture {
    QTemporaryDir dir;
    QString path;
};

const Fixture& recording() {
    static const std::unique_ptr<Fixture> fixture = [] {
        auto f = std::make_unique<Fixture>();
        quietMediaLibraryLog();
        RecordingRequest r;
        r.kind_word = QStringLiteral("rec");
        r.start_time = QDateTime(QDate(2014, 10, 23), QTime(12, 35, 19));
        r.duration_s = 60;
        r.layout = RecordingLayout::FrontRearPair;
        r.constant_rate_factor = 8; // a recorder's bit rate: tens of MB per minute
        const RecordingFiles files = RecordingWriter::writeRecording(f->dir.path(), r);
        if (!files.ok())
            qFatal("%s", qPrintable(files.error));
        f->path = files.front_path;
        return f;
    }();
    return *fixture;
}

// The reference: the whole file in memory, then forward byte scans for the box names.
std::size_t scanWholeFile(const QString& path, SampleStore& store) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const qint64 size = file.size();
    std::vector<unsigned char> buffer(std::size_t(size) + 1, 0);
    file.read(reinterpret_cast<char*>(buffer.data()), size);
    const auto find = [&](std::size_t from, const char* name) -> std::size_t {
        for (std::size_t i = from; i + 4 <= std::size_t(size); ++i)
            if (std::memcmp(buffer.data() + i, name, 4) == 0)
                return i;
        return std::size_t(-1);
    };
    const std::size_t moov = find(0, "moov");
    if (moov == std::size_t(-1))
        return 0;
    const std::size_t nmhd = find(moov + 3, "nmhd");
    if (nmhd == std::size_t(-1))
        return 0;
    const std::size_t stco = find(nmhd, "stco");
    const std::uint32_t count =
        std::min<std::uint32_t>(be32(&buffer[stco + 8]), std::uint32_t((std::size_t(size) - stco - 12) / 4));
    store.setSampleCount(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t offset = be32(&buffer[stco + 12 + 4 * i]);
        if (offset + 128 > std::size_t(size))
            continue;
        if (buffer[offset] == 'G')
            std::memcpy(store.slot(i).data.data(), &buffer[offset], 128);
        else if (buffer[offset] == 'M')
            std::memcpy(store.slot(i).data.data(), &buffer[offset], 18);
    }
    const std::size_t stts = find(nmhd, "stts");
    const std::uint32_t entries = be32(&buffer[stts + 8]);
    std::uint32_t total = 0;
    std::size_t k = 0;
    if (count > 0)
        store.slot(0).time_ms = 0;
    for (std::uint32_t e = 0; e + 1 < entries; ++e) {
        const std::uint32_t n = be32(&buffer[stts + 12 + 8 * e]);
        const std::uint32_t delta = be32(&buffer[stts + 16 + 8 * e]);
        for (std::uint32_t s = 0; s < n && k + 1 < count; ++s) {
            total += delta;
            store.slot(++k).time_ms = total;
        }
    }
    return std::size_t(size);
}

void ReadSensorTrack(benchmark::State& state) {
    const Fixture& f = recording();
    auto store = std::make_unique<SampleStore>();
    SensorTrackReadResult r;
    for (auto _ : state) {
        r = SensorTrackReader::read(f.path, RecordingFileMode::TwoFile, *store);
        benchmark::DoNotOptimize(store->slot(0).data[0]);
    }
    state.counters["samples"] = r.sample_count;
    state.counters["file_MB"] = double(r.file_size) / 1e6;
    state.counters["bytes_read"] = double(r.bytes_read);
    state.counters["read_percent"] = 100.0 * double(r.bytes_read) / double(r.file_size);
}
BENCHMARK(ReadSensorTrack)->Unit(benchmark::kMicrosecond);

void WholeFileByteScan(benchmark::State& state) {
    const Fixture& f = recording();
    auto store = std::make_unique<SampleStore>();
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = scanWholeFile(f.path, *store);
        benchmark::DoNotOptimize(store->slot(0).data[0]);
    }
    state.counters["samples"] = store->sampleCount();
    state.counters["bytes_read"] = double(bytes);
}
BENCHMARK(WholeFileByteScan)->Unit(benchmark::kMicrosecond);

// 11 200 samples (about 17 minutes of recording), one GPS fix per ten G-sensor samples.
void DecodeFullStore(benchmark::State& state) {
    constexpr std::uint32_t kSamples = 11200;
    auto store = std::make_unique<SampleStore>();
    store->setSampleCount(kSamples);
    const QDateTime start(QDate(2014, 5, 23), QTime(12, 0), Qt::UTC);
    for (std::size_t i = 0; i < kSamples; ++i) {
        const QByteArray bytes = i % 11 == 1
                                     ? SensorSampleEncoder::gps(SensorSampleEncoder::rmcSentence(
                                           start.addSecs(qint64(i / 11)), 'A', 37.38, -121.97, 30.5, 84.4))
                                     : SensorSampleEncoder::gSensor(std::uint8_t(i), 127, 190);
        store->slot(i).time_ms = std::uint32_t(i * 91);
        std::memcpy(store->slot(i).data.data(), bytes.constData(), std::size_t(bytes.size()));
    }
    GSensorList g;
    GpsList gps;
    for (auto _ : state) {
        g.clear();
        gps.clear();
        const SensorDecodeResult r = SensorSampleDecoder::decode(*store, DecimalCommaMode::Point, g, gps);
        if (!r.ok())
            state.SkipWithError(qPrintable(r.error));
    }
    state.counters["gsensor"] = double(g.size());
    state.counters["gps"] = double(gps.size());
}
BENCHMARK(DecodeFullStore)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
