#include "Commands.h"

#include "core/common/DisplayName.h"
#include "core/library/AtomicFile.h"
#include "core/telemetry/TelemetryReaderRegistry.h"
#include "render/map/MapRenderer.h"
#include "render/map/NetworkTileSource.h"
#include "render/map/TileMath.h"
#include "render/map/TileSourceChoice.h"

#include <QBuffer>
#include <QEventLoop>
#include <QRegularExpression>
#include <QTextStream>
#include <QTimer>

#include <cmath>
#include <memory>

namespace trevano::cli {

namespace {

constexpr const char* kUsage = "usage: trevano-cli map FILE -o PNG [--size WxH] [--zoom Z] [--mbtiles FILE] "
                               "[--tile-url TEMPLATE] [--fetch]\n";
constexpr int kMaxSide_px = 8192;
// --fetch waits this long for the tiles at most, so a slow or absent network cannot hold
// the command.
constexpr int kFetchLimit_ms = 30000;

enum class FetchMode { CachedOnly, Download };

struct MapArguments {
    QString recording_path;
    QString output_path;
    QSize size_px{800, 600};
    std::optional<int> zoom;
    QString mbtiles_path;
    QString tile_url = NetworkTileSource::defaultUrlTemplate();
    FetchMode fetch = FetchMode::CachedOnly;
};

QString parse(const QStringList& arguments, MapArguments& parsed) {
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        const auto next = [&](QString& value) {
            if (i + 1 >= arguments.size())
                return false;
            value = arguments.at(++i);
            return true;
        };
        QString value;
        if (a == QLatin1String("-o")) {
            if (!next(parsed.output_path))
                return QStringLiteral("-o needs a file");
        } else if (a == QLatin1String("--size")) {
            static const QRegularExpression size_pattern(QStringLiteral("^(\\d{1,5})x(\\d{1,5})$"));
            const QRegularExpressionMatch match =
                next(value) ? size_pattern.match(value) : QRegularExpressionMatch();
            const int width_px = match.hasMatch() ? match.captured(1).toInt() : 0;
            const int height_px = match.hasMatch() ? match.captured(2).toInt() : 0;
            if (width_px < 16 || height_px < 16 || width_px > kMaxSide_px || height_px > kMaxSide_px)
                return QStringLiteral("--size needs WxH between 16 and %1 pixels").arg(kMaxSide_px);
            parsed.size_px = QSize(width_px, height_px);
        } else if (a == QLatin1String("--zoom")) {
            bool ok = false;
            const int zoom = next(value) ? value.toInt(&ok) : 0;
            if (!ok || zoom < TileMath::kMinZoom || zoom > TileMath::kMaxZoom)
                return QStringLiteral("--zoom needs a number from %1 to %2")
                    .arg(TileMath::kMinZoom)
                    .arg(TileMath::kMaxZoom);
            parsed.zoom = zoom;
        } else if (a == QLatin1String("--mbtiles")) {
            if (!next(parsed.mbtiles_path))
                return QStringLiteral("--mbtiles needs a file");
        } else if (a == QLatin1String("--tile-url")) {
            if (!next(parsed.tile_url) || !TileSourceChoice::isUsableUrlTemplate(parsed.tile_url))
                return QStringLiteral(
                    "--tile-url needs an https, http or file address with {z}, {x} and {y}");
        } else if (a == QLatin1String("--fetch")) {
            parsed.fetch = FetchMode::Download;
        } else if (a.startsWith(QLatin1Char('-')) || !parsed.recording_path.isEmpty()) {
            return QStringLiteral("unexpected argument '%1'").arg(a);
        } else {
            parsed.recording_path = a;
        }
    }
    if (parsed.recording_path.isEmpty())
        return QStringLiteral("no recording given");
    if (parsed.output_path.isEmpty())
        return QStringLiteral("no output file given (-o PNG)");
    return {};
}

// The valid fixes as one track, and the car where the recording ends.
MapScene sceneOf(const Telemetry& telemetry) {
    MapScene scene;
    MapTrack track;
    const GpsFix* last = nullptr;
    for (const GpsFix& fix : telemetry.fixes) {
        if (!fix.isValid() || !std::isfinite(fix.latitude_deg) || !std::isfinite(fix.longitude_deg))
            continue;
        track.points.push_back({fix.latitude_deg, fix.longitude_deg});
        last = &fix;
    }
    if (!last)
        return scene;
    scene.tracks.push_back(std::move(track));
    MapMarker marker;
    marker.position = {last->latitude_deg, last->longitude_deg};
    marker.course_deg = last->course_deg;
    scene.marker = marker;
    return scene;
}

} // namespace

