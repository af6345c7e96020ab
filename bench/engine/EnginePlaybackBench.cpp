// Measures the player engine on a recording written by the project's recording writer:
//   engine_playback_bench [folder] [filter]
// The folder keeps the generated recording between runs (default: a temporary folder).
// A filter such as "ultrafast" or "150" runs only the measurements whose names contain it.

#include "core/common/FfmpegHandles.h"
#include "core/recording/RecordingWriter.h"
#include "engine/FrameSink.h"
#include "engine/PlaybackClock.h"
#include "engine/RecordingPlayer.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

using namespace trevano;
using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

namespace {

constexpr int kRecordingSeconds = 20;
const QSize kViewSize(640, 480); // the views' medium size in the main window
constexpr int kSeekCount = 40;

double cpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long minorPageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// The kernel keeps the peak resident size itself, so the run needs no polling thread
// whose wake-ups would be counted against the players.
void resetPeakResident() {
    QFile clear_refs(QStringLiteral("/proc/self/clear_refs"));
    if (clear_refs.open(QIODevice::WriteOnly))
        clear_refs.write("5");
}

long peakResidentKilobytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').front().toLong();
    }
    return -1;
}

// CPU time and number of runs of each live thread, summed by thread name, from the
// scheduler's own accounting: it shows which stage costs and how often each wakes.
struct ThreadCost {
    double cpu_seconds = 0;
    long runs = 0;
    int threads = 0;
};

std::map<QByteArray, ThreadCost> threadCosts() {
    std::map<QByteArray, ThreadCost> costs;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile name_file(tasks.filePath(tid + "/comm"));
        QFile schedstat(tasks.filePath(tid + "/schedstat"));
        if (!name_file.open(QIODevice::ReadOnly) || !schedstat.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> fields = schedstat.readAll().trimmed().split(' ');
        if (fields.size() < 3)
            continue;
        ThreadCost& cost = costs[name_file.readAll().trimmed()];
        cost.cpu_seconds += fields[0].toDouble() / 1e9;
        cost.runs += fields[2].toLong();
        ++cost.threads;
    }
    return costs;
}

void printThreadCosts(const std::map<QByteArray, ThreadCost>& before,
                      const std::map<QByteArray, ThreadCost>& after) {
    for (const auto& [name, cost] : after) {
        ThreadCost earlier;
        if (const auto found = before.find(name); found != before.end() && name == "engine_playback")
            earlier = found->second; // the main thread lives through the whole run
        std::printf("    %-16s %d thread(s): %.2f s CPU, %ld runs\n", name.constData(), cost.threads,
                    cost.cpu_seconds - earlier.cpu_seconds, cost.runs - earlier.runs);
    }
}

class CountingSink : public FrameSink {
public:
    QSize frameSize() const override { return size; }
    void presentFrame(const QImage&, std::int64_t) override { ++frames; }
    QSize size = kViewSize;
    std::atomic<int> frames{0};
};

// A recording player with the news the benchmark waits on.
struct BenchRecording {
    static constexpr int kFrontView = 0;
    static constexpr int kRearView = 1;

    BenchRecording() {
        player.setFrameSink(kFrontView, &front_sink);
        player.setFrameSink(kRearView, &rear_sink);
        player.setFrameHook([this](int view, std::uint32_t time_ms) {
            if (view != kFrontView)
                return;
            std::lock_guard lock(mutex);
            if (awaited_ms >= 0 && std::abs(static_cast<std::int64_t>(time_ms) - awaited_ms) <= 1) {
                awaited_ms = -1;
                awaited_shown_at = SteadyClock::now();
                // Only then: a waiter woken for every picture would add its own cost to the players'.
                condition.notify_all();
            }
        });
    }

    ~BenchRecording() { player.close(); } // before the members its hook uses

    // Runs the event loop, idle, until the player is past the state or the timeout.
    bool waitWhile(PlaybackState state, std::chrono::milliseconds timeout) {
        if (player.state() != state)
            return true;
        QEventLoop loop;
        const auto connection =
            QObject::connect(&player, &RecordingPlayer::stateChanged, &loop, [&](PlaybackState now) {
                if (now != state)
                    loop.quit();
            });
        QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
        loop.exec();
        QObject::disconnect(connection);
        return player.state() != state;
    }

