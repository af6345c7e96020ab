#pragma once

#include "core/events/EventDetectionSettings.h"
#include "core/sensor/SensorUnits.h"

#include <QDialog>

#include <memory>

namespace Ui {
class EventThresholdsDialog;
}

namespace trevano {

class UserDialogs;

// "Event detection": what counts as an event (the four G thresholds, how long a stop and
// a GPS outage last, the speed limit in the unit the viewer shows speeds in, or none).
// It opens with the user's settings (EventSettingsStore); "Restore defaults" shows the
// documented ones; OK keeps them for the viewer and the command line, and a save that
// fails is told and the dialog stays open.
class EventThresholdsDialog : public QDialog {
    Q_OBJECT

public:
    EventThresholdsDialog(UserDialogs& dialogs, SpeedUnit speed_unit, QWidget* parent = nullptr);
    ~EventThresholdsDialog() override;

    Ui::EventThresholdsDialog& ui() { return *ui_; }

    // The settings the controls show (the figures the dialog does not show as loaded).
    EventDetectionSettings shownSettings() const;
    void showSettings(const EventDetectionSettings& settings);

public slots:
    void btnRestoreDefaultsClick();
    void accept() override;

private:
    std::unique_ptr<Ui::EventThresholdsDialog> ui_;
    UserDialogs& dialogs_;
    SpeedUnit speed_unit_;
    EventDetectionSettings loaded_;
};

} // namespace trevano
