// One redraw of the map at 1280x800 — the tiles already decoded in memory, a track of an
// hour's fixes and the car marker — as the map widget does at every fix while a recording
// plays, and at every step of a drag. Reports milliseconds per redraw.
//
//     build/bin/bench_map_render

#include "render/map/MapRenderer.h"
#include "render/map/MemoryTileSource.h"
#include "render/map/TileMath.h"

#include <QGuiApplication>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>

using namespace trevano;

namespace {

QImage tileImage(const TileKey& key) {
    QImage image(TileMath::kTileSize_px, TileMath::kTileSize_px, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(200 + key.x % 40, 210 + key.y % 30, 190));
    QPainter painter(&image);
    painter.setPen(QColor(120, 120, 120));
    for (int i = 0; i < 20; ++i)
        painter.drawLine(i * 13, 0, 255 - i * 7, 255);
    return image;
}

// A drive of an hour at one fix a second around the view's centre.
MapTrack hourLongTrack(const MapView& view) {
    MapTrack track;
    for (int second = 0; second < 3600; ++second) {
        const double angle = second / 3600.0 * 6.283;
        track.points.push_back(MapRenderer::geoPointAt(
            view, {640 + 500 * std::cos(angle) * std::sin(angle * 3), 400 + 300 * std::sin(angle)}));
    }
    return track;
}

void BM_MapRedraw(benchmark::State& state) {
    const MapView view{{48.8566, 2.3522}, 15, QSize(1280, 800)};
    MemoryTileSource source(QStringLiteral("© OpenStreetMap contributors"));
    const TileKey centre = TileMath::tileAt(view.centre, view.zoom);
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -4; dx <= 4; ++dx) {
            const TileKey key{view.zoom, centre.x + dx, centre.y + dy};
            source.insert(key, tileImage(key));
        }
    MapScene scene;
    if (state.range(0) > 0)
        scene.tracks.push_back(hourLongTrack(view));
    MapMarker marker;
    marker.position = view.centre;
    marker.course_deg = 45;
    scene.marker = marker;
    const MapRenderer renderer(&source);
    // Drawn into one picture, as a widget repaints its own back buffer.
    QImage target(view.size_px, QImage::Format_ARGB32_Premultiplied);
    int tiles_drawn = 0;
    for (auto _ : state) {
        QPainter painter(&target);
        tiles_drawn = renderer.render(painter, view, scene).tiles_drawn;
        painter.end();
        benchmark::DoNotOptimize(target.constBits());
    }
    state.counters["tiles"] = tiles_drawn;
    state.counters["track_points"] = scene.tracks.empty() ? 0.0 : double(scene.tracks.front().points.size());
}
// 0: the tiles and the marker only; 1: with an hour's track as well.
BENCHMARK(BM_MapRedraw)->ArgName("track")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // Fonts for the credit line; no window is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