    bool waitUntil(PlaybackState state, std::chrono::milliseconds timeout) {
        if (player.state() == state)
            return true;
        QEventLoop loop;
        const auto connection =
            QObject::connect(&player, &RecordingPlayer::stateChanged, &loop, [&](PlaybackState now) {
                if (now == state)
                    loop.quit();
            });
        QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
        loop.exec();
        QObject::disconnect(connection);
        return player.state() == state;
    }

    CountingSink front_sink;
    CountingSink rear_sink;
    RecordingPlayer player;
    std::mutex mutex;
    std::condition_variable condition;
    std::int64_t awaited_ms = -1; // a picture time of the front view to note the arrival of
    SteadyClock::time_point awaited_shown_at;
};

struct PlayResult {
    double cpu_seconds = 0;
    double wall_seconds = 0;
    PlaybackStatistics front;
    PlaybackStatistics rear;
    std::uint64_t steady_drops = 0; // after the first second
    std::uint64_t steady_drops_after_late_wakeup = 0;
    long peak_rss_kb = 0;
    long page_faults = 0;
    std::map<QByteArray, ThreadCost> threads_before;
    std::map<QByteArray, ThreadCost> threads_after;
};

PlayResult playBoth(const QString& front, const QString& rear, int speed_percent, QSize view_size) {
    BenchRecording recording;
    RecordingPlayer& player = recording.player;
    recording.front_sink.size = view_size;
    recording.rear_sink.size = view_size;
    PlayResult result;
    result.threads_before = threadCosts();
    resetPeakResident();
    const double cpu_start = cpuSeconds(RUSAGE_SELF);
    const long faults_start = minorPageFaults();
    const auto wall_start = SteadyClock::now();
    if (!player.open({ViewSource{front}, ViewSource{rear}}) || player.viewCount() != 2 ||
        !player.viewPlays(BenchRecording::kRearView)) {
        std::fprintf(stderr, "start failed\n");
        return result;
    }
    recording.waitWhile(PlaybackState::Opening, 5s);
    player.setSpeed(speed_percent);
    std::this_thread::sleep_for(1s);
    const auto dropped = [&](std::uint64_t PlaybackStatistics::*count) {
        return player.statistics(BenchRecording::kFrontView).*count +
               player.statistics(BenchRecording::kRearView).*count;
    };
    const std::uint64_t early_drops = dropped(&PlaybackStatistics::frames_dropped);
    const std::uint64_t early_late_wakeup_drops =
        dropped(&PlaybackStatistics::frames_dropped_after_late_wakeup);
    if (!recording.waitUntil(PlaybackState::Ended, std::chrono::seconds(kRecordingSeconds * 3)))
        std::fprintf(stderr, "the players did not reach the end in time\n");
    result.front = player.statistics(BenchRecording::kFrontView);
    result.rear = player.statistics(BenchRecording::kRearView);
    result.peak_rss_kb = peakResidentKilobytes();
    result.wall_seconds = std::chrono::duration<double>(SteadyClock::now() - wall_start).count();
    result.cpu_seconds = cpuSeconds(RUSAGE_SELF) - cpu_start;
    result.page_faults = minorPageFaults() - faults_start;
    result.steady_drops = result.front.frames_dropped + result.rear.frames_dropped - early_drops;
    result.steady_drops_after_late_wakeup = result.front.frames_dropped_after_late_wakeup +
                                            result.rear.frames_dropped_after_late_wakeup -
                                            early_late_wakeup_drops;
    result.threads_after = threadCosts();
    player.close();
    return result;
}

double decodeOnlyCpu(const QStringList& files) {
    const double before = cpuSeconds(RUSAGE_CHILDREN);
    for (const QString& file : files) {
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {"-nostdin", "-v", "error", "-threads", "2", "-i", file, "-f", "null", "-"});
        ffmpeg.waitForFinished(-1);
    }
    return cpuSeconds(RUSAGE_CHILDREN) - before;
}

