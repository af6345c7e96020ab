#include "Commands.h"

#include "core/recording/DemoDrive.h"
#include "core/recording/MediaLibraryLog.h"
#include "core/recording/RecordingWriter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTextStream>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace trevano::cli {

namespace {

struct MkdemoArguments {
    QString folder;
    int count = 8;
    int seconds = 0; // 0: 30 to 60 s per recording
    // One drive: the recordings back to back in one town, as a camera cuts a drive into files.
    bool one_drive = false;
    RecordingLayout layout = RecordingLayout::FrontRearPair;
    // Picture sizes; 0 keeps the recorder's usual sizes.
    int front_width = 0, front_height = 0, rear_width = 0, rear_height = 0;
    int noise_level = 0;
};

// "1920x1080" into width and height: even, from 16 to 4096 each (what the encoder takes).
bool parseSize(const QString& text, int& width, int& height) {
    const QStringList parts = text.split(QLatin1Char('x'));
    if (parts.size() != 2)
        return false;
    bool ok_w = false, ok_h = false;
    const int w = parts[0].toInt(&ok_w), h = parts[1].toInt(&ok_h);
    if (!ok_w || !ok_h || w < 16 || h < 16 || w > 4096 || h > 4096 || w % 2 || h % 2)
        return false;
    width = w;
    height = h;
    return true;
}

bool parse(const QStringList& arguments, MkdemoArguments& out, QString& error) {
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QLatin1String("--single-file")) {
            out.layout = RecordingLayout::SingleFile;
        } else if (a == QLatin1String("--one-drive")) {
            out.one_drive = true;
        } else if (a == QLatin1String("--front") || a == QLatin1String("--rear")) {
            const bool front = a == QLatin1String("--front");
            if (i + 1 >= arguments.size() ||
                !parseSize(arguments[++i], front ? out.front_width : out.rear_width,
                           front ? out.front_height : out.rear_height)) {
                error = QStringLiteral("%1 needs a size such as 1920x1080 (even numbers, 16 to 4096)").arg(a);
                return false;
            }
        } else if (a == QLatin1String("--noise")) {
            bool ok = false;
            const int value = i + 1 < arguments.size() ? arguments[++i].toInt(&ok) : -1;
            if (!ok || value < 0 || value > 64) {
                error = QStringLiteral("--noise needs a number from 0 to 64");
                return false;
            }
            out.noise_level = value;
        } else if (a == QLatin1String("--count") || a == QLatin1String("--seconds")) {
            bool ok = false;
            const int value = i + 1 < arguments.size() ? arguments[++i].toInt(&ok) : 0;
            if (!ok || value < 1 || value > 3600) {
                error = QStringLiteral("%1 needs a number from 1 to 3600").arg(a);
                return false;
            }
            (a == QLatin1String("--count") ? out.count : out.seconds) = value;
        } else if (a.startsWith(QLatin1String("--")) || !out.folder.isEmpty()) {
            error = QStringLiteral("unexpected argument '%1'").arg(a);
            return false;
        } else {
            out.folder = a;
        }
    }
    if (out.folder.isEmpty()) {
        error = QStringLiteral("no folder given");
        return false;
    }
    return true;
}

// The recordings of a short outing: normal recordings back to back with an event and a
// manual recording among them, and the recorder's first clip after power-on.
std::vector<RecordingRequest> planLibrary(const MkdemoArguments& args) {
    static const char* const kKinds[] = {"ini", "rec", "rec", "evt", "rec", "emg", "rec", "evt"};
    static const int kLengths_s[] = {30, 60, 45, 40, 60, 35, 50, 30};
    std::vector<RecordingRequest> plan;
    QDateTime start(QDate(2014, 10, 23), QTime(8, 12, 4), Qt::LocalTime);
    for (int i = 0; i < args.count; ++i) {
        RecordingRequest r;
        r.kind_word = QString::fromLatin1(kKinds[i % std::size(kKinds)]);
        r.duration_s = args.seconds > 0 ? args.seconds : kLengths_s[i % std::size(kLengths_s)];
        r.start_time = start;
        r.layout = args.layout;
        if (args.front_width > 0) {
            r.front_width = args.front_width;
            r.front_height = args.front_height;
        }
        if (args.rear_width > 0) {
            r.rear_width = args.rear_width;
            r.rear_height = args.rear_height;
        }
        r.picture_noise_level = args.noise_level;
        // The same place for every file of one drive, each file a route of its own.
        r.seed = static_cast<std::uint32_t>(args.one_drive ? 1 + i * DemoDrive::kPlaceCount : i + 1);
        r.invalid_gps_seconds = i == 0 ? 8 : 2; // the receiver needs a while after power-on
        plan.push_back(r);
        start = start.addSecs(r.duration_s + (i % 3 == 2 && !args.one_drive ? 3600 + 17 * 60 : 0));
    }
    return plan;
}

} // namespace

int runMkdemo(const QStringList& arguments) {
    QTextStream err(stderr);
    QTextStream out(stdout);
    MkdemoArguments args;
    QString error;
    if (!parse(arguments, args, error)) {
        err << "trevano-cli mkdemo: " << error << "\n";
        return 2;
    }
    if (!QDir().mkpath(args.folder)) {
        err << "trevano-cli mkdemo: cannot create folder " << args.folder << "\n";
        return 1;
    }
    quietMediaLibraryLog();
    const std::vector<RecordingRequest> plan = planLibrary(args);
    std::vector<RecordingFiles> results(plan.size());
    QElapsedTimer timer;
    timer.start();
    // Two recordings at a time: each encoder works mostly on one core.
    std::atomic<std::size_t> next{0};
    const auto worker = [&] {
        for (std::size_t i = next++; i < plan.size(); i = next++)
            results[i] = RecordingWriter::writeRecording(args.folder, plan[i]);
    };
    std::vector<std::thread> threads;
    const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, 2u);
    for (unsigned w = 0; w < workers; ++w)
        threads.emplace_back(worker);
    for (auto& t : threads)
        t.join();
    int failures = 0;
    for (const auto& r : results) {
        if (!r.ok()) {
            err << "trevano-cli mkdemo: " << r.error << "\n";
            ++failures;
            continue;
        }
        out << r.front_path << "\n";
        if (!r.rear_path.isEmpty())
            out << r.rear_path << "\n";
    }
    err << "trevano-cli mkdemo: " << (plan.size() - failures) << " recordings in " << timer.elapsed() / 1000.0
        << " s\n";
    return failures ? 1 : 0;
}

} // namespace trevano::cli
