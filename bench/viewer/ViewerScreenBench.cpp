// The viewer as a user sees it, measured on what its views paint: the main window as the
// program wires it plays recordings whose pictures carry their frame number (a row of
// black and white blocks), and the numbers are read back off the painted views.
//
//   viewer_screen_bench FOLDER cpu VIEWS SPEED SECONDS [ROUNDS]
//       CPU of the viewer playing VIEWS views (2, 3 or 4) at SPEED % against as many mpv
//       processes playing the same files in windows of the views' sizes and places, in
//       interleaved rounds (min/median/max), with the viewer's per-thread CPU and its
//       dropped pictures (and how many of them followed a late wake-up by the system).
//       Run it under an X server (xvfb-run -a -s "-screen 0 1280x1024x24") for a fair
//       comparison: both then draw through the X connection.
//   viewer_screen_bench FOLDER step VIEWS SPEED SECONDS
//       How far apart the views' pictures are on screen: the window is grabbed at
//       random moments and each view's frame number read.
//   viewer_screen_bench FOLDER seek COUNT
//       Clicks on the progress bar at random places and times until the main view (and
//       every view) paints the picture of the clicked time: median, p90, max.
//
// FOLDER keeps the generated recordings between runs.

#include "app/MainWindowControllers.h"
#include "app/ProgramWindows.h"
#include "core/recording/RecordingWriter.h"
#include "gui/playback/PlaybackController.h"
#include "gui/playback/RecordingOpener.h"
#include "gui/playback/VideoView.h"
#include "ui_InfoPage.h"
#include "ui_MainWindow.h"

#include "FrameNumberReader.h"
#include "PlaybackWindowFixture.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <vector>

using namespace trevano;

namespace {

constexpr int kFramesPerSecond = 30;
constexpr int kRecordingSeconds = 40;

struct StampedFile {
    QString path;
    QSize size;
};

// Two recordings of the same moment: the first a 1080p front with a 720p rear, the
// second two 720p side views; every picture carries its frame number.
std::vector<StampedFile> prepareFiles(const QString& folder) {
    const QDateTime start(QDate(2024, 5, 17), QTime(8, 30, 0));
    std::vector<StampedFile> files;
    struct Plan {
        const char* name;
        QSize front;
        QSize rear;
        std::uint32_t seed;
    };
    for (const Plan& plan :
         {Plan{"main", {1920, 1080}, {1280, 720}, 1}, Plan{"sides", {1280, 720}, {1280, 720}, 7}}) {
        RecordingRequest request;
        request.start_time = start;
        request.duration_s = kRecordingSeconds;
        request.front_width = plan.front.width();
        request.front_height = plan.front.height();
        request.rear_width = plan.rear.width();
        request.rear_height = plan.rear.height();
        request.frames_per_second = kFramesPerSecond;
        request.keyframe_interval_frames = kFramesPerSecond; // 1 s
        request.x264_preset = "veryfast";                    // as a recorder's encoder does
        request.constant_rate_factor = 18;
        request.seed = plan.seed;
        request.frame_numbers = FrameNumbers::Stamped;
        const QString subfolder = folder + "/" + plan.name;
        QDir().mkpath(subfolder);
        const QString stem = RecordingWriter::recordingStem(request.kind_word, request.start_time);
        const QString front = subfolder + "/" + stem + "_1.mp4";
        const QString rear = subfolder + "/" + stem + "_2.mp4";
        if (!QFile::exists(front) || !QFile::exists(rear)) {
            std::printf("writing %s (%d s, %dx%d + %dx%d, 30/s, 1 s keyframes)...\n", plan.name,
                        kRecordingSeconds, plan.front.width(), plan.front.height(), plan.rear.width(),
                        plan.rear.height());
            std::fflush(stdout);
            const RecordingFiles written = RecordingWriter::writeRecording(subfolder, request);
            if (!written.ok()) {
                std::fprintf(stderr, "%s\n", qPrintable(written.error));
                return {};
            }
        }
        files.push_back({front, plan.front});
        files.push_back({rear, plan.rear});
    }
    return files;
}

double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// CPU seconds per thread name, from /proc/self/task/*/stat (utime + stime). The UI
// thread is told apart from the threads that take its name: the decoders' frame threads,
// started when a decoder is opened on the UI thread.
std::map<QByteArray, double> threadCpu() {
    std::map<QByteArray, double> cpu;
    const double ticks = double(sysconf(_SC_CLK_TCK));
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks.filePath(tid + "/stat"));
        QFile comm(tasks.filePath(tid + "/comm"));
        if (!stat.open(QIODevice::ReadOnly) || !comm.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 13)
            continue;
        const QByteArray name =
            tid.toLongLong() == getpid() ? QByteArray("UI thread") : comm.readAll().trimmed();
        cpu[name] += (fields[11].toLong() + fields[12].toLong()) / ticks;
    }
    return cpu;
}

