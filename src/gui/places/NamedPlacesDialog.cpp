/*
 * Lets the user list, add, edit and remove named places kept by a NamedPlaceStore, each shown as a
 * table row and as a circle on the dialog's map. reload reads the store into places_ and
 * load_error_ and rebuilds the table, so row i shows places_.places()[i], which chosenPlace relies
 * on. edited_name_ holds the editing state: no value while nothing is edited, an empty name for a
 * new place, else the stored name being replaced; only startEditing and stopEditing set it.
 * showCircles and fitMap work from places_, the table's selection and the typed fields, and are
 * called again after each of these changes. Each write goes through the store and is followed by
 * reload, so the list shows what the store returns.
 */
#include "gui/places/NamedPlacesDialog.h"

#include "core/common/DisplayName.h"
#include "core/telemetry/GpsFix.h"
#include "gui/common/UserDialogs.h"
#include "gui/map/MapWidget.h"
#include "render/map/MapRenderer.h"
#include "ui_NamedPlacesDialog.h"

#include <QDir>
#include <QHeaderView>
#include <QPushButton>
#include <QShowEvent>

#include <cmath>

namespace trevano {

namespace {

// Circle colours: an ordinary place, the place chosen in the table while nothing is edited, and
// the place as typed in the fields.
const QColor kPlaceColour(0x2e, 0x7d, 0x32);
const QColor kChosenColour(0x1f, 0x6f, 0xd1);
const QColor kEditedColour(0xe6, 0x51, 0x00);
// With no place to show, most of the inhabited world.
constexpr GeoPoint kWorldCentre{30, 10};
constexpr int kWorldZoom = 2;

// A number as the user types it: a decimal point or comma, spaces around it.
std::optional<double> typedNumber(const QString& text) {
    // Commas become points, so "52,2297" reads as 52.2297; text holding both, such as "1,234.5",
    // becomes "1.234.5" and does not read.
    QString trimmed = text.trimmed();
    trimmed.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    // Empty text fails ok; infinite and NaN values are refused so that later checks compare real
    // numbers.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Degrees as the fields and the table show them: to a tenth of a metre, no trailing zeros
// in the fields, so a place typed as 52.2297 reads back as typed.
QString degreesText(double degrees) {
    // Six fixed decimals for the table, so 52.2297 shows as 52.229700 and the column lines up.
    return QString::number(degrees, 'f', 6);
}

QString fieldNumber(double value) {
    // Twelve significant digits with 'g' drop trailing zeros: 52.2297 gives "52.2297" and 200
    // gives "200".
    return QString::number(value, 'g', 12);
}

MapCircle circleOf(const NamedPlace& place, const QColor& colour) {
    // The label is the name passed through DisplayName::singleLine, so a name holding a line break
    // is drawn on one line.
    return MapCircle{{place.latitude_deg, place.longitude_deg},
                     place.radius_m,
                     colour,
                     DisplayName::singleLine(place.name)};
}

} // namespace

// The store is read before the editing state is set up: stopEditing's updateEnabled depends on
// load_error_, which reload fills.
NamedPlacesDialog::NamedPlacesDialog(UserDialogs& dialogs, NamedPlaceStore store, TileSource* tiles,
                                     QWidget* parent)
    : QDialog(parent)
    , ui_(std::make_unique<Ui::NamedPlacesDialog>())
    , dialogs_(dialogs)
    , store_(std::move(store)) {
    ui_->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    map().setTileSource(tiles);
    QHeaderView& header = *ui_->grdPlaces->horizontalHeader();
    header.setSectionResizeMode(QHeaderView::ResizeToContents);
    // The name column takes the spare width; the number columns size to their content.
    header.setSectionResizeMode(kNameColumn, QHeaderView::Stretch);
    // Save is the default button, so Enter in a field saves the place.
    ui_->btnSavePlace->setDefault(true);

    connect(ui_->btnAddPlace, &QPushButton::clicked, this, &NamedPlacesDialog::btnAddPlaceClick);
    connect(ui_->btnEditPlace, &QPushButton::clicked, this, &NamedPlacesDialog::btnEditPlaceClick);
    connect(ui_->btnRemovePlace, &QPushButton::clicked, this, &NamedPlacesDialog::btnRemovePlaceClick);
    connect(ui_->btnSavePlace, &QPushButton::clicked, this, &NamedPlacesDialog::btnSavePlaceClick);
    connect(ui_->btnCancelPlace, &QPushButton::clicked, this, &NamedPlacesDialog::btnCancelPlaceClick);
    connect(ui_->btnsPlaces, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(&map(), &MapWidget::placeClicked, this, &NamedPlacesDialog::mapPlaceClicked);
    // A change of the chosen row recolours the circles; the map moves to the chosen place only
    // while nothing is being edited, otherwise it stays where it is.
    connect(ui_->grdPlaces, &QTableWidget::itemSelectionChanged, this, [this] {
        updateEnabled();
        showCircles();
        if (!edited_name_)
            fitMap();
    });
    // A double-click on a row edits that place.
    connect(ui_->grdPlaces, &QTableWidget::cellDoubleClicked, this, [this] { btnEditPlaceClick(); });
    // The circle follows what is typed.
    for (QLineEdit* field : {ui_->edtPlaceName, ui_->edtLatitude, ui_->edtLongitude, ui_->edtRadius})
        connect(field, &QLineEdit::textChanged, this, [this] { showCircles(); });

    reload();
    stopEditing();
    // The read error is told once, after the widgets are set up; the label keeps showing it.
    if (!load_error_.isEmpty())
        dialogs_.showMessage(this, MessageKind::Error,
                             QStringLiteral("%1\nThe places cannot be changed until the file reads; it is "
                                            "left as it is.")
                                 .arg(load_error_));
}

NamedPlacesDialog::~NamedPlacesDialog() = default;

MapWidget& NamedPlacesDialog::map() {
    return *ui_->mapPlaces;
}

void NamedPlacesDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only now has the map its size to fit the places into.
    if (!event->spontaneous())
        fitMap();
}

void NamedPlacesDialog::reload(const QString& chosen_name) {
    const NamedPlacesLoad loaded = store_.load();
    places_ = loaded.places;
    load_error_ = loaded.error;
    // The label tells either where the file is kept or why it did not read.
    ui_->lblPlacesFile->setText(
        load_error_.isEmpty()
            ? QStringLiteral("Kept in %1, shared with trevano-cli places.")
                  .arg(QDir::toNativeSeparators(store_.path()))
            : QStringLiteral("The places cannot be changed: %1").arg(DisplayName::singleLine(load_error_)));

    QTableWidget& grid = *ui_->grdPlaces;
    // Blocking the table's signals keeps itemSelectionChanged from firing while rows are rebuilt
    // and chosen; updateEnabled and showCircles run once at the end instead, and the map is not
    // refitted from here.
    const QSignalBlocker quiet(grid);
    grid.clearContents();
    grid.setRowCount(int(places_.places().size()));
    int chosen_row = -1;
    for (int row = 0; row < grid.rowCount(); ++row) {
        const NamedPlace& place = places_.places()[std::size_t(row)];
        auto* name = new QTableWidgetItem(DisplayName::singleLine(place.name));
        grid.setItem(row, kNameColumn, name);
        const auto number = [&grid, row](int column, const QString& text) {
            auto* item = new QTableWidgetItem(text);
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grid.setItem(row, column, item);
        };
        number(kLatitudeColumn, degreesText(place.latitude_deg));
        number(kLongitudeColumn, degreesText(place.longitude_deg));
        // Whole radii show without decimals, others with one: 200 gives "200", 12.5 gives "12.5".
        number(kRadiusColumn,
               QString::number(place.radius_m, 'f', place.radius_m == std::round(place.radius_m) ? 0 : 1));
        // The wanted name is trimmed and compared case-insensitively, so " home" chooses the row
        // of "Home".
        if (!chosen_name.isEmpty() && place.name.compare(chosen_name.trimmed(), Qt::CaseInsensitive) == 0)
            chosen_row = row;
    }
    // No match, which includes the empty default, leaves no row chosen.
    if (chosen_row >= 0)
        grid.selectRow(chosen_row);
    else
        grid.clearSelection();
    updateEnabled();
    showCircles();
}

const NamedPlace* NamedPlacesDialog::chosenPlace() const {
    const QList<QTableWidgetItem*> chosen = ui_->grdPlaces->selectedItems();
    if (chosen.isEmpty())
        return nullptr;
    const int row = chosen.first()->row();
    // Only the first selected item's row is used; a row outside places_ gives no place.
    if (row < 0 || std::size_t(row) >= places_.places().size())
        return nullptr;
    return &places_.places()[std::size_t(row)];
}

void NamedPlacesDialog::btnAddPlaceClick() {
    // The slot is also reached from a map click, so the read error is checked here as well as by
    // the disabled button.
    if (!load_error_.isEmpty())
        return;
    NamedPlace place;
    place.radius_m = kNewPlaceRadiusM;
    // Clearing the selection fires the selection slot while the old editing state still holds:
    // when nothing was being edited, the map fits every place.
    ui_->grdPlaces->clearSelection();
    // An empty name marks a new place; startEditing writes the default place's coordinates into
    // the fields, which the next lines blank.
    startEditing(QString(), place);
    // No centre yet: the fields wait for a click on the map.
    ui_->edtLatitude->clear();
    ui_->edtLongitude->clear();
}

void NamedPlacesDialog::btnEditPlaceClick() {
    const NamedPlace* place = chosenPlace();
    if (!place || !load_error_.isEmpty())
        return;
    const NamedPlace shown = *place;
    startEditing(shown.name, shown);
    // edited_name_ is now set, so fitMap frames the place as typed in the fields.
    fitMap();
}

void NamedPlacesDialog::startEditing(const std::optional<QString>& name, const NamedPlace& shown) {
    edited_name_ = name;
    ui_->grpPlace->setTitle(name && !name->isEmpty() ? QStringLiteral("Edit place")
                                                     : QStringLiteral("New place"));
    // Each setText fires textChanged and so showCircles; the call at the end redraws once more
    // with all four fields set.
    ui_->edtPlaceName->setText(shown.name);
    ui_->edtLatitude->setText(fieldNumber(shown.latitude_deg));
    ui_->edtLongitude->setText(fieldNumber(shown.longitude_deg));
    ui_->edtRadius->setText(fieldNumber(shown.radius_m));
    updateEnabled();
    showCircles();
    ui_->edtPlaceName->setFocus();
}

void NamedPlacesDialog::stopEditing() {
    // Resetting first means the redraws fired by clearing each field draw only the stored places.
    edited_name_.reset();
    ui_->grpPlace->setTitle(QStringLiteral("Place"));
    for (QLineEdit* field : {ui_->edtPlaceName, ui_->edtLatitude, ui_->edtLongitude, ui_->edtRadius})
        field->clear();
    updateEnabled();
    showCircles();
}

void NamedPlacesDialog::btnCancelPlaceClick() {
    stopEditing();
}

void NamedPlacesDialog::mapPlaceClicked(GeoPoint place) {
    if (!load_error_.isEmpty())
        return;
    // A click while nothing is edited starts a new place; while an existing place is edited it
    // moves that place's centre.
    if (!edited_name_)
        btnAddPlaceClick();
    // To a tenth of a metre: a click is not more exact than that.
    ui_->edtLatitude->setText(fieldNumber(std::round(place.latitude_deg * 1e6) / 1e6));
    ui_->edtLongitude->setText(fieldNumber(std::round(place.longitude_deg * 1e6) / 1e6));
}

std::optional<NamedPlace> NamedPlacesDialog::typedPlace(QString* why) const {
    // Checks run in order (missing centre, unreadable degrees, unreadable radius) and the first
    // failure sets *why; ranges and the name are left to NamedPlaces::problemWith on save.
    NamedPlace place;
    place.name = ui_->edtPlaceName->text();
    // Whitespace counts as empty, so a new place with no centre asks for a click rather than
    // saying the numbers do not read.
    if (ui_->edtLatitude->text().trimmed().isEmpty() || ui_->edtLongitude->text().trimmed().isEmpty()) {
        *why =
            QStringLiteral("Click the map where the place's centre is, or type its latitude and longitude.");
        return std::nullopt;
    }
    const std::optional<double> latitude = typedNumber(ui_->edtLatitude->text());
    const std::optional<double> longitude = typedNumber(ui_->edtLongitude->text());
    const std::optional<double> radius = typedNumber(ui_->edtRadius->text());
    if (!latitude || !longitude) {
        *why = QStringLiteral(
            "The latitude and the longitude are numbers of degrees, such as 52.2297 and 21.0122.");
        return std::nullopt;
    }
    if (!radius) {
        *why = QStringLiteral("The radius is a number of metres, from 1 to 100000.");
        return std::nullopt;
    }
    place.latitude_deg = *latitude;
    place.longitude_deg = *longitude;
    place.radius_m = *radius;
    return place;
}

void NamedPlacesDialog::btnSavePlaceClick() {
    if (!edited_name_ || !load_error_.isEmpty())
        return;
    QString why;
    const std::optional<NamedPlace> place = typedPlace(&why);
    if (!place) {
        dialogs_.showMessage(this, MessageKind::Warning, why);
        return;
    }
    // problemWith judges the place before the store is touched.
    if (const QString problem = NamedPlaces::problemWith(*place); !problem.isEmpty()) {
        dialogs_.showMessage(this, MessageKind::Warning,
                             QStringLiteral("The place was not saved: %1.").arg(problem));
        return;
    }
    // An empty edited name adds a place; otherwise the stored place of that name is replaced, so a
    // rename keeps its entry.
    const QString error =
        edited_name_->isEmpty() ? store_.add(*place) : store_.replace(*edited_name_, *place);
    if (!error.isEmpty()) {
        // The fields stay as typed, to be put right; the list shows what the file holds.
        dialogs_.showMessage(
            this, MessageKind::Error,
            QStringLiteral("The place was not saved: %1.").arg(DisplayName::multiLine(error)));
        // The list is read again; editing goes on unless the file no longer reads, when nothing
        // could be saved and the fields are closed.
        reload();
        if (!load_error_.isEmpty())
            stopEditing();
        return;
    }
    // stopEditing comes before reload so that the saved row, chosen by reload, is drawn in the
    // chosen colour; fitMap then frames it, since reload's blocked signals do not.
    stopEditing();
    reload(place->name);
    fitMap();
    emit placesChanged();
}

void NamedPlacesDialog::btnRemovePlaceClick() {
    const NamedPlace* place = chosenPlace();
    if (!place || !load_error_.isEmpty())
        return;
    // place points into places_, which reload replaces, so the name is copied first.
    const QString name = place->name;
    if (dialogs_.ask(this, QStringLiteral("Remove the place \"%1\"?").arg(DisplayName::singleLine(name)),
                     QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    const QString error = store_.remove(name);
    if (!error.isEmpty()) {
        dialogs_.showMessage(
            this, MessageKind::Error,
            QStringLiteral("The place was not removed: %1.").arg(DisplayName::multiLine(error)));
        // After a failed removal the same place stays chosen.
        reload(name);
        return;
    }
    // If the removed place is the one in the fields, editing stops; names are compared
    // case-insensitively.
    if (edited_name_ && edited_name_->compare(name, Qt::CaseInsensitive) == 0)
        stopEditing();
    reload();
    emit placesChanged();
}

void NamedPlacesDialog::updateEnabled() {
    const bool usable = load_error_.isEmpty();
    const bool chosen = chosenPlace() != nullptr;
    ui_->btnAddPlace->setEnabled(usable);
    ui_->btnEditPlace->setEnabled(usable && chosen);
    ui_->btnRemovePlace->setEnabled(usable && chosen);
    // The fields' group is usable only while editing, which is why startEditing and stopEditing
    // call this after changing edited_name_.
    ui_->grpPlace->setEnabled(usable && edited_name_.has_value());
}

void NamedPlacesDialog::showCircles() {
    std::vector<MapCircle> circles;
    const NamedPlace* chosen = chosenPlace();
    for (const NamedPlace& place : places_.places()) {
        // The place being edited is drawn as typed, below.
        if (edited_name_ && !edited_name_->isEmpty() &&
            place.name.compare(*edited_name_, Qt::CaseInsensitive) == 0)
            continue;
        // The chosen colour applies only while nothing is edited.
        circles.push_back(circleOf(place, &place == chosen && !edited_name_ ? kChosenColour : kPlaceColour));
    }
    QString ignored;
    // The typed place is drawn only when it reads, lies on the globe and has a positive radius, so
    // a half-typed number just hides its circle.
    if (edited_name_)
        if (const std::optional<NamedPlace> typed = typedPlace(&ignored);
            typed && GpsFix::isOnTheGlobe(typed->latitude_deg, typed->longitude_deg) && typed->radius_m > 0)
            circles.push_back(circleOf(*typed, kEditedColour));
    map().setCircles(std::move(circles));
}

// Frames, in this order: the typed place while editing, else the chosen row, else every place,
// else a world view; a typed place that does not read falls back to every place, not to the chosen
// row.
void NamedPlacesDialog::fitMap() {
    std::vector<MapCircle> shown;
    QString ignored;
    if (edited_name_) {
        if (const std::optional<NamedPlace> typed = typedPlace(&ignored);
            typed && GpsFix::isOnTheGlobe(typed->latitude_deg, typed->longitude_deg) && typed->radius_m > 0)
            shown.push_back(circleOf(*typed, kEditedColour));
    } else if (const NamedPlace* chosen = chosenPlace()) {
        shown.push_back(circleOf(*chosen, kChosenColour));
    }
    if (shown.empty())
        for (const NamedPlace& place : places_.places())
            shown.push_back(circleOf(place, kPlaceColour));
    if (shown.empty()) {
        map().setZoom(kWorldZoom);
        map().setCentre(kWorldCentre);
        return;
    }
    // The fit uses the map's present size, which is why showEvent fits again once the dialog is
    // shown.
    const MapView fitted = MapRenderer::fitCircles(shown, map().size());
    map().setZoom(fitted.zoom);
    map().setCentre(fitted.centre);
}

} // namespace trevano
