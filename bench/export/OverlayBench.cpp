// What the clip overlay costs a picture: readouts and the map's marker drawn over a 1080p
// (and 720p) picture, the map's tiles and track drawn once before.

#include "export/ClipFramePool.h"
#include "export/ClipOverlayLayer.h"
#include "export/ClipOverlayPainter.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstring>

#include <benchmark/benchmark.h>

using namespace trevano;

namespace {

// An hour's drive, a fix a second and ten acceleration samples a second.
Telemetry hourDrive() {
    Telemetry telemetry;
    for (std::uint32_t i = 0; i < 3600; ++i) {
        GpsFix fix;
        fix.time_ms = i * 1000;
        fix.latitude_deg = 46.0 + 0.0004 * i;
        fix.longitude_deg = 8.9 + 0.0003 * std::sin(i / 300.0) * 100;
        fix.speed_mps = 10 + i % 20;
        fix.course_deg = (i * 7) % 360;
        fix.utc_ms = 1797156000000LL + i * 1000;
        telemetry.fixes.push_back(fix);
    }
    for (std::uint32_t i = 0; i < 36000; ++i)
        telemetry.acceleration.push_back({i * 100, 0.01 * (i % 50), -0.2, 1.0});
    return telemetry;
}

void BM_OverlayPicture(benchmark::State& state) {
    const QSize size = state.range(0) == 1080 ? QSize(1920, 1080) : QSize(1280, 720);
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(QColor(0x50, 0x70, 0x90));
    ClipOverlayPainter overlay(hourDrive(), {});
    std::uint32_t clip_time_ms = 0;
    {
        QPainter painter(&picture);
        overlay.paint(painter, picture.rect(), clip_time_ms); // the map drawn once
    }
    for (auto _ : state) {
        QPainter painter(&picture);
        overlay.paint(painter, picture.rect(), clip_time_ms);
        painter.end();
        clip_time_ms += 33;
        benchmark::DoNotOptimize(picture.constBits());
    }
}
BENCHMARK(BM_OverlayPicture)
    ->ArgName("lines")
    ->Arg(720)
    ->Arg(1080)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The overlay as the exact export puts it on its pictures: painted onto its layer and
// blended into a YUV picture of a pair side by side (3840 x 1080), after the first.
void BM_OverlayOntoYuvPicture(benchmark::State& state) {
    const QSize size(3840, 1080);
    ClipFramePool pool(size);
    FramePtr frame = pool.take();
    for (int plane = 0; plane < 3; ++plane)
        std::memset(frame->data[plane], 0x60 + plane * 0x10,
                    std::size_t(frame->linesize[plane]) *
                        std::size_t(plane == 0 ? size.height() : size.height() / 2));
    ClipOverlayPainter overlay(hourDrive(), {});
    ClipOverlayLayer layer(overlay, size);
    std::uint32_t clip_time_ms = 0;
    layer.paint(frame.get(), clip_time_ms);
    for (auto _ : state) {
        clip_time_ms += 33;
        layer.paint(frame.get(), clip_time_ms);
        benchmark::DoNotOptimize(frame->data[0]);
    }
}
BENCHMARK(BM_OverlayOntoYuvPicture)->Unit(benchmark::kMillisecond)->UseRealTime();

// The first picture of a clip: the map's tiles and track are drawn as well.
void BM_OverlayFirstPicture(benchmark::State& state) {
    QImage picture(QSize(1920, 1080), QImage::Format_RGB32);
    picture.fill(QColor(0x50, 0x70, 0x90));
    const Telemetry telemetry = hourDrive();
    for (auto _ : state) {
        ClipOverlayPainter overlay(telemetry, {});
        QPainter painter(&picture);
        overlay.paint(painter, picture.rect(), 0);
    }
}
BENCHMARK(BM_OverlayFirstPicture)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