// utime + stime of a process and its children's threads, in seconds.
double processTreeCpu(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 15)
        return 0;
    return (fields[11].toLong() + fields[12].toLong() + fields[13].toLong() + fields[14].toLong()) /
           double(sysconf(_SC_CLK_TCK));
}

struct Stats {
    double min = 0, median = 0, max = 0, p90 = 0;
};

Stats statsOf(std::vector<double> values) {
    Stats s;
    if (values.empty())
        return s;
    std::sort(values.begin(), values.end());
    s.min = values.front();
    s.max = values.back();
    s.median = values[values.size() / 2];
    s.p90 = values[std::min(values.size() - 1, values.size() * 9 / 10)];
    return s;
}

struct Window : test::PlaybackWindow {
    VideoView& view(int index) { return windows.main().view(index); }

    // As the program opens a file: through the opener, which reads the data track for the
    // information page (map, charts, read-outs) and shows it; further views are then
    // opened beside the first two as another make's card hands them over.
    bool open(const std::vector<StampedFile>& files, int count) {
        controllers().opener().openFile(files[0].path);
        const auto playing = [&](int views) {
            return QTest::qWaitFor(
                [&] {
                    for (int i = 0; i < views; ++i)
                        if (view(i).currentFrameTimeMs() < 100)
                            return false;
                    return playback().player().state() == PlaybackState::Playing;
                },
                15000);
        };
        if (!playing(2))
            return false;
        if (count <= 2)
            return true;
        QStringList paths;
        for (int i = 0; i < count; ++i)
            paths << files[std::size_t(i)].path;
        return openViewsAndWait(paths);
    }

    bool setSpeed(int percent) {
        for (int tries = 0; tries < 8 && playback().speedPercent() != percent; ++tries) {
            if (playback().speedPercent() < percent)
                playback().imgSpeedRightClick();
            else
                playback().imgSpeedLeftClick();
        }
        return playback().speedPercent() == percent;
    }

    // The frame number of the picture a view holds for its next paint (no grab: cheap
    // enough to poll every millisecond).
    int heldNumber(int index, const StampedFile& file) {
        const QImage picture = view(index).currentFrame();
        return test::readFrameNumber(picture, picture.rect(), file.size.width(), file.size.height());
    }
};

// Runs the event loop as the program does (QTest::qWait would sleep 10 ms between
// rounds of events, batching the window's work and making it look cheaper).
void wait(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// ---- CPU against mpv ------------------------------------------------------------------

// Counts the paint events each widget receives: which parts of the window repaint with
// every picture, and which only when they change.
class PaintCounter : public QObject {
public:
    std::map<QString, int> paints;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            const QString name = watched->objectName().isEmpty()
                                     ? QString::fromLatin1(watched->metaObject()->className())
                                     : watched->objectName();
            ++paints[name];
        }
        return false;
    }
};

struct ViewerRound {
    double cpu_s = 0;
    std::map<QByteArray, double> threads;
    std::uint64_t shown = 0, dropped = 0, dropped_late_wakeup = 0;
};

