// Scanning a card of 2 000 files of three makes: a Novatek-family card's 1-minute front and
// rear files (1 200), a BlackVue card's minutes with their GPS logs (400) and a car's
// four cameras (400). Each file is a tiny MP4 (a movie header saying 60 s behind a small
// media box), so the walk sees real names and the duration read real boxes. Measured warm
// (the folder and the files in the page cache after the first iteration):
//   - the walk, the layout rules and the grouping into recordings and trips;
//   - the same with each recording's first view's duration read from its movie header,
//     as the scan command does.
//
//     build/bin/bench_card_scan --benchmark_counters_tabular=true

#include "TelemetryFixtures.h"

#include "core/card/CardMovieDuration.h"
#include "core/card/CardRecording.h"
#include "core/card/CardScanner.h"
#include "core/card/CardTrip.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

using namespace trevano;
using test::be32;
using test::box;

namespace {

QByteArray tinyMovie(std::uint32_t duration_s) {
    QByteArray mvhd(4, '\0'); // version 0, no flags
    mvhd += be32(0) + be32(0) + be32(1000) + be32(duration_s * 1000);
    mvhd += QByteArray(80, '\0');
    return box("ftyp", QByteArray("isom") + be32(0x200) + QByteArray("isomiso2mp41")) +
           box("mdat", QByteArray(4096, '\0')) + box("moov", box("mvhd", mvhd));
}

bool write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly) &&
           file.write(bytes) == bytes.size();
}

// The card, written once for every benchmark of the run.
const QTemporaryDir& card() {
    static const std::unique_ptr<QTemporaryDir> dir = [] {
        auto made = std::make_unique<QTemporaryDir>();
        const QByteArray movie = tinyMovie(60);
        const QDateTime start(QDate(2023, 1, 1), QTime(8, 0, 0));
        bool ok = made->isValid();
        for (int minute = 0; ok && minute < 600; ++minute) {
            const QString stamp = start.addSecs(60 * minute).toString(QStringLiteral("yyyy_MMdd_HHmmss"));
            const QString number = QString::number(minute + 1).rightJustified(3, QLatin1Char('0'));
            ok = write(made->filePath(QStringLiteral("DCIM/Movie/%1_%2F.MP4").arg(stamp, number)), movie) &&
                 write(made->filePath(QStringLiteral("DCIM/Movie/%1_%2R.MP4").arg(stamp, number)), movie);
        }
        for (int minute = 0; ok && minute < 200; ++minute) {
            const QString stamp = start.addSecs(60 * minute).toString(QStringLiteral("yyyyMMdd_HHmmss"));
            ok = write(made->filePath(QStringLiteral("BlackVue/Record/%1_NF.mp4").arg(stamp)), movie) &&
                 write(made->filePath(QStringLiteral("BlackVue/Record/%1_N.gps").arg(stamp)), "$GPRMC");
        }
        for (int minute = 0; ok && minute < 100; ++minute) {
            const QString stamp = start.addSecs(60 * minute).toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
            for (const char* camera : {"front", "back", "left_repeater", "right_repeater"})
                ok =
                    ok &&
                    write(made->filePath(QStringLiteral("TeslaCam/RecentClips/%1-%2.mp4").arg(stamp, camera)),
                          movie);
        }
        if (!ok)
            qFatal("the benchmark card could not be written");
        return made;
    }();
    return *dir;
}

enum class Durations { Unknown, FromMovieHeader };

void scanCard(benchmark::State& state, Durations durations) {
    const QString root = card().path();
    std::size_t recordings_found = 0;
    int trips_found = 0;
    std::size_t durations_read = 0;
    for (auto _ : state) {
        CardScanResult scan = CardScanner().scan(root);
        std::vector<CardRecording> recordings = CardRecording::group(std::move(scan.files));
        CardRecording::attach(recordings, std::move(scan.side_files));
        CardDurationSource read_duration;
        if (durations == Durations::FromMovieHeader)
            read_duration = [&root](const QString& relative_path) {
                return CardMovieDuration::read(root + QLatin1Char('/') + relative_path);
            };
        trips_found = CardTrip::assign(recordings, CardTripOptions{}, read_duration);
        recordings_found = recordings.size();
        durations_read =
            std::size_t(std::count_if(recordings.begin(), recordings.end(),
                                      [](const CardRecording& r) { return r.duration_ms.has_value(); }));
        benchmark::DoNotOptimize(recordings.data());
    }
    state.counters["recordings"] = double(recordings_found);
    state.counters["trips"] = trips_found;
    state.counters["durations"] = double(durations_read);
}

void BM_ScanAndGroup(benchmark::State& state) {
    scanCard(state, Durations::Unknown);
}

void BM_ScanGroupAndReadDurations(benchmark::State& state) {
    scanCard(state, Durations::FromMovieHeader);
}

} // namespace

BENCHMARK(BM_ScanAndGroup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanGroupAndReadDurations)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
