// Measures how a trip plays across the joins between its files: the files of one drive
// (front and rear, written by the project's recording writer) played as one timeline, the
// time between the front view's pictures on screen near each join against the rest.
//   engine_trip_join_bench [files] [seconds per file]
// A join that showed as a stop would stand out as one long interval there.

#include "Percentile.h"
#include "core/recording/RecordingWriter.h"
#include "engine/FrameSink.h"
#include "engine/RecordingPlayer.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <vector>

using namespace trevano;
using SteadyClock = std::chrono::steady_clock;

namespace {

class TimingSink : public FrameSink {
public:
    QSize frameSize() const override { return {640, 360}; }
    void presentFrame(const QImage&, std::int64_t time_ms) override {
        std::lock_guard lock(mutex);
        shown.push_back({SteadyClock::now(), time_ms});
    }
    struct Shown {
        SteadyClock::time_point at;
        std::int64_t time_ms;
    };
    std::mutex mutex;
    std::vector<Shown> shown;
};

class SilentSink : public FrameSink {
public:
    QSize frameSize() const override { return {320, 240}; }
    void presentFrame(const QImage&, std::int64_t) override {}
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Clamping to at least 2 guarantees at least one join between files; a missing or non-numeric
    // argument makes atoi return 0, which the clamp turns into 2.
    const int files = argc > 1 ? std::max(2, atoi(argv[1])) : 3;
    const int seconds = argc > 2 ? std::max(2, atoi(argv[2])) : 10;
    QTemporaryDir folder;
    ViewSource front;
    ViewSource rear;
    QDateTime start(QDate(2023, 5, 1), QTime(12, 0, 0));
    for (int i = 0; i < files; ++i) {
        RecordingRequest request;
        // Each file starts exactly where the previous one ends, so the parts form one unbroken
        // timeline; with 10 s files, file 2 starts 20 s after the first.
        request.start_time = start.addSecs(qint64(i) * seconds);
        request.duration_s = seconds;
        // A different seed for each file keeps the files' contents from being identical.
        request.seed = 1 + 8 * std::uint32_t(i);
        request.audio = AudioTrack::Absent;
        const RecordingFiles written = RecordingWriter::writeRecording(folder.path(), request);
        if (!written.ok()) {
            std::fprintf(stderr, "cannot write the recordings: %s\n", qPrintable(written.error));
            return 1;
        }
        const auto duration_ms = static_cast<std::uint32_t>(seconds * 1000);
        front.parts.push_back({written.front_path, duration_ms});
        rear.parts.push_back({written.rear_path, duration_ms});
    }
    // The view's own path is its first part, so playback begins at the start of the trip.
    front.path = front.parts.front().path;
    rear.path = rear.parts.front().path;

    TimingSink front_sink;
    SilentSink rear_sink;
    RecordingPlayer player;
    // Sink indices 0 and 1 follow the order of the views passed to open, front then rear.
    player.setFrameSink(0, &front_sink);
    player.setFrameSink(1, &rear_sink);
    QEventLoop loop;
    QObject::connect(&player, &RecordingPlayer::ended, &loop, &QEventLoop::quit);
    QObject::connect(&player, &RecordingPlayer::failed, &loop, &QEventLoop::quit);
    // The timeout is the whole trip's length plus 30 s of slack (3 files of 10 s give 60 s), so
    // the loop still quits if neither ended nor failed is emitted.
    QTimer::singleShot(std::chrono::seconds(files * seconds + 30), &loop, &QEventLoop::quit);
    // The start time is taken before open, so the measured wall time includes opening the trip.
    const auto opened_at = SteadyClock::now();
    if (!player.open({front, rear})) {
        std::fprintf(stderr, "the trip cannot be opened\n");
        return 1;
    }
    loop.exec();
    const double wall_s = std::chrono::duration<double>(SteadyClock::now() - opened_at).count();
    // Statistics are read before close.
    const PlaybackStatistics statistics = player.statistics(0);
    const PlaybackStatistics rear_statistics = player.statistics(1);
    player.close();

    std::vector<double> near_joins_ms;
    std::vector<double> elsewhere_ms;
    // Each interval is the time between a shown picture and the one before it, so the loop starts
    // at the second picture.
    for (std::size_t i = 1; i < front_sink.shown.size(); ++i) {
        const double interval_ms =
            std::chrono::duration<double, std::milli>(front_sink.shown[i].at - front_sink.shown[i - 1].at)
                .count();
        const std::int64_t t = front_sink.shown[i].time_ms;
        // This is the distance in trip time to the nearest multiple of the file length, which is
        // where joins fall. With 10 s files, t = 19500 gives min(9500, 500) = 500, so it is near a
        // join; t = 25000 gives 5000.
        const std::int64_t from_join =
            std::min<std::int64_t>(t % (seconds * 1000), seconds * 1000 - t % (seconds * 1000));
        (t > 1000 && from_join <= 1000 ? near_joins_ms : elsewhere_ms).push_back(interval_ms);
    }
    std::printf("trip of %d files of %d s (front 1280x720, rear 640x480), played in %.2f s\n", files, seconds,
                wall_s);
    std::printf("front: %llu pictures shown, %llu dropped; rear: %llu shown, %llu dropped\n",
                static_cast<unsigned long long>(statistics.frames_shown),
                static_cast<unsigned long long>(statistics.frames_dropped),
                static_cast<unsigned long long>(rear_statistics.frames_shown),
                static_cast<unsigned long long>(rear_statistics.frames_dropped));
    // A percentile of 1.0 is reported as the longest interval.
    std::printf(
        "interval between pictures, within 1 s of a join: median %.1f ms, 99th %.1f ms, longest %.1f ms\n",
        bench::percentile(near_joins_ms, 0.5), bench::percentile(near_joins_ms, 0.99),
        bench::percentile(near_joins_ms, 1.0));
    std::printf(
        "interval between pictures, elsewhere:            median %.1f ms, 99th %.1f ms, longest %.1f ms\n",
        bench::percentile(elsewhere_ms, 0.5), bench::percentile(elsewhere_ms, 0.99),
        bench::percentile(elsewhere_ms, 1.0));
    return 0;
}