ViewerRound measureViewer(const std::vector<StampedFile>& files, int count, int speed, int seconds,
                          std::vector<QRect>& view_places) {
    ViewerRound round;
    Window window;
    if (!window.open(files, count) || !window.setSpeed(speed)) {
        std::fprintf(stderr, "the viewer did not play the files\n");
        return round;
    }
    wait(3000); // settled: layout applied, first seconds played
    view_places.clear();
    for (int i = 0; i < count; ++i) {
        VideoView& v = window.view(i);
        const QRect picture = VideoView::pictureRect(v.currentFrame().size(), v.size());
        view_places.push_back(QRect(v.mapToGlobal(picture.topLeft()), picture.size()));
    }
    std::vector<PlaybackStatistics> before;
    for (int i = 0; i < count; ++i)
        before.push_back(window.playback().player().statistics(i));
    // TREVANO_SCREEN_BENCH_PAINTS=1 lists the widgets painted during the measured time.
    PaintCounter counter;
    const bool count_paints = qEnvironmentVariableIsSet("TREVANO_SCREEN_BENCH_PAINTS");
    if (count_paints)
        qApp->installEventFilter(&counter);
    const auto threads_before = threadCpu();
    const double cpu_before = processCpuSeconds();
    wait(seconds * 1000);
    round.cpu_s = processCpuSeconds() - cpu_before;
    if (count_paints) {
        qApp->removeEventFilter(&counter);
        for (const auto& [name, n] : counter.paints)
            std::printf("  painted %5d x %s\n", n, qPrintable(name));
    }
    const auto threads_after = threadCpu();
    for (const auto& [name, cpu] : threads_after) {
        const auto earlier = threads_before.find(name);
        round.threads[name] = cpu - (earlier != threads_before.end() ? earlier->second : 0.0);
    }
    for (int i = 0; i < count; ++i) {
        const PlaybackStatistics after = window.playback().player().statistics(i);
        round.shown += after.frames_shown - before[std::size_t(i)].frames_shown;
        round.dropped += after.frames_dropped - before[std::size_t(i)].frames_dropped;
        round.dropped_late_wakeup +=
            after.frames_dropped_after_late_wakeup - before[std::size_t(i)].frames_dropped_after_late_wakeup;
    }
    window.playback().stopPlayback();
    return round;
}

double measureMpv(const std::vector<StampedFile>& files, int count, int speed, int seconds,
                  const std::vector<QRect>& places) {
    std::vector<std::unique_ptr<QProcess>> players;
    for (int i = 0; i < count; ++i) {
        auto process = std::make_unique<QProcess>();
        process->setStandardErrorFile(QProcess::nullDevice());
        process->setStandardOutputFile(QProcess::nullDevice());
        const QRect place = i < int(places.size()) ? places[std::size_t(i)] : QRect(0, 0, 640, 360);
        process->start(QStringLiteral("mpv"), {"--no-config", "--vo=x11", "--ao=null", "--loop=inf",
                                               "--no-border", QStringLiteral("--speed=%1").arg(speed / 100.0),
                                               QStringLiteral("--geometry=%1x%2+%3+%4")
                                                   .arg(place.width())
                                                   .arg(place.height())
                                                   .arg(place.x())
                                                   .arg(place.y()),
                                               files[std::size_t(i)].path});
        if (!process->waitForStarted(5000))
            return -1;
        players.push_back(std::move(process));
    }
    wait(3000);
    double before = 0;
    for (auto& p : players)
        before += processTreeCpu(p->processId());
    wait(seconds * 1000);
    double after = 0;
    for (auto& p : players)
        after += processTreeCpu(p->processId());
    for (auto& p : players) {
        p->terminate();
        p->waitForFinished(5000);
    }
    return after - before;
}