// Decodes the file's video with the engine's decoder settings (two frame threads),
// either flat out or paced at the recording's rate, and returns the process's CPU
// time. Nothing of the player is involved: the difference shows what pacing alone
// costs on this machine, which every real-time player pays.
double decodeCpu(const QString& path, std::chrono::microseconds pause_per_picture) {
    AVFormatContext* opened = nullptr;
    if (avformat_open_input(&opened, path.toLocal8Bit().constData(), nullptr, nullptr) < 0)
        return -1;
    FormatContextPtr format(opened);
    avformat_find_stream_info(format.get(), nullptr);
    const int video = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video < 0)
        return -1;
    const AVCodec* codec = avcodec_find_decoder(format->streams[video]->codecpar->codec_id);
    CodecContextPtr decoder(avcodec_alloc_context3(codec));
    avcodec_parameters_to_context(decoder.get(), format->streams[video]->codecpar);
    decoder->thread_count = 2;
    decoder->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return -1;
    PacketPtr packet(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    const double before = cpuSeconds(RUSAGE_SELF);
    const auto receive = [&] {
        while (avcodec_receive_frame(decoder.get(), frame.get()) >= 0) {
            av_frame_unref(frame.get());
            if (pause_per_picture.count() > 0)
                std::this_thread::sleep_for(pause_per_picture);
        }
    };
    while (av_read_frame(format.get(), packet.get()) >= 0) {
        if (packet->stream_index == video) {
            avcodec_send_packet(decoder.get(), packet.get());
            receive();
        }
        av_packet_unref(packet.get());
    }
    avcodec_send_packet(decoder.get(), nullptr);
    receive();
    return cpuSeconds(RUSAGE_SELF) - before;
}

std::vector<double> seekLatencies(const QString& front) {
    BenchRecording recording;
    std::vector<double> latencies_ms;
    if (!recording.player.open({ViewSource{front}}) || !recording.waitWhile(PlaybackState::Opening, 5s))
        return latencies_ms;
    std::mt19937 random(7);
    std::uniform_int_distribution<int> position(0, (kRecordingSeconds - 1) * 1000);
    for (int i = 0; i < kSeekCount; ++i) {
        std::this_thread::sleep_for(300ms); // let playback run between seeks
        const int target_ms = position(random);
        const auto frame = static_cast<std::int64_t>(target_ms * 30LL / 1000);
        const auto expected_ms = static_cast<std::int64_t>(std::llround(frame * 1000.0 / 30));
        {
            std::lock_guard lock(recording.mutex);
            recording.awaited_ms = expected_ms;
        }
        const auto requested = SteadyClock::now();
        recording.player.seek(static_cast<std::uint32_t>(target_ms), SeekMode::ExactFrame);
        bool landed = false;
        {
            std::unique_lock lock(recording.mutex);
            landed = recording.condition.wait_for(lock, 2s, [&] { return recording.awaited_ms < 0; });
        }
        if (landed)
            latencies_ms.push_back(
                std::chrono::duration<double, std::milli>(recording.awaited_shown_at - requested).count());
        else
            std::fprintf(stderr, "seek to %d ms did not land on %lld ms\n", target_ms,
                         static_cast<long long>(expected_ms));
    }
    recording.player.close();
    return latencies_ms;
}

} // namespace

