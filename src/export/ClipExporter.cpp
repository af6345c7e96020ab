#include "export/ClipExporter.h"

#include "core/card/CardMovieDuration.h"
#include "core/common/DisplayName.h"
#include "core/common/RegularFile.h"
#include "core/library/AtomicFile.h"
#include "export/ClipOutputNames.h"
#include "export/ClipTelemetry.h"
#include "export/FastClipWriter.h"

#include "export/ExactClipWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace trevano {

namespace {

QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

QString clockText(std::uint64_t ms) {
    const std::uint64_t s = ms / 1000;
    return s >= 3600 ? QStringLiteral("%1:%2:%3")
                           .arg(s / 3600)
                           .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
                           .arg(s % 60, 2, 10, QLatin1Char('0'))
                     : QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

ClipExportResult failed(const QString& error) {
    ClipExportResult result;
    result.status = ClipExportStatus::Failed;
    result.error = error;
    return result;
}

// Every part a regular file (a pipe would hold the export, a device never end) with a known
// length: a part of unknown length takes its movie header's.
QString checkSources(ClipRequest& request) {
    for (ClipView& view : request.views) {
        for (ClipViewPart& part : view.parts) {
            QFile file;
            QString reason;
            if (!RegularFile::openForReading(file, part.path, reason))
                return QStringLiteral("Cannot read %1: %2")
                    .arg(shown(part.path), DisplayName::singleLine(reason));
            if (file.size() == 0)
                return QStringLiteral("Cannot read %1: the file is empty").arg(shown(part.path));
            if (part.duration_ms == 0) {
                const std::optional<qint64> length = CardMovieDuration::read(part.path);
                if (!length || *length <= 0)
                    return QStringLiteral("Cannot read %1: its length is unknown").arg(shown(part.path));
                part.duration_ms = std::uint32_t(std::min<qint64>(*length, UINT32_MAX));
            }
        }
    }
    return {};
}

// The clip's files may not overwrite one of the recording's own, and their folder must exist.
QString checkOutputs(const ClipRequest& request, const QStringList& outputs) {
    if (request.output_path.isEmpty())
        return QStringLiteral("No file to write was given.");
    const QFileInfo output(request.output_path);
    if (!output.dir().exists())
        return QStringLiteral("Cannot write %1: its folder does not exist").arg(shown(request.output_path));
    QStringList all = outputs;
    all << ClipTelemetry::gpxPathFor(request.output_path) << ClipTelemetry::csvPathFor(request.output_path);
    for (const QString& out : all) {
        const QString canonical = QFileInfo(out).canonicalFilePath();
        if (canonical.isEmpty())
            continue; // not there yet
        if (QFileInfo(out).isDir())
            return QStringLiteral("Cannot write %1: it is a folder").arg(shown(out));
        for (const ClipView& view : request.views)
            for (const ClipViewPart& part : view.parts)
                if (QFileInfo(part.path).canonicalFilePath() == canonical)
                    return QStringLiteral("Cannot write %1: it is one of the recording's own files")
                        .arg(shown(out));
    }
    return {};
}

// The side files beside the clip, when it has telemetry: GPX of its fixes and the CSV, as
// `trevano-cli telemetry` prints them for the file that carries the data track.
QString writeSideFiles(const ClipTelemetry& telemetry, const ClipRequest& request, const QString& data_file,
                       QStringList& written) {
    if (telemetry.telemetry.empty())
        return {};
    const QString gpx_path = ClipTelemetry::gpxPathFor(request.output_path);
    const QString csv_path = ClipTelemetry::csvPathFor(request.output_path);
    const struct {
        QString path;
        QByteArray contents;
    } files[] = {{gpx_path, telemetry.gpx(QFileInfo(data_file).fileName())}, {csv_path, telemetry.csv()}};
    for (const auto& file : files) {
        const AtomicFile::Result saved = AtomicFile::save(file.path, file.contents);
        if (!saved.saved())
            return QStringLiteral("Cannot write %1: %2").arg(shown(file.path), saved.reason);
        written << file.path;
    }
    return {};
}

} // namespace

ClipExportResult ClipExporter::exportClip(const ClipRequest& request, const ClipProgressReport& report,
                                          const ClipCancelFlag& cancel) {
    if (const QString problem = problemWith(request); !problem.isEmpty())
        return failed(problem);
    ClipRequest clip = request;
    if (const QString problem = checkSources(clip); !problem.isEmpty())
        return failed(problem);

    // The timeline is views[0]'s: the range must start within it; an end mark past its end
    // is brought back to it.
    std::uint64_t length_ms = 0;
    for (const ClipViewPart& part : clip.views.front().parts)
        length_ms += part.duration_ms;
    if (clip.from_ms >= length_ms)
        return failed(QStringLiteral("The start mark (%1) lies past the end of the recording (%2).")
                          .arg(clockText(clip.from_ms), clockText(length_ms)));
    QStringList notes;
    if (clip.to_ms > length_ms) {
        notes << QStringLiteral("The end mark (%1) lay past the end of the recording: the clip ends at %2.")
                     .arg(clockText(clip.to_ms), clockText(length_ms));
        clip.to_ms = std::uint32_t(length_ms);
    }
    const QStringList outputs = ClipOutputNames::videoFiles(clip);
    if (const QString problem = checkOutputs(clip, outputs); !problem.isEmpty())
        return failed(problem);
    if (cancel.load()) {
        ClipExportResult result;
        result.status = ClipExportStatus::Cancelled;
        return result;
    }

    if (clip.quality == ClipQuality::Exact) {
        // Exact export cuts at the start mark itself: the telemetry counts from there.
        const ClipTelemetry telemetry = ClipTelemetry::read(clip, clip.from_ms, clip.to_ms);
        ClipExportResult result = ExactClipWriter::write(clip, telemetry, report, cancel);
        if (result.status != ClipExportStatus::Written)
            return result;
        QStringList side_files;
        if (const QString problem =
                writeSideFiles(telemetry, clip, result.written_files.value(0), side_files);
            !problem.isEmpty()) {
            // A clip is written whole or not at all.
            for (const QString& path : result.written_files + side_files)
                QFile::remove(path);
            return failed(problem);
        }
        result.written_files += side_files;
        result.notes = notes + result.notes;
        return result;
    }

    FastClipWriter fast(clip);
    QString error;
    if (!fast.prepare(&error))
        return failed(error);
    // The copy starts at views[0]'s keyframe: its data track's times count from there.
    const ClipTelemetry telemetry = ClipTelemetry::read(clip, fast.clipStartMs(), clip.to_ms);
    const ClipExportStatus status = fast.write(telemetry, report, cancel, &error);
    ClipExportResult result;
    result.status = status;
    if (status != ClipExportStatus::Written) {
        result.error = error;
        return result;
    }
    if (fast.clipStartMs() < clip.from_ms)
        notes << QStringLiteral("Fast export starts at the picture the camera stored whole before the start "
                                "mark: the clip begins %1 ms early.")
                     .arg(clip.from_ms - fast.clipStartMs());
    // Every MP4 is complete; the side files are saved, then the MP4s renamed into place. A
    // side file that cannot be saved fails the export before any MP4 is in place.
    QStringList side_files;
    if (const QString problem = writeSideFiles(telemetry, clip, outputs.value(0), side_files);
        !problem.isEmpty()) {
        fast.abandon();
        for (const QString& path : side_files)
            QFile::remove(path);
        return failed(problem);
    }
    if (!fast.commit(&error)) {
        fast.abandon();
        for (const QString& path : side_files)
            QFile::remove(path);
        return failed(error);
    }
    result.written_files = fast.outputPaths() + side_files;
    result.notes = notes;
    return result;
}

QString ClipExporter::problemWith(const ClipRequest& request) {
    if (request.views.empty())
        return QStringLiteral("There is no recording to export.");
    if (request.to_ms <= request.from_ms)
        return QStringLiteral("The end mark must come after the start mark.");
    if (request.quality == ClipQuality::Fast && request.layout != ClipLayout::EachView)
        return QStringLiteral("Fast export copies each view to its own file: choose \"each view\" or exact.");
    if (request.quality == ClipQuality::Fast && request.blur != BlurNothing)
        return QStringLiteral("Blurring needs exact export.");
    if (request.quality == ClipQuality::Fast && request.overlay == ClipOverlay::On)
        return QStringLiteral("The overlay needs exact export.");
    for (const ClipView& view : request.views)
        if (view.parts.empty())
            return QStringLiteral("The %1 view has no file.").arg(view.role_name);
    return {};
}

} // namespace trevano
