/*
 * Edits what counts as a driving event. The constructor loads the stored settings in the viewer's
 * speed unit, bounds each control to the ranges the settings accept, and then shows the values
 * through showSettings. shownSettings reads the controls back onto a copy of the loaded settings.
 * "Restore defaults" sends a default-constructed settings object through the same showSettings.
 * accept saves first, and it closes only when the save returns no error text.
 */
#include "gui/events/EventThresholdsDialog.h"

#include "core/events/EventSettingsStore.h"
#include "gui/common/UserDialogs.h"
#include "ui_EventThresholdsDialog.h"

#include <QPushButton>

#include <cmath>

namespace trevano {

// loaded_ is converted to the viewer's unit here, once; shownSettings builds on it, so it is kept
// unchanged for the dialog's life.
EventThresholdsDialog::EventThresholdsDialog(UserDialogs& dialogs, SpeedUnit speed_unit, QWidget* parent)
    : QDialog(parent)
    , ui_(std::make_unique<Ui::EventThresholdsDialog>())
    , dialogs_(dialogs)
    , speed_unit_(speed_unit)
    , loaded_(EventSettingsStore::load().withSpeedUnit(speed_unit)) {
    ui_->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // The ranges the settings accept, so no value typed here is refused later.
    for (QDoubleSpinBox* g :
         {ui_->spnHarshBraking, ui_->spnHarshAcceleration, ui_->spnSharpTurn, ui_->spnJolt})
        g->setRange(EventDetectionSettings::kLeastThresholdG, EventDetectionSettings::kGreatestThresholdG);
    // The duration limits are in milliseconds and these boxes count whole seconds; the integer
    // division truncates each limit.
    for (QSpinBox* seconds : {ui_->spnStopAfter, ui_->spnGpsLostAfter})
        seconds->setRange(int(EventDetectionSettings::kShortestDurationMs / 1000),
                          int(EventDetectionSettings::kLongestDurationMs / 1000));
    ui_->spnSpeedLimit->setRange(int(EventDetectionSettings::kLeastSpeedLimit),
                                 int(EventDetectionSettings::kGreatestSpeedLimit));
    ui_->spnSpeedLimit->setSuffix(QLatin1Char(' ') + SensorUnits::speedUnitText(speed_unit_));
    // Ticking "off" disables the limit box, and unticking enables it again.
    connect(ui_->chkSpeedingOff, &QCheckBox::toggled, ui_->spnSpeedLimit, &QWidget::setDisabled);
    connect(ui_->btnRestoreDefaults, &QPushButton::clicked, this,
            &EventThresholdsDialog::btnRestoreDefaultsClick);
    connect(ui_->btnsThresholds, &QDialogButtonBox::accepted, this, &EventThresholdsDialog::accept);
    connect(ui_->btnsThresholds, &QDialogButtonBox::rejected, this, &EventThresholdsDialog::reject);
    // This runs only after the ranges are set: with a spin box's default range, a limit such as
    // 130 would be clamped on setValue.
    showSettings(loaded_);
}

EventThresholdsDialog::~EventThresholdsDialog() = default;

void EventThresholdsDialog::showSettings(const EventDetectionSettings& settings) {
    // Converting again shows the defaults, or any settings kept in another unit, in the viewer's
    // unit.
    const EventDetectionSettings shown = settings.withSpeedUnit(speed_unit_);
    ui_->spnHarshBraking->setValue(shown.harsh_braking_g);
    ui_->spnHarshAcceleration->setValue(shown.harsh_acceleration_g);
    ui_->spnSharpTurn->setValue(shown.sharp_turn_g);
    ui_->spnJolt->setValue(shown.jolt_g);
    // Milliseconds are rounded to the nearest second, so 2500 ms shows as 3 s.
    ui_->spnStopAfter->setValue(int(std::lround(shown.stop_min_ms / 1000.0)));
    ui_->spnGpsLostAfter->setValue(int(std::lround(shown.gps_lost_min_ms / 1000.0)));
    // Off shows the limit last used, or a common one, ready for the box to be unticked.
    const double limit = shown.speed_limit.value_or(speed_unit_ == SpeedUnit::KilometresPerHour ? 130 : 80);
    ui_->spnSpeedLimit->setValue(int(std::lround(limit)));
    ui_->chkSpeedingOff->setChecked(!shown.speed_limit);
    ui_->spnSpeedLimit->setEnabled(shown.speed_limit.has_value());
}

EventDetectionSettings EventThresholdsDialog::shownSettings() const {
    // Even after "Restore defaults", fields with no control here keep their loaded values, not the
    // defaults.
    EventDetectionSettings settings = loaded_;
    settings.harsh_braking_g = ui_->spnHarshBraking->value();
    settings.harsh_acceleration_g = ui_->spnHarshAcceleration->value();
    settings.sharp_turn_g = ui_->spnSharpTurn->value();
    settings.jolt_g = ui_->spnJolt->value();
    // Whole seconds come back as milliseconds: a loaded 2500 ms that showed as 3 is kept as 3000.
    settings.stop_min_ms = std::uint32_t(ui_->spnStopAfter->value()) * 1000;
    settings.gps_lost_min_ms = std::uint32_t(ui_->spnGpsLostAfter->value()) * 1000;
    settings.speed_unit = speed_unit_;
    if (ui_->chkSpeedingOff->isChecked())
        settings.speed_limit.reset();
    else
        settings.speed_limit = ui_->spnSpeedLimit->value();
    return settings;
}

void EventThresholdsDialog::btnRestoreDefaultsClick() {
    showSettings(EventDetectionSettings{});
}

void EventThresholdsDialog::accept() {
    // save returns an error text, which is empty on success; on failure the dialog stays open with
    // the values as typed.
    if (const QString error = EventSettingsStore::save(shownSettings()); !error.isEmpty()) {
        dialogs_.showMessage(this, MessageKind::Error,
                             QStringLiteral("The thresholds were not kept: %1").arg(error));
        return;
    }
    QDialog::accept();
}

} // namespace trevano
