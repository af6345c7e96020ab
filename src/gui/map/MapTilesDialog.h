#pragma once

#include "render/map/TileSourceChoice.h"

#include <QDialog>

#include <memory>

namespace Ui {
class MapTilesDialog;
}

namespace trevano {

class MapTileService;
class UserDialogs;

// Where the maps' tiles come from: a tile server (any server with the usual
// {z}/{x}/{y} addresses; what it sends is kept on the disk for use without a connection)
// or an MBTiles file. OK applies the choice to every map and keeps it for the next run;
// a choice that cannot be used is explained and the dialog stays open.
class MapTilesDialog : public QDialog {
    Q_OBJECT

public:
    MapTilesDialog(UserDialogs& dialogs, MapTileService& tiles, QWidget* parent = nullptr);
    ~MapTilesDialog() override;

    Ui::MapTilesDialog& ui() { return *ui_; }

    // The choice the controls show.
    TileSourceChoice shownChoice() const;

public slots:
    void btnBrowseMbTilesClick();
    void btnDefaultUrlClick();
    void accept() override;

private:
    void showChoice(const TileSourceChoice& choice);
    void updateEnabled();

    std::unique_ptr<Ui::MapTilesDialog> ui_;
    UserDialogs& dialogs_;
    MapTileService& tiles_;
};

} // namespace trevano
