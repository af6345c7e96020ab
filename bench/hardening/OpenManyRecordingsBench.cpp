// Continuous play down a list of 200 short recordings, each a front/rear pair played by
// the two views of one recording player, the next pair started from the end of
// the previous one, as the list timer does. Prints the resident memory after the first
// ten recordings, at the end and at its peak, and the threads and open files of the
// process before the first recording and after the players are closed.
//
//     build/bin/bench_open_200_recordings [COUNT] [SPEED_PERCENT]

#include "core/recording/MediaLibraryLog.h"
#include "core/recording/RecordingWriter.h"
#include "engine/FrameSink.h"
#include "engine/RecordingPlayer.h"

#include "RecordingFixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <sys/resource.h>

#include <atomic>
#include <cstdio>

using namespace trevano;

namespace {

class NullSink : public FrameSink {
public:
    QSize frameSize() const override { return {160, 120}; }
    void presentFrame(const QImage&, std::int64_t) override { frames.fetch_add(1); }
    std::atomic<long> frames{0};
};

int entries(const char* folder) {
    return int(QDir(QString::fromLatin1(folder))
                   .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)
                   .size());
}

long residentKiB() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * 4 : -1;
}

long peakResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 200;
    const int speed = argc > 2 ? std::atoi(argv[2]) : 200;
    quietMediaLibraryLog();

    // Eight different pairs, listed 25 times over: every start opens and demuxes anew.
    QTemporaryDir dir;
    QStringList fronts, rears;
    for (int i = 0; i < 8; ++i) {
        // The tests' small pair, with sound and both views at the sinks' size.
        RecordingRequest request =
            test::smallRecording(QStringLiteral("rec"), QDateTime(QDate(2014, 10, 23), QTime(12, i, 0)), 1);
        request.front_width = request.rear_width = 160;
        request.front_height = request.rear_height = 120;
        request.audio = AudioTrack::Present;
        const RecordingFiles files = RecordingWriter::writeRecording(dir.path(), request);
        if (!files.ok()) {
            std::fprintf(stderr, "cannot write the recordings: %s\n", qPrintable(files.error));
            return 1;
        }
        fronts << files.front_path;
        rears << files.rear_path;
    }

    const int threads_before = entries("/proc/self/task");
    const int files_before = entries("/proc/self/fd");
    long resident_after_10 = 0;
    long frames = 0;
    QElapsedTimer timer;
    timer.start();
    {
        NullSink front_sink, rear_sink;
        RecordingPlayer player;
        player.setFrameSink(0, &front_sink);
        player.setFrameSink(1, &rear_sink);
        // The player's news arrives through the event loop, which runs while waiting.
        const auto waitFor = [&](auto done) {
            QElapsedTimer waited;
            waited.start();
            while (!done() && waited.elapsed() < 10000) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                QThread::msleep(2);
            }
            return done();
        };
        for (int i = 0; i < count; ++i) {
            if (!player.open({ViewSource{fronts[i % fronts.size()]}, ViewSource{rears[i % rears.size()]}}) ||
                !player.viewPlays(1)) {
                std::fprintf(stderr, "recording %d did not start\n", i);
                return 1;
            }
            player.setSpeed(speed);
            // Both views start from 0 together once both show their first picture;
            // both halt at the end of the content, then the list moves on.
            if (!waitFor([&] { return player.state() == PlaybackState::Ended; })) {
                std::fprintf(stderr, "recording %d did not end\n", i);
                return 1;
            }
            if (i == 9)
                resident_after_10 = residentKiB();
        }
        player.close();
        frames = front_sink.frames + rear_sink.frames;
    }
    const int threads_after = entries("/proc/self/task");
    const int files_after = entries("/proc/self/fd");
    std::printf("recordings played: %d (front and rear, %d %% speed, %.1f s, %ld pictures)\n", count, speed,
                timer.elapsed() / 1000.0, frames);
    std::printf("resident memory after 10: %ld KiB, at the end: %ld KiB, peak: %ld KiB\n", resident_after_10,
                residentKiB(), peakResidentKiB());
    std::printf("threads before: %d, after: %d\n", threads_before, threads_after);
    std::printf("open files before: %d, after: %d\n", files_before, files_after);
    return threads_after == threads_before && files_after == files_before ? 0 : 1;
}
