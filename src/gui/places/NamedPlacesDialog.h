#pragma once

#include "core/places/NamedPlaceStore.h"
#include "render/map/GeoPoint.h"

#include <QDialog>

#include <memory>
#include <optional>

namespace Ui {
class NamedPlacesDialog;
}

namespace trevano {

class MapWidget;
class TileSource;
class UserDialogs;

// "Places": the user's named places (Home, Work, Depot…), a table of them beside a map
// that draws each as its circle. Add or Edit fills the fields under the map: the name,
// the centre (a click on the map, or typed as degrees) and the radius in metres, its
// circle drawn as it is typed; "Save place" keeps it. Every change is saved at once
// through the NamedPlaceStore the command line shares, and read back from it; a change
// the store refuses (a radius out of range, a name taken, a file that cannot be written)
// is told with the reason and nothing changes. A file that does not read is told when
// the dialog opens and the list cannot be changed, so nothing overwrites it. Names are
// the user's text, shown as plain text everywhere.
class NamedPlacesDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr int kNameColumn = 0;
    static constexpr int kLatitudeColumn = 1;
    static constexpr int kLongitudeColumn = 2;
    static constexpr int kRadiusColumn = 3;
    // A new place's radius until the user types another.
    static constexpr double kNewPlaceRadiusM = 200;

    // tiles may be null (the map's plain background); it is not owned.
    NamedPlacesDialog(UserDialogs& dialogs, NamedPlaceStore store, TileSource* tiles,
                      QWidget* parent = nullptr);
    ~NamedPlacesDialog() override;

    Ui::NamedPlacesDialog& ui() { return *ui_; }
    MapWidget& map();

    // The places as last read from the file (none when it did not read).
    const NamedPlaces& places() const { return places_; }
    // Why the file did not read when last read; empty when it did.
    const QString& loadError() const { return load_error_; }
    // The name of the place the fields edit; empty for a new place, none when no place is
    // being edited.
    const std::optional<QString>& editedName() const { return edited_name_; }

public slots:
    void btnAddPlaceClick();
    void btnEditPlaceClick();
    void btnRemovePlaceClick();
    void btnSavePlaceClick();
    void btnCancelPlaceClick();
    // A click on the map: the centre of the place being edited, or of a new one.
    void mapPlaceClicked(trevano::GeoPoint place);

signals:
    // The file now holds other places (the events list shows their names again).
    void placesChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Reads the file again and shows its places; the named one chosen in the table.
    void reload(const QString& chosen_name = {});
    void startEditing(const std::optional<QString>& name, const NamedPlace& shown);
    void stopEditing();
    void updateEnabled();
    void showCircles();
    void fitMap();
    // The place the fields describe; nothing (and *why set) when a number does not read.
    std::optional<NamedPlace> typedPlace(QString* why) const;
    const NamedPlace* chosenPlace() const;

    std::unique_ptr<Ui::NamedPlacesDialog> ui_;
    UserDialogs& dialogs_;
    NamedPlaceStore store_;
    NamedPlaces places_;
    QString load_error_;
    std::optional<QString> edited_name_;
};

} // namespace trevano
