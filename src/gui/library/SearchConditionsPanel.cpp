/*
 * Holds the search form's further conditions: an event kind with an optional least peak, a place
 * the recording starts or ends at, and a place it was not parked at. Choosing or typing in a
 * condition's control ticks that condition's box, and each box's toggle emits conditionsChanged.
 * setPlaces refills both place lists and turns the place conditions off while there are none, and
 * setSpeedUnit changes the unit shown for speeding. addTo turns the ticked conditions into
 * SearchCriteria, returning a sentence instead when the minimum cannot be read.
 */
#include "gui/library/SearchConditionsPanel.h"

#include "core/common/DisplayName.h"
#include "core/events/DrivingEventNames.h"
#include "core/sensor/SensorUnits.h"
#include "gui/sensor/SpeedUnitSetting.h"

#include "ui_SearchConditionsPanel.h"

namespace trevano {

namespace {

// The place names of a list, each once, as the combo box holds them: the text shown on one
// line, the name itself as the item's data.
void fillPlaces(QComboBox& box, const NamedPlaces& places) {
    // The chosen place is kept by its name (the item data), so it survives the refill whenever the
    // new list still holds that name.
    const QString chosen = box.currentData().toString();
    // Signals stay blocked while the list is cleared and refilled, so the index moving here is not
    // seen as a change.
    const QSignalBlocker blocker(&box);
    box.clear();
    for (const NamedPlace& place : places.places())
        box.addItem(DisplayName::singleLine(place.name), place.name);
    const int again = box.findData(chosen);
    // A name no longer listed falls back to the first entry.
    box.setCurrentIndex(again >= 0 ? again : 0);
}

} // namespace

SearchConditionsPanel::SearchConditionsPanel(QWidget* parent)
    : QWidget(parent, Qt::Popup)
    , ui_(std::make_unique<Ui::SearchConditionsPanel>()) {
    ui_->setupUi(this);
    // The "Any kind" entry has no item data, and an invalid currentData is how showUnit and addTo
    // recognise it.
    ui_->cmbSearchEventKind->addItem(QStringLiteral("Any kind"));
    for (const DrivingEventKind kind : DrivingEventNames::allKinds())
        ui_->cmbSearchEventKind->addItem(DrivingEventNames::caption(kind), int(kind));
    // Picking a kind updates the unit label and turns the event condition on; the items were added
    // before this connection, so filling the list does not tick the box.
    connect(ui_->cmbSearchEventKind, &QComboBox::currentIndexChanged, this, [this] {
        showUnit();
        ui_->chkSearchEvent->setChecked(true);
    });
    connect(ui_->edtSearchEventMin, &QLineEdit::textEdited, ui_->chkSearchEvent,
            [this] { ui_->chkSearchEvent->setChecked(true); });
    // activated is emitted only for the user's choice, so refilling the place lists never ticks
    // their boxes.
    connect(ui_->cmbSearchStartsEndsAt, &QComboBox::activated, ui_->chkSearchStartsEndsAt,
            [this] { ui_->chkSearchStartsEndsAt->setChecked(true); });
    connect(ui_->cmbSearchNotParkedAt, &QComboBox::activated, ui_->chkSearchNotParkedAt,
            [this] { ui_->chkSearchNotParkedAt->setChecked(true); });
    for (QCheckBox* box : {ui_->chkSearchEvent, ui_->chkSearchStartsEndsAt, ui_->chkSearchNotParkedAt})
        connect(box, &QCheckBox::toggled, this, &SearchConditionsPanel::conditionsChanged);
    showUnit();
    // With no places yet, the place conditions start disabled and the hint explains how to name
    // places.
    setPlaces({});
}

SearchConditionsPanel::~SearchConditionsPanel() = default;

void SearchConditionsPanel::setPlaces(const NamedPlaces& places) {
    places_ = places;
    fillPlaces(*ui_->cmbSearchStartsEndsAt, places_);
    fillPlaces(*ui_->cmbSearchNotParkedAt, places_);
    const bool any = !places_.empty();
    for (QWidget* control : std::initializer_list<QWidget*>{ui_->chkSearchStartsEndsAt, ui_->cmbSearchStartsEndsAt,
                                                            ui_->chkSearchNotParkedAt, ui_->cmbSearchNotParkedAt})
        control->setEnabled(any);
    // Unticking here emits toggled, so a place condition that was on reports conditionsChanged as
    // it goes off.
    if (!any) {
        ui_->chkSearchStartsEndsAt->setChecked(false);
        ui_->chkSearchNotParkedAt->setChecked(false);
    }
    ui_->lblSearchPlacesHint->setText(
        any ? QString()
            : QStringLiteral("No places are named yet: name Home, Work or a depot in the Places window "
                             "(Events list or Road Track), or with trevano-cli places add."));
    ui_->lblSearchPlacesHint->setVisible(!any);
}

void SearchConditionsPanel::setSpeedUnit(SpeedUnit unit) {
    speed_unit_ = unit;
    showUnit();
}

void SearchConditionsPanel::showUnit() {
    const QVariant data = ui_->cmbSearchEventKind->currentData();
    const bool any_kind = !data.isValid();
    // With any kind there is no single unit, so the minimum field and its label are disabled and
    // the unit label is cleared.
    ui_->edtSearchEventMin->setEnabled(!any_kind);
    ui_->lblSearchEventMin->setEnabled(!any_kind);
    if (any_kind) {
        ui_->lblSearchEventUnit->clear();
        return;
    }
    switch (DrivingEventKind(data.toInt())) {
    case DrivingEventKind::Speeding:
        ui_->lblSearchEventUnit->setText(SpeedUnitSetting::labelText(speed_unit_));
        break;
    case DrivingEventKind::Stop:
    case DrivingEventKind::GpsLost:
        ui_->lblSearchEventUnit->setText(QStringLiteral("s"));
        break;
    // Every kind not listed above is measured in g.
    default:
        ui_->lblSearchEventUnit->setText(QStringLiteral("g"));
        break;
    }
}

int SearchConditionsPanel::conditionsOn() const {
    // Each ticked box counts one, so the result ranges from 0 to 3.
    return int(ui_->chkSearchEvent->isChecked()) + int(ui_->chkSearchStartsEndsAt->isChecked()) +
           int(ui_->chkSearchNotParkedAt->isChecked());
}

QString SearchConditionsPanel::addTo(SearchCriteria& criteria) const {
    if (ui_->chkSearchEvent->isChecked()) {
        const QVariant data = ui_->cmbSearchEventKind->currentData();
        // With any kind, every kind is added without a minimum, and whatever is typed in the
        // minimum field is ignored.
        if (!data.isValid()) {
            for (const DrivingEventKind kind : DrivingEventNames::allKinds())
                criteria.events << SearchEventCondition{kind, std::nullopt};
        } else {
            SearchEventCondition condition{DrivingEventKind(data.toInt()), std::nullopt};
            const QString text = ui_->edtSearchEventMin->text().trimmed();
            if (!text.isEmpty()) {
                const std::optional<double> least = SearchCriteria::parseThreshold(text);
                // Text that does not parse, or a negative value, is rejected before anything from
                // this call is added to criteria; the example offered is 0.5 for a g unit and 60
                // otherwise.
                if (!least || *least < 0)
                    return QStringLiteral("The least %1 \"%2\" is not a number. Enter a number such as %3, or "
                                          "leave it empty for any.")
                        .arg(DrivingEventNames::caption(condition.kind).toLower(), text,
                             ui_->lblSearchEventUnit->text() == QLatin1String("g") ? QStringLiteral("0.5")
                                                                                   : QStringLiteral("60"));
                // For speeding typed in miles per hour, the minimum is scaled by
                // kKilometresPerMile; every other minimum is kept as typed.
                condition.min_peak = condition.kind == DrivingEventKind::Speeding &&
                                             speed_unit_ == SpeedUnit::MilesPerHour
                                         ? *least * SensorUnits::kKilometresPerMile
                                         : *least;
            }
            criteria.events << condition;
        }
    }
    // The combo item data holds a place's name, which is looked up in places_; an unknown name
    // yields nullopt.
    const auto chosen = [this](const QComboBox& box) -> std::optional<NamedPlace> {
        const NamedPlace* place = places_.find(box.currentData().toString());
        return place ? std::optional<NamedPlace>(*place) : std::nullopt;
    };
    if (ui_->chkSearchStartsEndsAt->isChecked())
        criteria.starts_or_ends_at = chosen(*ui_->cmbSearchStartsEndsAt);
    if (ui_->chkSearchNotParkedAt->isChecked())
        if (const std::optional<NamedPlace> place = chosen(*ui_->cmbSearchNotParkedAt))
            criteria.not_parked_at << *place;
    // An empty string means every ticked condition was added.
    return {};
}

} // namespace trevano