// map FILE -o PNG [...]: the recording's GPS track drawn on map tiles into a PNG picture.
// Tiles come from an MBTiles file or the tile cache the viewer shares; the network is used
// only with --fetch, and then for kFetchLimit_ms at most.
int runMap(const QStringList& arguments) {
    QTextStream err(stderr);
    MapArguments parsed;
    if (const QString error = parse(arguments, parsed); !error.isEmpty()) {
        err << "trevano-cli map: " << error << "\n" << kUsage;
        return 2;
    }
    const TelemetryResult result = TelemetryReaderRegistry::standard().read(parsed.recording_path);
    if (result.status == TelemetryStatus::Unreadable) {
        err << "trevano-cli map: cannot read " << parsed.recording_path << ": "
            << DisplayName::singleLine(result.error) << "\n";
        return 1;
    }
    const MapScene scene = sceneOf(result.telemetry);
    if (scene.tracks.empty()) {
        err << "trevano-cli map: no GPS track in " << parsed.recording_path << "\n";
        return 1;
    }

    TileSourceChoice choice;
    choice.mbtiles_path = parsed.mbtiles_path;
    choice.url_template = parsed.tile_url;
    choice.network_mode =
        parsed.fetch == FetchMode::Download ? TileNetworkMode::Online : TileNetworkMode::Offline;
    TileSourceChoice::Made made = choice.make();
    if (!made.source) {
        err << "trevano-cli map: " << DisplayName::singleLine(made.error) << "\n";
        return 1;
    }
    std::unique_ptr<TileSource> source = std::move(made.source);
    auto* network = qobject_cast<NetworkTileSource*>(source.get());

    MapView view = MapRenderer::fitTrack(scene.tracks.front().points, parsed.size_px);
    if (parsed.zoom)
        view.zoom = *parsed.zoom;
    const MapRenderer renderer(source.get());
    MapRenderResult drawn;
    QImage image = renderer.renderToImage(view, scene, &drawn);
    if (network && !network->idle()) {
        // The first drawing asked for the missing tiles: wait for them, then draw again.
        QEventLoop loop;
        QObject::connect(network, &NetworkTileSource::becameIdle, &loop, &QEventLoop::quit);
        QTimer::singleShot(kFetchLimit_ms, &loop, &QEventLoop::quit);
        loop.exec();
        network->setNetworkMode(TileNetworkMode::Offline);
        image = renderer.renderToImage(view, scene, &drawn);
    }

    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) {
        err << "trevano-cli map: cannot write " << parsed.output_path
            << ": the picture could not be encoded\n";
        return 1;
    }
    const AtomicFile::Result saved = AtomicFile::save(parsed.output_path, png);
    if (!saved.saved()) {
        err << "trevano-cli map: cannot write " << parsed.output_path << ": " << saved.reason << "\n";
        return 1;
    }
    QTextStream(stdout) << "wrote " << parsed.output_path << " (" << view.size_px.width() << 'x'
                        << view.size_px.height() << ", zoom " << view.zoom << ", " << drawn.tiles_drawn
                        << " tiles, " << drawn.tiles_missing << " missing)\n";
    return 0;
}

} // namespace trevano::cli