namespace {

struct Variant {
    const char* name;
    QByteArray x264_preset;
    int constant_rate_factor;
};

// Writes the variant's recording into its own subfolder unless it is there already.
bool prepare(const QString& folder, const Variant& variant, QString& front, QString& rear) {
    RecordingRequest request;
    request.start_time = QDateTime(QDate(2024, 5, 17), QTime(8, 30, 0));
    request.duration_s = kRecordingSeconds;
    request.layout = RecordingLayout::FrontRearPair;
    request.x264_preset = variant.x264_preset;
    request.constant_rate_factor = variant.constant_rate_factor;
    const QString subfolder = folder + "/" + variant.name;
    QDir().mkpath(subfolder);
    const QString stem = RecordingWriter::recordingStem(request.kind_word, request.start_time);
    front = subfolder + "/" + stem + "_1.mp4";
    rear = subfolder + "/" + stem + "_2.mp4";
    if (QFile::exists(front) && QFile::exists(rear))
        return true;
    std::printf("writing the %s recording (%d s, 1280x720 front, 640x480 rear, 30 fps, 1 s keyframes)...\n",
                variant.name, kRecordingSeconds);
    const RecordingFiles files = RecordingWriter::writeRecording(subfolder, request);
    if (!files.ok())
        std::fprintf(stderr, "%s\n", qPrintable(files.error));
    return files.ok();
}

void measure(const Variant& variant, const QString& front, const QString& rear, const QString& filter) {
    const auto wanted = [&](const QString& name) {
        return filter.isEmpty() || (QString::fromLatin1(variant.name) + " " + name).contains(filter);
    };
    std::printf("== %s recording: %.1f + %.1f MB\n", variant.name, QFile(front).size() / 1e6,
                QFile(rear).size() / 1e6);
    const double decode_cpu = decodeOnlyCpu({front, rear});
    std::printf("decode only (ffmpeg -threads 2 -f null, both files): %.2f s CPU\n", decode_cpu);

    struct Run {
        int speed;
        QSize view;
        const char* what;
    };
    // The last run converts nothing: it shows what the pipeline costs without the pictures.
    for (const Run& run : {Run{100, kViewSize, "640x480 views"}, Run{150, kViewSize, "640x480 views"},
                           Run{100, QSize(), "no conversion"}}) {
        if (!wanted(QStringLiteral("play %1 %2").arg(run.speed).arg(QLatin1String(run.what))))
            continue;
        const PlayResult result = playBoth(front, rear, run.speed, run.view);
        std::printf("play both at %d %% (%s): %.2f s wall, %.2f s CPU (%.2fx decode only), "
                    "shown %llu + %llu, dropped %llu + %llu (%llu after the first second, %llu of them after "
                    "the renderer "
                    "was woken late by the system), peak RSS %.0f MB\n",
                    run.speed, run.what, result.wall_seconds, result.cpu_seconds,
                    result.cpu_seconds / decode_cpu,
                    static_cast<unsigned long long>(result.front.frames_shown),
                    static_cast<unsigned long long>(result.rear.frames_shown),
                    static_cast<unsigned long long>(result.front.frames_dropped),
                    static_cast<unsigned long long>(result.rear.frames_dropped),
                    static_cast<unsigned long long>(result.steady_drops),
                    static_cast<unsigned long long>(result.steady_drops_after_late_wakeup),
                    result.peak_rss_kb / 1024.0);
        std::printf("    %ld page faults\n", result.page_faults);
        printThreadCosts(result.threads_before, result.threads_after);
    }

    if (wanted(QStringLiteral("paced decode"))) {
        const double flat_out = decodeCpu(front, std::chrono::microseconds(0));
        const double paced = decodeCpu(front, std::chrono::microseconds(1'000'000 / 30));
        std::printf("decoding the front view alone in this process: %.2f s CPU flat out, %.2f s paced at 30 "
                    "pictures a second (%.2fx)\n",
                    flat_out, paced, paced / flat_out);
    }
    if (!wanted(QStringLiteral("seek")))
        return;
    std::vector<double> latencies = seekLatencies(front);
    if (!latencies.empty()) {
        std::sort(latencies.begin(), latencies.end());
        std::printf("exact seek, request to picture shown (%zu seeks on the 720p view): median %.1f ms, "
                    "90th percentile %.1f ms, worst %.1f ms\n",
                    latencies.size(), latencies[latencies.size() / 2], latencies[latencies.size() * 9 / 10],
                    latencies.back());
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QTemporaryDir temporary;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporary.path();

    // The writer's fastest settings give smooth, cheaply decoded pictures; the second
    // recording has the bit rate and entropy coding of a recorder's files.
    const Variant variants[] = {{"ultrafast", "ultrafast", 23}, {"camera-like", "veryfast", 16}};
    bool written = false;
    std::vector<std::pair<QString, QString>> files;
    for (const Variant& variant : variants) {
        QString front;
        QString rear;
        const bool existed = QFile::exists(folder + "/" + variant.name);
        if (!prepare(folder, variant, front, rear))
            return 1;
        written = written || !existed;
        files.emplace_back(front, rear);
    }
    if (written && argc > 1) {
        // The writer builds files in memory; measure in a fresh process.
        std::printf("recordings written to %s; run again to measure\n", qPrintable(folder));
        return 0;
    }
    for (std::size_t i = 0; i < files.size(); ++i)
        measure(variants[i], files[i].first, files[i].second,
                argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString());
    return 0;
}
