#pragma once

#include "render/map/TileSource.h"
#include "render/map/TileSourceChoice.h"

#include <QObject>
#include <QString>

#include <memory>

namespace trevano {

// The one tile source every map of the viewer draws from (the information page, Road
// Track, Screen Print and the Event Report), so a tile downloaded for one is at hand for
// all. It is made from the user's choice (an MBTiles file or a tile server) and replaced
// when the user chooses again; maps follow sourceChanged.
class MapTileService : public QObject {
    Q_OBJECT

public:
    explicit MapTileService(TileSourceChoice choice, QObject* parent = nullptr);
    ~MapTileService() override;

    // The choice kept in the user's preferences, downloading tiles in the given mode
    // (online only while a network connection is alive).
    static TileSourceChoice storedChoice(TileNetworkMode network_mode);

    // Never null. When the chosen MBTiles file cannot be read, the tiles come from the
    // tile server through the cache and problem() says why.
    TileSource* source() const { return source_.get(); }
    const TileSourceChoice& choice() const { return choice_; }
    QString problem() const { return problem_; }

    // Uses a new choice. An MBTiles file that cannot be read is refused with the reason
    // (naming the file) and the current source stays.
    bool choose(const TileSourceChoice& choice, QString* error);
    // Keeps a choice the user made in the preferences (after choose() took it).
    static void storeChoice(const TileSourceChoice& choice);

signals:
    void sourceChanged(trevano::TileSource* source);

private:
    void replace(std::unique_ptr<TileSource> source);

    TileSourceChoice choice_;
    std::unique_ptr<TileSource> source_;
    QString problem_;
};

} // namespace trevano
