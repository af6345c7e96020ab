#pragma once

#include "core/sensor/SensorUnits.h"
#include "core/telemetry/AccelerationSample.h"
#include "core/telemetry/GpsFix.h"
#include "core/telemetry/Telemetry.h"
#include "export/ClipOverlayReadout.h"

#include <QDateTime>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace trevano {

// Turns a clip's telemetry into the overlay's texts for any moment of the clip. Asked
// frame after frame in order, it follows the fixes and samples with a moving index (no
// scan); a jump back or far ahead is a binary search.
class ClipOverlayReadings {
public:
    // A fix or sample stands until the next one, but no longer than this: a receiver that
    // stopped writing says nothing about where the car is a minute later.
    static constexpr std::uint32_t kHold_ms = 3000;

    ClipOverlayReadings(const Telemetry& clip_telemetry, SpeedUnit speed_unit, QDateTime timeline_start,
                        int camera_utc_offset_min);

    ClipOverlayReadout at(std::uint32_t clip_time_ms);

    // The places of the valid fixes, in order: the map's track.
    std::vector<GeoPoint> track() const;
    // Whether the clip has a car's own signals (the readouts then carry their two lines).
    bool hasVehicleSignals() const { return !m_signals.empty(); }

    // "37.387458-N" / "122.338433-W", as the viewer's information panel writes positions
    // (ReadoutText; always with a decimal point, as the recorder's own captions are).
    static QString latitudeText(double latitude_deg);
    static QString longitudeText(double longitude_deg);
    // "57 km/h", as the viewer's speed read-out gives it (ReadoutText); kMissing for a speed
    // that is not one.
    static QString speedText(double speed_mps, SpeedUnit unit);
    // "0.02", "-1.25"; kMissing when not finite.
    static QString gText(double value_g);
    // A car's signals as the overlay's two lines: "D  Pedal 23 %  -12.5°" and
    // "◀ ▶  BRAKE  Autosteer" (a blinker that is off, the brake released and Autopilot off
    // leave blanks of their width, so the line never shifts).
    static QString driveText(const VehicleSignalSample& sample);
    static QString assistText(const VehicleSignalSample& sample);

private:
    // A fix with a position the map and the texts can use.
    static bool isUsable(const GpsFix& fix);
    QString timeText(std::uint32_t clip_time_ms);

    std::vector<GpsFix> m_fixes;                // sorted by time
    std::vector<AccelerationSample> m_samples;  // sorted by time
    std::vector<VehicleSignalSample> m_signals; // sorted by time
    std::vector<std::size_t> m_utc_fixes;       // indexes of the fixes with a usable UTC time
    std::size_t m_fix_cursor = 0;
    std::size_t m_sample_cursor = 0;
    std::size_t m_signal_cursor = 0;
    std::size_t m_utc_cursor = 0;
    SpeedUnit m_speed_unit;
    QDateTime m_timeline_start;
    int m_camera_utc_offset_min;
};

} // namespace trevano
