#pragma once

#include "core/sensor/SensorUnits.h"
#include "core/telemetry/VehicleSignalSample.h"

#include <QObject>
#include <QRect>

#include <cstdint>
#include <optional>
#include <vector>

class QLabel;

namespace trevano {

class InfoPage;
struct SensorData;

// The information page's car panel (pnlVehicle): the car's own signals at the play
// position, for a recording whose telemetry carries them (a car that writes its
// speedometer, pedal, steering wheel, brake, blinkers, gear and Autopilot state beside its
// pictures). It takes the bottom of the map's place, across from the G values and their
// chart; for every other recording it is hidden and the map has its whole place.
//
// It follows the slider (trbarProgress) by itself; the wiring tells it when a recording's
// sensor data was extracted and which unit speeds are shown in:
//     VehicleSignalPanel panel(info_page, sensor_data);
//     extraction -> panel.recordingOpened();
//     speedUnitChanged -> panel.setSpeedUnit(unit);
class VehicleSignalPanel : public QObject {
    Q_OBJECT
public:
    // A signal stands until the next one, but no longer than this: a car that stopped
    // writing says nothing about its pedals a few seconds later.
    static constexpr std::uint32_t kHold_ms = 3000;
    // Property of the blinker and brake labels: true while lit.
    static constexpr const char* kLitProperty = "lit";

    VehicleSignalPanel(InfoPage& page, const SensorData& data, QObject* parent = nullptr);

    // The recording's sensor data was extracted: the panel shows its signals from the
    // start (up to a damaged record, as the other read-outs stop there), or hides when it
    // has none.
    void recordingOpened();
    bool hasSignals() const { return !m_signals.empty(); }

public slots:
    // Shows the signals at a time into the recording (the slider's position).
    void showAt(int position_ms);
    void setSpeedUnit(trevano::SpeedUnit unit);

private:
    void show(const VehicleSignalSample* sample);
    static void setLit(QLabel* label, bool lit);

    InfoPage& m_page;
    const SensorData& m_data;
    std::vector<VehicleSignalSample> m_signals;
    SpeedUnit m_speed_unit = SpeedUnit::MilesPerHour;
    std::optional<int> m_last_position_ms;
    QRect m_whole_map; // the map's place without the panel
};

} // namespace trevano
