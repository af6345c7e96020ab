/*
 * Exports a clip in exact mode on the caller's thread. It checks the request, opens a picture
 * source per view at the start mark and lays the views out on one or more canvases. It then sets
 * up per-view blurrers, per-canvas overlay painters, the sound and one ClipVideoOutput per canvas.
 * The frame loop pulls one picture per view from the decoding feeds, then composes, blurs and
 * overlays each canvas, or passes a view straight through, and pushes it to its output. Outputs
 * are committed only after all complete. Every early exit goes through stopAll, and the feeds' and
 * outputs' costs are summed into the statistics at the end.
 */
#include "export/ExactClipWriter.h"

#include "export/ClipCammTrack.h"
#include "export/ClipCompositor.h"
#include "export/ClipFramePool.h"
#include "export/ClipOutputNames.h"
#include "export/ClipOverlayLayer.h"
#include "export/ClipOverlayPainter.h"
#include "export/ClipPictureFeed.h"
#include "export/ClipPictureSource.h"
#include "export/ClipSoundTrack.h"
#include "export/ClipStageTimer.h"
#include "export/ClipTelemetry.h"
#include "export/PictureBlurrer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <cmath>
#include <memory>
#include <optional>

namespace trevano {

namespace {

using Clock = std::chrono::steady_clock;

// Wall time on the steady clock, used for the waits and the total; the working stages use
// ClipStageTimer instead.
double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Progress is told every few frames: often enough for a smooth bar, seldom enough that
// a queued signal per report costs nothing.
constexpr std::int64_t kReportEveryFrames = 5;
// The largest picture side x264 takes.
constexpr int kMaxPicture_px = 16384;

// Canonical paths see through links but exist only for existing files, so an output that is not
// written yet is compared by its absolute path instead.
bool samePath(const QString& a, const QString& b) {
    const QFileInfo fa(a);
    const QFileInfo fb(b);
    if (fa.exists() && fb.exists())
        return fa.canonicalFilePath() == fb.canonicalFilePath();
    return fa.absoluteFilePath() == fb.absoluteFilePath();
}

// Every failure has the same shape: status Failed and the message, with nothing in written_files.
ClipExportResult failed(const QString& error) {
    ClipExportResult result;
    result.status = ClipExportStatus::Failed;
    result.error = error;
    return result;
}

} // namespace

// A rate that is unknown, not finite or outside 1 to 240 gives 30; otherwise it is rounded, so
// 29.97 gives 30 and 59.94 gives 60.
int ExactClipWriter::framesPerSecond(double main_view_rate) {
    if (!std::isfinite(main_view_rate) || main_view_rate < 1.0 || main_view_rate > 240.0)
        return 30;
    return int(std::lround(main_view_rate));
}

ClipExportResult ExactClipWriter::write(const ClipRequest& request, const ClipTelemetry& telemetry,
                                        const ClipProgressReport& report, const ClipCancelFlag& cancel) {
    // Default encoder settings and no statistics; the motion samples come ready in ClipTelemetry.
    return writeClip(request, telemetry.telemetry, telemetry.data_samples, telemetry.camm_samples, report,
                     cancel, {}, nullptr);
}

ClipExportResult ExactClipWriter::write(const ClipRequest& request, const Telemetry& telemetry,
                                        const std::vector<SensorSample>& data_samples,
                                        const ClipProgressReport& report, const ClipCancelFlag& cancel,
                                        const ClipEncoderSettings& settings,
                                        ExactClipStatistics* statistics) {
    // The check keeps the unsigned subtraction from wrapping when the marks are reversed;
    // writeClip then rejects such a request anyway.
    const std::uint32_t clip_ms = request.to_ms > request.from_ms ? request.to_ms - request.from_ms : 0;
    return writeClip(request, telemetry, data_samples, ClipCammTrack::samples(telemetry, clip_ms), report,
                     cancel, settings, statistics);
}

ClipExportResult ExactClipWriter::writeClip(const ClipRequest& request, const Telemetry& telemetry,
                                            const std::vector<SensorSample>& data_samples,
                                            const std::vector<SensorSample>& camm_samples,
                                            const ClipProgressReport& report, const ClipCancelFlag& cancel,
                                            const ClipEncoderSettings& settings,
                                            ExactClipStatistics* statistics) {
    // total_ms counts from here, so it includes opening the sources and outputs.
    const auto started = Clock::now();
    ExactClipStatistics stats;
    if (request.views.empty())
        return failed(QStringLiteral("There is no recording to export."));
    if (request.to_ms <= request.from_ms)
        return failed(QStringLiteral("The end mark must come after the start mark."));
    if (request.output_path.isEmpty())
        return failed(QStringLiteral("No file to write the clip to was given."));
    // An out-of-range main view falls back to the first view, and an out-of-range sound view falls
    // back to the main view.
    const int main_view = request.main_view >= 0 && std::size_t(request.main_view) < request.views.size()
                              ? request.main_view
                              : 0;
    const int sound_view = request.sound_view >= 0 && std::size_t(request.sound_view) < request.views.size()
                               ? request.sound_view
                               : main_view;

    // Every output path is checked against every part of every view before anything is opened, so
    // an export can never write over its own input.
    const QStringList paths = ClipOutputNames::videoFiles(request);
    for (const QString& path : paths)
        for (const ClipView& view : request.views)
            for (const ClipViewPart& part : view.parts)
                if (samePath(path, part.path))
                    return failed(QStringLiteral("Cannot write %1: it is one of the recording's own files.")
                                      .arg(QDir::toNativeSeparators(path)));

    // Every view's pictures, opened at the start mark.
    std::vector<std::unique_ptr<ClipPictureSource>> sources;
    std::vector<QSize> view_sizes;
    // A source that fails to open ends the export before any thread starts; the sources opened so
    // far are freed with the vector.
    for (const ClipView& view : request.views) {
        auto source = std::make_unique<ClipPictureSource>(view, request.from_ms, request.to_ms);
        QString error;
        if (!source->open(&error))
            return failed(error);
        view_sizes.push_back(source->pictureSize());
        sources.push_back(std::move(source));
    }
    const int fps = framesPerSecond(sources[std::size_t(main_view)]->framesPerSecond());
    const std::uint32_t clip_ms = request.to_ms - request.from_ms;
    // At least one frame: 10,000 ms at 30 fps gives 300 frames, while 10 ms at 30 fps rounds 0.3
    // to 0 and becomes 1.
    const std::int64_t frame_count = std::max<std::int64_t>(1, std::llround(double(clip_ms) * fps / 1000.0));
    stats.frames_per_second = fps;

    const std::vector<ClipCanvasLayout> canvases =
        ClipCompositor::layout(request.layout, view_sizes, main_view);
    for (std::size_t o = 0; o < canvases.size(); ++o) {
        // A size from a hostile file must not become gigabytes of pictures.
        const QSize size = canvases[o].size;
        // Checked before any output or frame pool is made for that size.
        if (size.width() > kMaxPicture_px || size.height() > kMaxPicture_px)
            return failed(
                QStringLiteral("Cannot write %1: its pictures would be %2x%3, larger than %4 pixels a side.")
                    .arg(QDir::toNativeSeparators(paths.value(qsizetype(o))))
                    .arg(size.width())
                    .arg(size.height())
                    .arg(kMaxPicture_px));
    }
    const bool blur = request.blur != BlurNothing;
    const bool overlay = request.overlay == ClipOverlay::On;
    // The pictures stay in the decoder's YUV from decoding to encoding: the overlay is
    // blended into them where it draws, the detectors look at their luma, and the places
    // found are blurred in each plane of the output picture.
    // Pictures nothing draws on go to the encoder as the decoder gave them.
    const bool yuv_straight = request.layout == ClipLayout::EachView && !overlay && !blur;
    // Each source is told to scale to its placement's size in YUV 4:2:0 at the clip's rate, so the
    // compositor only copies.
    for (const ClipCanvasLayout& canvas : canvases)
        for (const ClipViewPlacement& placement : canvas.placements)
            sources[std::size_t(placement.view)]->setOutput(placement.rect.size(), ClipPictureFormat::Yuv420,
                                                            fps);

    // Each output's layout one placement at a time, in drawing order, for blurring.
    std::vector<std::vector<ClipCanvasLayout>> single_placements;
    // Each entry keeps the canvas size but holds a single placement, so composeYuv can draw one
    // view at a time and each view can be blurred before the next is drawn.
    for (const ClipCanvasLayout& canvas : canvases) {
        single_placements.emplace_back();
        for (const ClipViewPlacement& placement : canvas.placements)
            single_placements.back().push_back({canvas.size, {placement}});
    }
    std::vector<std::unique_ptr<PictureBlurrer>> blurrers;
    if (blur) {
        // One blurrer per view, because each feed takes one for its own thread; a blurrer that is
        // not ready fails the export before any file is opened.
        for (std::size_t v = 0; v < request.views.size(); ++v) {
            auto blurrer = std::make_unique<PictureBlurrer>(request.blur);
            QString error;
            if (!blurrer->isReady(&error))
                return failed(error);
            blurrers.push_back(std::move(blurrer));
        }
    }

    ClipOverlayOptions overlay_options;
    overlay_options.speed_unit = request.speed_unit;
    if (request.timeline_start.isValid())
        overlay_options.timeline_start = request.timeline_start.addMSecs(request.from_ms);
    overlay_options.camera_utc_offset_min = request.camera_utc_offset_min;
    overlay_options.map_tiles = request.map_tiles;
    std::vector<std::unique_ptr<ClipOverlayPainter>> overlays;
    if (overlay) {
        for (std::size_t o = 0; o < canvases.size(); ++o)
            overlays.push_back(std::make_unique<ClipOverlayPainter>(telemetry, overlay_options));
        // Only the first painter is asked, and a tile problem becomes a note, not a failure.
        if (const QString problem = overlays.front()->tilesProblem(); !problem.isEmpty())
            stats.notes << problem;
    }

    ClipSoundTrack sound;
    // The sound is read once from the sound view and shared by every output. It is declared before
    // the outputs, so it outlives them as open() requires.
    if (request.sound == ClipSound::On) {
        QString error;
        if (!sound.read(request.views[std::size_t(sound_view)], request.from_ms, request.to_ms, &error))
            return failed(error);
        stats.notes << sound.problems();
    }

    // The outputs, each encoding on its own thread.
    std::vector<std::unique_ptr<ClipVideoOutput>> outputs;
    std::vector<std::unique_ptr<ClipFramePool>> frame_pools;
    std::vector<std::unique_ptr<ClipOverlayLayer>> overlay_layers;
    for (std::size_t o = 0; o < canvases.size(); ++o) {
        auto output = std::make_unique<ClipVideoOutput>();
        QString error;
        // Each output gets the same sound, data and motion samples, and all of them outlive the
        // outputs.
        if (!output->open(paths[qsizetype(o)], canvases[o].size, fps, settings,
                          request.sound == ClipSound::On ? &sound : nullptr, &data_samples, &camm_samples,
                          clip_ms, &error))
            return failed(error);
        outputs.push_back(std::move(output));
        // One frame pool per output, sized to its canvas; canvases taken from it return when
        // released.
        frame_pools.push_back(std::make_unique<ClipFramePool>(canvases[o].size));
        if (overlay)
            overlay_layers.push_back(std::make_unique<ClipOverlayLayer>(*overlays[o], canvases[o].size));
    }

    // Every view decoding on its own thread, a few pictures ahead.
    std::vector<std::unique_ptr<ClipPictureFeed>> feeds;
    for (auto& source : sources) {
        // Each feed takes ownership of its source, leaving the sources vector with empty pointers.
        // blurrers[feeds.size()] is that view's blurrer, since feeds grow in the same order as the
        // views.
        feeds.push_back(std::make_unique<ClipPictureFeed>(
            std::move(source), frame_count, blur ? std::move(blurrers[feeds.size()]) : nullptr));
        feeds.back()->start();
    }
    // Stops every thread and removes every temporary file, whatever ends the export early.
    auto stopAll = [&] {
        for (auto& feed : feeds)
            feed->stop();
        for (auto& output : outputs)
            output->abandon();
    };

    // Reused every frame; yuv holds raw pointers into the pictures' frames for the compositor and
    // is cleared before those frames are released.
    std::vector<ClipPicture> pictures(request.views.size());
    std::vector<const AVFrame*> yuv(request.views.size());
    for (std::int64_t index = 0; index < frame_count; ++index) {
        // Cancel is checked once per frame, before the pictures are pulled.
        if (cancel.load()) {
            stopAll();
            ClipExportResult result;
            result.status = ClipExportStatus::Cancelled;
            return result;
        }
        // Integer milliseconds of the frame's start, truncated: frame 45 at 30 fps gives 1500 ms,
        // and frame 1 gives 33.
        const std::uint32_t clip_time_ms = std::uint32_t(index * 1000 / fps);

        auto start = Clock::now();
        for (std::size_t v = 0; v < feeds.size(); ++v) {
            // An empty result means the feed ended; its own error is used when it gives one.
            std::optional<ClipPicture> picture = feeds[v]->next();
            if (!picture) {
                QString error = feeds[v]->error();
                stopAll();
                return failed(error.isEmpty()
                                  ? QStringLiteral("The %1 view stopped.").arg(request.views[v].role_name)
                                  : error);
            }
            pictures[v] = std::move(*picture);
            yuv[v] = pictures[v].yuv.get();
        }
        // Time spent getting pictures counts as waiting for input, even if a picture was already
        // waiting.
        stats.wait_input_ms += millisecondsSince(start);

        for (std::size_t o = 0; o < canvases.size(); ++o) {
            const ClipCanvasLayout& layout = canvases[o];
            bool pushed = false;
            if (yuv_straight) {
                start = Clock::now();
                // In EachView a canvas holds a single placement. Its pointer is cleared before the
                // frame is moved away, so nothing keeps pointing at a frame the output now owns.
                const std::size_t view = std::size_t(layout.placements.front().view);
                yuv[view] = nullptr;
                pushed = outputs[o]->push(std::move(pictures[view].yuv));
                stats.wait_output_ms += millisecondsSince(start);
            } else {
                ClipStageTimer compose_timer;
                FramePtr canvas = frame_pools[o]->take();
                // An empty frame from the pool means the picture could not be allocated.
                if (!canvas) {
                    stopAll();
                    return failed(QStringLiteral("Cannot write %1: out of memory")
                                      .arg(QDir::toNativeSeparators(paths[qsizetype(o)])));
                }
                double blur_ms = 0;
                if (blur) {
                    // Each view blurred as soon as it is drawn: a later view drawn over it
                    // (an inset) stays as it is.
                    for (const ClipCanvasLayout& placement : single_placements[o]) {
                        // In drawing order: a later view drawn over this one, such as an inset,
                        // covers the blurred area and is blurred on its own turn.
                        ClipCompositor::composeYuv(placement, yuv, canvas.get());
                        const ClipViewPlacement& drawn = placement.placements.front();
                        const ClipStageTimer blur_timer;
                        PictureBlurrer::blurYuv(canvas.get(), drawn.rect,
                                                pictures[std::size_t(drawn.view)].blur_places);
                        blur_ms += blur_timer.elapsedMs();
                    }
                } else {
                    ClipCompositor::composeYuv(layout, yuv, canvas.get());
                }
                stats.blur_ms += blur_ms;
                // The compose timer ran through the blurring too, so blur time is taken out to
                // keep the two stages apart.
                stats.compose_ms += compose_timer.elapsedMs() - blur_ms;
                if (overlay) {
                    const ClipStageTimer overlay_timer;
                    // The overlay is drawn after blurring, so it is never blurred itself.
                    overlay_layers[o]->paint(canvas.get(), clip_time_ms);
                    stats.overlay_ms += overlay_timer.elapsedMs();
                }
                start = Clock::now();
                // The time the push takes counts as waiting for the output.
                pushed = outputs[o]->push(std::move(canvas));
                stats.wait_output_ms += millisecondsSince(start);
            }
            if (!pushed) {
                // A push fails once the output has failed or been abandoned, and the output keeps
                // the reason.
                const QString error = outputs[o]->error();
                stopAll();
                return failed(error);
            }
        }
        for (std::size_t v = 0; v < pictures.size(); ++v) {
            // Back to the sources' pools.
            yuv[v] = nullptr;
            // Releasing the frames lets the feeds reuse them for the next pictures.
            pictures[v].yuv.reset();
        }
        ++stats.frames;
        // Reported at frames 0, 5, 10 and so on, which is every 167 ms of clip at 30 fps.
        if (report && (index % kReportEveryFrames == 0))
            report(clip_time_ms, clip_ms);
    }

    // Every file complete before any is put in place: all of them, or none.
    for (std::size_t o = 0; o < outputs.size(); ++o) {
        QString error;
        // complete() flushes each encoder and writes the remaining sound and data. One failure
        // abandons every output, so no temporary file is left.
        if (!outputs[o]->complete(&error)) {
            stopAll();
            return failed(error);
        }
    }
    // Checked again because completing can take a while; a cancel here still leaves no file under
    // its final name.
    if (cancel.load()) {
        stopAll();
        ClipExportResult result;
        result.status = ClipExportStatus::Cancelled;
        return result;
    }
    ClipExportResult result;
    for (std::size_t o = 0; o < outputs.size(); ++o) {
        QString error;
        // Files renamed so far are removed here, and stopAll removes the temporary files not yet
        // renamed.
        if (!outputs[o]->commit(&error)) {
            // Those already renamed go too: a clip is written whole or not at all.
            for (const QString& written : result.written_files)
                QFile::remove(written);
            stopAll();
            return failed(error);
        }
        result.written_files << paths[qsizetype(o)];
    }
    // Feeds are stopped before their costs are read, so the sums include all of their work; the
    // feed's convert time is the statistics' scale time.
    for (auto& feed : feeds) {
        feed->stop();
        const ClipPictureCosts costs = feed->costs();
        stats.read_ms += costs.read_ms;
        stats.scale_ms += costs.convert_ms;
        stats.find_ms += costs.find_ms;
    }
    for (auto& output : outputs) {
        const ClipOutputCosts costs = output->costs();
        stats.convert_ms += costs.convert_ms;
        stats.encode_ms += costs.encode_ms;
        stats.write_ms += costs.write_ms;
    }
    // The final report always shows the whole clip done, whatever the last report every five
    // frames showed.
    if (report)
        report(clip_ms, clip_ms);
    stats.total_ms = millisecondsSince(started);
    // Statistics are written only on success; a failure or cancel leaves the caller's struct as it
    // was.
    if (statistics)
        *statistics = stats;
    result.notes = stats.notes;
    result.status = ClipExportStatus::Written;
    return result;
}

} // namespace trevano