int runCpu(const std::vector<StampedFile>& files, int count, int speed, int seconds, int rounds) {
    std::vector<double> viewer_cpu, mpv_cpu, ratios;
    std::map<QByteArray, std::vector<double>> threads;
    std::uint64_t shown = 0, dropped = 0, dropped_late = 0;
    for (int round = 0; round < rounds; ++round) {
        std::vector<QRect> places;
        const ViewerRound viewer = measureViewer(files, count, speed, seconds, places);
        const double mpv = measureMpv(files, count, speed, seconds, places);
        viewer_cpu.push_back(viewer.cpu_s);
        mpv_cpu.push_back(mpv);
        ratios.push_back(mpv > 0 ? viewer.cpu_s / mpv : 0);
        for (const auto& [name, cpu] : viewer.threads)
            threads[name].push_back(cpu);
        shown += viewer.shown;
        dropped += viewer.dropped;
        dropped_late += viewer.dropped_late_wakeup;
        std::printf("round %d: viewer %.2f s, mpv x%d %.2f s CPU in %d s (ratio %.2f); views at", round + 1,
                    viewer.cpu_s, count, mpv, seconds, ratios.back());
        for (const QRect& place : places)
            std::printf(" %dx%d", place.width(), place.height());
        std::printf("; shown %llu, dropped %llu (%llu after late wake-ups)\n",
                    (unsigned long long)viewer.shown, (unsigned long long)viewer.dropped,
                    (unsigned long long)viewer.dropped_late_wakeup);
        std::fflush(stdout);
    }
    const Stats v = statsOf(viewer_cpu), m = statsOf(mpv_cpu), r = statsOf(ratios);
    std::printf("%d views at %d %%: viewer %.2f/%.2f/%.2f s, mpv %.2f/%.2f/%.2f s, ratio %.2f/%.2f/%.2f "
                "(min/median/max); dropped %llu of %llu, %llu of them after late wake-ups\n",
                count, speed, v.min, v.median, v.max, m.min, m.median, m.max, r.min, r.median, r.max,
                (unsigned long long)dropped, (unsigned long long)(shown + dropped),
                (unsigned long long)dropped_late);
    std::printf("viewer threads (median CPU s over %d s):\n", seconds);
    for (const auto& [name, values] : threads) {
        const Stats t = statsOf(values);
        if (t.median >= 0.01)
            std::printf("  %-18s %6.2f\n", name.constData(), t.median);
    }
    return 0;
}

// ---- Views in step ----------------------------------------------------------------------

int runStep(const std::vector<StampedFile>& files, int count, int speed, int seconds) {
    Window window;
    if (!window.open(files, count) || !window.setSpeed(speed)) {
        std::fprintf(stderr, "the viewer did not play the files\n");
        return 1;
    }
    wait(1000);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> pause_ms(20, 90);
    std::map<int, int> offsets; // largest distance from the first view -> samples
    int samples = 0, unreadable = 0;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < seconds * 1000) {
        wait(pause_ms(random));
        // Each view painted as it would be now, one right after the other (the order
        // alternates, so neither view is always the later one).
        std::vector<int> numbers(static_cast<std::size_t>(count), -1);
        std::vector<QImage> shots(static_cast<std::size_t>(count));
        for (int k = 0; k < count; ++k) {
            const int i = samples % 2 ? count - 1 - k : k;
            shots[std::size_t(i)] = window.view(i).grab().toImage();
        }
        for (int i = 0; i < count; ++i) {
            VideoView& v = window.view(i);
            const QRect picture = VideoView::pictureRect(v.currentFrame().size(), v.size());
            numbers[std::size_t(i)] =
                test::readFrameNumber(shots[std::size_t(i)], picture, files[std::size_t(i)].size.width(),
                                      files[std::size_t(i)].size.height());
        }
        if (std::find(numbers.begin(), numbers.end(), -1) != numbers.end()) {
            // For looking at by eye: TREVANO_SCREEN_BENCH_SHOT=file.png keeps the first unreadable one.
            if (unreadable == 0 && qEnvironmentVariableIsSet("TREVANO_SCREEN_BENCH_SHOT")) {
                window.windows.main().grab().save(qEnvironmentVariable("TREVANO_SCREEN_BENCH_SHOT"));
                for (int i = 0; i < count; ++i)
                    std::printf("view %d: read %d\n", i, numbers[std::size_t(i)]);
            }
            ++unreadable;
            continue;
        }
        int worst = 0;
        for (int i = 1; i < count; ++i)
            worst = std::max(worst, std::abs(numbers[std::size_t(i)] - numbers[0]));
        ++offsets[worst];
        ++samples;
    }
    std::printf("%d views at %d %%: %d samples (%d unreadable); largest offset from the main view:", count,
                speed, samples, unreadable);
    for (const auto& [offset, n] : offsets)
        std::printf(" %d frame(s) x%d", offset, n);
    std::printf("\n");
    const bool within_one = offsets.empty() || offsets.rbegin()->first <= 1;
    return within_one ? 0 : 2;
}

