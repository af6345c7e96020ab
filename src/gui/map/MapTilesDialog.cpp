#include "gui/map/MapTilesDialog.h"

#include "gui/common/UserDialogs.h"
#include "gui/map/MapTileService.h"
#include "render/map/TileDiskCache.h"
#include "ui_MapTilesDialog.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>

namespace trevano {

MapTilesDialog::MapTilesDialog(UserDialogs& dialogs, MapTileService& tiles, QWidget* parent)
    : QDialog(parent)
    , ui_(std::make_unique<Ui::MapTilesDialog>())
    , dialogs_(dialogs)
    , tiles_(tiles) {
    ui_->setupUi(this);
    connect(ui_->btnsMapTiles, &QDialogButtonBox::accepted, this, &MapTilesDialog::accept);
    connect(ui_->btnsMapTiles, &QDialogButtonBox::rejected, this, &MapTilesDialog::reject);
    connect(ui_->btnBrowseMbTiles, &QPushButton::clicked, this, &MapTilesDialog::btnBrowseMbTilesClick);
    connect(ui_->btnDefaultUrl, &QPushButton::clicked, this, &MapTilesDialog::btnDefaultUrlClick);
    connect(ui_->rbtTileServer, &QRadioButton::toggled, this, &MapTilesDialog::updateEnabled);
    connect(ui_->rbtMbTiles, &QRadioButton::toggled, this, &MapTilesDialog::updateEnabled);
    showChoice(tiles_.choice());
}

MapTilesDialog::~MapTilesDialog() = default;

void MapTilesDialog::showChoice(const TileSourceChoice& choice) {
    const bool file = !choice.mbtiles_path.isEmpty();
    ui_->rbtMbTiles->setChecked(file);
    ui_->rbtTileServer->setChecked(!file);
    ui_->edtMbTilesFile->setText(QDir::toNativeSeparators(choice.mbtiles_path));
    ui_->edtTileUrl->setText(choice.url_template);
    ui_->lblCacheFolder->setText(
        tr("Tiles from the server are kept in %1")
            .arg(QDir::toNativeSeparators(TileDiskCache::defaultFolder(choice.url_template))));
    updateEnabled();
}

void MapTilesDialog::updateEnabled() {
    const bool file = ui_->rbtMbTiles->isChecked();
    ui_->edtMbTilesFile->setEnabled(file);
    ui_->btnBrowseMbTiles->setEnabled(file);
    ui_->edtTileUrl->setEnabled(!file);
    ui_->btnDefaultUrl->setEnabled(!file);
}

TileSourceChoice MapTilesDialog::shownChoice() const {
    TileSourceChoice choice = tiles_.choice();
    choice.url_template = ui_->edtTileUrl->text().trimmed();
    choice.mbtiles_path = ui_->rbtMbTiles->isChecked()
                              ? QDir::fromNativeSeparators(ui_->edtMbTilesFile->text().trimmed())
                              : QString();
    return choice;
}

void MapTilesDialog::btnBrowseMbTilesClick() {
    const QString current = ui_->edtMbTilesFile->text().trimmed();
    const QString path = dialogs_.openFileName(
        this, tr("MBTiles File"), current.isEmpty() ? QDir::homePath() : QFileInfo(current).path(),
        tr("MBTiles files (*.mbtiles);;All files (*)"));
    if (path.isEmpty())
        return;
    ui_->rbtMbTiles->setChecked(true);
    ui_->edtMbTilesFile->setText(QDir::toNativeSeparators(path));
}

void MapTilesDialog::btnDefaultUrlClick() {
    ui_->edtTileUrl->setText(NetworkTileSource::defaultUrlTemplate());
}

void MapTilesDialog::accept() {
    TileSourceChoice choice = shownChoice();
    if (ui_->rbtMbTiles->isChecked() && choice.mbtiles_path.isEmpty()) {
        dialogs_.showMessage(this, MessageKind::Warning, tr("Choose the MBTiles file the map is to use."));
        return;
    }
    // The server's address is kept even while a file is chosen, so it must be usable too;
    // an empty one means the default server.
    if (choice.url_template.isEmpty())
        choice.url_template = NetworkTileSource::defaultUrlTemplate();
    if (!TileSourceChoice::isUsableUrlTemplate(choice.url_template)) {
        dialogs_.showMessage(this, MessageKind::Warning,
                             tr("The tile address must start with https://, http:// or file:// and hold "
                                "{z}, {x} and {y}:\n%1")
                                 .arg(choice.url_template));
        return;
    }
    QString error;
    if (!tiles_.choose(choice, &error)) {
        dialogs_.showMessage(this, MessageKind::Error, error);
        return;
    }
    MapTileService::storeChoice(choice);
    QDialog::accept();
}

} // namespace trevano
