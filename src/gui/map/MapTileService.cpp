#include "gui/map/MapTileService.h"

#include "gui/common/UserPreferences.h"

namespace trevano {

MapTileService::MapTileService(TileSourceChoice choice, QObject* parent)
    : QObject(parent)
    , choice_(std::move(choice)) {
    TileSourceChoice::Made made = choice_.make();
    if (!made.source) {
        problem_ = made.error;
        TileSourceChoice server = choice_;
        server.mbtiles_path.clear();
        made = server.make();
    }
    source_ = std::move(made.source);
}

MapTileService::~MapTileService() = default;

TileSourceChoice MapTileService::storedChoice(TileNetworkMode network_mode) {
    TileSourceChoice choice;
    choice.mbtiles_path = UserPreferences::mapMbTilesFile();
    const QString url_template = UserPreferences::mapTileUrlTemplate();
    if (!url_template.isEmpty())
        choice.url_template = url_template;
    choice.network_mode = network_mode;
    return choice;
}

bool MapTileService::choose(const TileSourceChoice& choice, QString* error) {
    TileSourceChoice::Made made = choice.make();
    if (!made.source) {
        if (error)
            *error = made.error;
        return false;
    }
    choice_ = choice;
    problem_.clear();
    replace(std::move(made.source));
    return true;
}

void MapTileService::storeChoice(const TileSourceChoice& choice) {
    UserPreferences::setMapMbTilesFile(choice.mbtiles_path);
    UserPreferences::setMapTileUrlTemplate(
        choice.url_template == NetworkTileSource::defaultUrlTemplate() ? QString() : choice.url_template);
}

void MapTileService::replace(std::unique_ptr<TileSource> source) {
    // The maps hold the old source through a guarded pointer until they hear of the new
    // one; it goes once control is back in the event loop, after they have.
    std::unique_ptr<TileSource> old = std::exchange(source_, std::move(source));
    emit sourceChanged(source_.get());
    old.release()->deleteLater();
}

} // namespace trevano