// ---- Seek latency -------------------------------------------------------------------

int runSeek(const std::vector<StampedFile>& files, int count, int seeks) {
    Window window;
    if (!window.open(files, count)) {
        std::fprintf(stderr, "the viewer did not play the files\n");
        return 1;
    }
    QSlider& bar = *window.info().trbarProgress;
    std::mt19937 random(11);
    std::uniform_int_distribution<int> x_at(4, bar.width() - 5);
    std::uniform_int_distribution<int> pause_ms(200, 900);
    std::vector<double> main_ms, all_ms;
    int timeouts = 0;
    for (int seek = 0; seek < seeks; ++seek) {
        wait(pause_ms(random));
        const QPoint at(x_at(random), bar.height() / 2);
        QElapsedTimer elapsed;
        elapsed.start();
        QTest::mousePress(&bar, Qt::LeftButton, {}, at);
        QTest::mouseRelease(&bar, Qt::LeftButton, {}, at);
        const int target_ms = bar.value();
        const int target = int(std::int64_t(target_ms) * kFramesPerSecond / 1000);
        double main_at = -1;
        while (elapsed.elapsed() < 3000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            bool all = true;
            for (int i = 0; i < count; ++i) {
                // A picture at or just past the target: playing resumes after the click.
                const int shown = window.heldNumber(i, files[std::size_t(i)]);
                const bool there = shown >= target && shown <= target + 3;
                if (i == 0 && there && main_at < 0)
                    main_at = elapsed.nsecsElapsed() / 1e6;
                all = all && there;
            }
            if (all)
                break;
            usleep(500);
        }
        if (main_at < 0 || elapsed.elapsed() >= 3000) {
            ++timeouts;
            continue;
        }
        main_ms.push_back(main_at);
        all_ms.push_back(elapsed.nsecsElapsed() / 1e6);
    }
    const Stats m = statsOf(main_ms), a = statsOf(all_ms);
    std::printf(
        "seek by click, %d views, %d seeks (%d timed out): main view median %.1f ms, p90 %.1f, max %.1f; "
        "every view median %.1f ms, p90 %.1f, max %.1f\n",
        count, seeks, timeouts, m.median, m.p90, m.max, a.median, a.p90, a.max);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: viewer_screen_bench FOLDER cpu|step|seek ... (see the source's head)\n");
        return 1;
    }
    // The window's settings go to a folder of their own, not the user's.
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    const std::vector<StampedFile> files = prepareFiles(args[1]);
    if (files.size() < 4)
        return 1;
    const QString what = args[2];
    const auto arg = [&](int i, int fallback) { return args.size() > i ? args[i].toInt() : fallback; };
    if (what == "cpu")
        return runCpu(files, std::clamp(arg(3, 2), 2, 4), arg(4, 100), arg(5, 15), arg(6, 3));
    if (what == "step")
        return runStep(files, std::clamp(arg(3, 2), 2, 4), arg(4, 100), arg(5, 10));
    if (what == "seek")
        return runSeek(files, std::clamp(arg(4, 2), 1, 4), arg(3, 40));
    std::fprintf(stderr, "unknown measurement %s\n", qPrintable(what));
    return 1;
}
