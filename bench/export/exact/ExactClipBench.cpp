// Times an exact clip export the way the viewer asks for one: a 1080p front and a 720p
// rear view of a recording written by the project's recording writer, side by side with
// the overlay, and prints the time taken and each stage's cost per frame.
//   export_exact_bench [folder] [seconds] [layout] [preset] [crf] [blur] [plain] [places] [coverage-rgb]
// folder keeps the generated recording between runs (default: a temporary folder);
// seconds is the clip's length (default 60); layout: side (default), pip or each;
// preset and crf are x264's (default: the exporter's); "blur" blurs faces and plates,
// "plain" leaves the overlay off; "out=PATH" keeps the clip there. "places" uses a
// recording (in folder/places) with faces and plates drawn at known places moving across
// both views (tests/support/MovingPlaces.h) and, after the export, prints how much of
// them the blurring covers, picture by picture and place by place ("coverage-rgb": measured
// on RGB copies blurred whole, for comparison).

#include "MovingPlaces.h"

#include "core/recording/RecordingWriter.h"
#include "export/ClipCompositor.h"
#include "export/ClipTelemetry.h"
#include "export/ExactClipWriter.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>

using namespace trevano;

namespace {

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void printStage(const char* name, double ms, std::int64_t frames) {
    std::printf("  %-28s %8.2f ms/frame\n", name, frames > 0 ? ms / double(frames) : 0.0);
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTemporaryDir temporary;
    const QString folder = args.size() > 1 && !args[1].isEmpty() ? args[1] : temporary.path();
    const int seconds = args.size() > 2 ? std::max(1, args[2].toInt()) : 60;
    const QString layout_word = args.size() > 3 ? args[3] : QStringLiteral("side");
    ClipEncoderSettings settings;
    if (args.size() > 4 && !args[4].isEmpty())
        settings.preset = args[4].toLatin1();
    if (args.size() > 5 && !args[5].isEmpty())
        settings.constant_rate_factor = args[5].toInt();
    const bool blur = args.contains(QStringLiteral("blur"));
    const bool plain = args.contains(QStringLiteral("plain"));
    const bool places = args.contains(QStringLiteral("places"));
    // The cover measured on RGB copies blurred whole, as the export once did.
    const bool coverage_on_rgb = args.contains(QStringLiteral("coverage-rgb"));
    // Only the cover, not the export (with places).
    const bool coverage_only = args.contains(QStringLiteral("coverage-only"));
    // The cover with detection on every so many pictures instead of the blurrer's own choice.
    int look_ahead_pictures = 0;
    for (const QString& arg : args)
        if (arg.startsWith(QLatin1String("ahead=")))
            look_ahead_pictures = arg.mid(6).toInt();
    const QString recording_folder = places ? QDir(folder).filePath(QStringLiteral("places")) : folder;
    QDir().mkpath(recording_folder);

    // The recording: a few seconds longer than the clip, which starts a little way in.
    RecordingRequest recording;
    recording.kind_word = QStringLiteral("rec");
    recording.start_time = QDateTime(QDate(2026, 6, 1), QTime(9, 30, 0));
    recording.duration_s = seconds + 4;
    recording.front_width = 1920;
    recording.front_height = 1080;
    recording.rear_width = 1280;
    recording.rear_height = 720;
    recording.x264_preset = "ultrafast";
    recording.audio = AudioTrack::Present;
    if (places) {
        recording.picture_noise_level = 6;
        recording.front_paint_over = [](std::int64_t picture, const YuvPicture& planes) {
            test::paintKnownPlaces(CameraFacing::Forward, picture, planes);
        };
        recording.rear_paint_over = [](std::int64_t picture, const YuvPicture& planes) {
            test::paintKnownPlaces(CameraFacing::Backward, picture, planes);
        };
    }
    const QString stem = RecordingWriter::recordingStem(recording.kind_word, recording.start_time);
    QString front = QDir(recording_folder).filePath(stem + "_1.mp4");
    QString rear = QDir(recording_folder).filePath(stem + "_2.mp4");
    if (!QFileInfo::exists(front) || !QFileInfo::exists(rear)) {
        std::printf("writing a %d s 1080p + 720p recording into %s ...\n", recording.duration_s,
                    qPrintable(recording_folder));
        const RecordingFiles files = RecordingWriter::writeRecording(recording_folder, recording);
        if (!files.ok()) {
            std::fprintf(stderr, "cannot write the recording: %s\n", qPrintable(files.error));
            return 1;
        }
        front = files.front_path;
        rear = files.rear_path;
    }

    ClipRequest request;
    const std::uint32_t length_ms = std::uint32_t(recording.duration_s) * 1000;
    request.views = {ClipView{"front", {{front, length_ms}}, 0}, ClipView{"rear", {{rear, length_ms}}, 0}};
    request.from_ms = 2000;
    request.to_ms = request.from_ms + std::uint32_t(seconds) * 1000;
    request.layout = layout_word == QLatin1String("pip")    ? ClipLayout::PictureInPicture
                     : layout_word == QLatin1String("each") ? ClipLayout::EachView
                                                            : ClipLayout::SideBySide;
    request.quality = ClipQuality::Exact;
    request.overlay = plain ? ClipOverlay::Off : ClipOverlay::On;
    request.blur = blur ? (BlurFaces | BlurPlates) : BlurNothing;
    request.sound = ClipSound::On;
    request.timeline_start = recording.start_time;
    request.output_path = QDir(temporary.path()).filePath("clip.mp4");
    for (const QString& arg : args)
        if (arg.startsWith(QLatin1String("out=")))
            request.output_path = arg.mid(4);

    const auto exportClip = [&]() -> int {
        const ClipTelemetry telemetry = ClipTelemetry::read(request, request.from_ms, request.to_ms);
        std::atomic<bool> cancel{false};
        ExactClipStatistics s;
        const double cpu_before = cpuSeconds();
        const auto started = std::chrono::steady_clock::now();
        const ClipExportResult result = ExactClipWriter::write(
            request, telemetry.telemetry, telemetry.data_samples, {}, cancel, settings, &s);
        const double wall_s =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        const double cpu_s = cpuSeconds() - cpu_before;
        if (result.status != ClipExportStatus::Written) {
            std::fprintf(stderr, "the export failed: %s\n", qPrintable(result.error));
            return 1;
        }
        qint64 bytes = 0;
        for (const QString& file : result.written_files)
            bytes += QFileInfo(file).size();
        std::printf("exact %s clip of %d s (%lld frames at %d fps), overlay %s%s, x264 %s crf %d:\n",
                    qPrintable(layout_word), seconds, static_cast<long long>(s.frames), s.frames_per_second,
                    plain ? "off" : "on", blur ? ", blurring" : "", settings.preset.constData(),
                    settings.constant_rate_factor);
        std::printf("  wall %.1f s (%.2fx real time), CPU %.1f s, %.1f MB written\n", wall_s,
                    seconds / wall_s, cpu_s, double(bytes) / 1e6);
        std::printf("per frame (stages run at once on their threads; CPU: the stage's thread's CPU time):\n");
        printStage("whole process (CPU)", cpu_s * 1000.0, s.frames);
        printStage("demux and decode calls (CPU)", s.read_ms, s.frames);
        printStage("scale to layout (CPU)", s.scale_ms, s.frames);
        printStage("find faces, plates (CPU)", s.find_ms, s.frames);
        printStage("blur (CPU)", s.blur_ms, s.frames);
        printStage("compose (CPU)", s.compose_ms, s.frames);
        printStage("overlay (CPU)", s.overlay_ms, s.frames);
        printStage("to the encoder's frame (CPU)", s.convert_ms, s.frames);
        printStage("write (CPU)", s.write_ms, s.frames);
        // What the stages' threads did not spend went to x264's threads and the decoders' frame
        // threads.
        const double others_ms = s.read_ms + s.scale_ms + s.find_ms + s.blur_ms + s.compose_ms +
                                 s.overlay_ms + s.convert_ms + s.write_ms;
        printStage("the rest: x264, decoder threads", cpu_s * 1000.0 - others_ms, s.frames);
        printStage("H.264 encode call (wall)", s.encode_ms, s.frames);
        printStage("composer waits for pictures", s.wait_input_ms, s.frames);
        printStage("composer waits for encoder", s.wait_output_ms, s.frames);
        for (const QString& note : s.notes)
            std::printf("note: %s\n", qPrintable(note));
        return 0;
    };
    if (!(coverage_only && places)) {
        if (const int failed = exportClip())
            return failed;
    }
    if (places) {
        // The views from their start at the size a side-by-side clip gives them.
        const QSize front_size(recording.front_width, recording.front_height);
        const QSize rear_size(recording.rear_width, recording.rear_height);
        const ClipCanvasLayout side = ClipCompositor::sideBySide({front_size, rear_size}, 0);
        std::printf("blurring's cover of the known places over %d s:\n", seconds);
        for (int v = 0; v < 2; ++v) {
            test::BlurCoverage coverage;
            QString error;
            if (!test::measureBlurCoverage(
                    request.views[std::size_t(v)], v == 0 ? CameraFacing::Forward : CameraFacing::Backward,
                    v == 0 ? front_size : rear_size, side.placements[std::size_t(v)].rect.size(),
                    std::uint32_t(seconds) * 1000, coverage, &error,
                    coverage_on_rgb ? ClipPictureFormat::Rgb32 : ClipPictureFormat::Yuv420,
                    look_ahead_pictures)) {
                std::fprintf(stderr, "cannot measure: %s\n", qPrintable(error));
                return 1;
            }
            for (const BlurKind kind : {BlurKind::Face, BlurKind::Plate})
                std::printf("  %s %s: %s\n", v == 0 ? "front" : "rear",
                            kind == BlurKind::Face ? "faces" : "plates",
                            qPrintable(test::BlurCoverage::describe(coverage.tally(kind))));
        }
    }
    return 0;
}
