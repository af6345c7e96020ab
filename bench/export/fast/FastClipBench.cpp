// Measures fast export: the whole of a recording copied into a clip (each view its own
// file), in megabytes of clip per second, beside `ffmpeg -c copy` of the same files when
// ffmpeg is installed.
//   export_fast_clip_bench [seconds=60] [width=1920] [height=1080] [crf=18] [runs=3]
//   export_fast_clip_bench --file RECORDING [runs=3]
// The recording is written first by the project's recording writer (front view at the
// given size, rear at 1280x720, sound, the data track) unless a file is given. Its files
// are in the page cache when the runs start (they were just written or read): the figures
// are the copy's own speed plus writing to the disk, flushed (each clip is synced before
// its rename).

#include "core/recording/MediaLibraryLog.h"
#include "core/recording/RecordingWriter.h"
#include "export/ClipExporter.h"
#include "export/RecordingViews.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace trevano;

namespace {

qint64 sizeOf(const QStringList& files) {
    qint64 total = 0;
    for (const QString& f : files)
        total += QFileInfo(f).size();
    return total;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    quietMediaLibraryLog();
    const QStringList args = app.arguments().mid(1);
    QTemporaryDir folder;
    QString source;
    int runs = 3;
    if (args.value(0) == QLatin1String("--file")) {
        source = args.value(1);
        runs = std::max(1, args.value(2, QStringLiteral("3")).toInt());
    } else {
        RecordingRequest request;
        request.start_time = QDateTime(QDate(2026, 6, 1), QTime(8, 0, 0));
        request.duration_s = std::max(2, args.value(0, QStringLiteral("60")).toInt());
        request.front_width = args.value(1, QStringLiteral("1920")).toInt();
        request.front_height = args.value(2, QStringLiteral("1080")).toInt();
        request.rear_width = 1280;
        request.rear_height = 720;
        request.constant_rate_factor = args.value(3, QStringLiteral("18")).toInt();
        runs = std::max(1, args.value(4, QStringLiteral("3")).toInt());
        std::fprintf(stderr, "writing a %d s recording at %dx%d ...\n", request.duration_s,
                     request.front_width, request.front_height);
        const RecordingFiles files = RecordingWriter::writeRecording(folder.path(), request);
        if (!files.ok()) {
            std::fprintf(stderr, "cannot write the recording: %s\n", qPrintable(files.error));
            return 1;
        }
        source = files.front_path;
    }
    const RecordingViewList list = RecordingViews::of(source);
    if (!list.error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(list.error));
        return 1;
    }
    QStringList sources;
    for (const ClipView& view : list.views)
        for (const ClipViewPart& part : view.parts)
            if (!sources.contains(part.path))
                sources << part.path;
    std::printf("recording: %s, %d view(s), %.1f s, %.1f MB\n", qPrintable(QFileInfo(source).fileName()),
                int(list.views.size()), list.duration_ms / 1000.0, sizeOf(sources) / 1e6);

    ClipRequest request;
    request.views = list.views;
    request.quality = ClipQuality::Fast;
    request.layout = ClipLayout::EachView;
    request.from_ms = 0;
    request.to_ms = std::uint32_t(list.duration_ms);
    request.output_path = QDir(folder.path()).filePath(QStringLiteral("clip.mp4"));
    std::vector<double> rates;
    std::vector<double> seconds;
    qint64 clip_bytes = 0;
    for (int run = 0; run < runs; ++run) {
        ClipCancelFlag cancel{false};
        QElapsedTimer timer;
        timer.start();
        const ClipExportResult result = ClipExporter::exportClip(request, {}, cancel);
        const double s = timer.nsecsElapsed() / 1e9;
        if (result.status != ClipExportStatus::Written) {
            std::fprintf(stderr, "export failed: %s\n", qPrintable(result.error));
            return 1;
        }
        clip_bytes = sizeOf(result.written_files);
        seconds.push_back(s);
        rates.push_back(clip_bytes / 1e6 / s);
        for (const QString& f : result.written_files)
            QFile::remove(f);
    }
    std::printf("fast export: %.1f MB of clip in %.3f s (median of %d): %.0f MB/s, %.0fx real time\n",
                clip_bytes / 1e6, median(seconds), runs, median(rates),
                list.duration_ms / 1000.0 / median(seconds));

    // The same copy by ffmpeg, each file with all its streams, for comparison.
    if (!QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty()) {
        std::vector<double> ffmpeg_seconds;
        for (int run = 0; run < runs; ++run) {
            QElapsedTimer timer;
            timer.start();
            for (int i = 0; i < sources.size(); ++i) {
                QProcess ffmpeg;
                ffmpeg.start(QStringLiteral("ffmpeg"),
                             {"-v", "error", "-y", "-i", sources[i], "-map", "0:v", "-map", "0:a?", "-c",
                              "copy", QDir(folder.path()).filePath(QStringLiteral("ffmpeg_%1.mp4").arg(i))});
                ffmpeg.waitForFinished(-1);
            }
            ffmpeg_seconds.push_back(timer.nsecsElapsed() / 1e9);
        }
        std::printf("ffmpeg -c copy: %.3f s (median of %d): %.0f MB/s (no data track, no sync to the disk)\n",
                    median(ffmpeg_seconds), runs, clip_bytes / 1e6 / median(ffmpeg_seconds));
    }
    return 0;
}
