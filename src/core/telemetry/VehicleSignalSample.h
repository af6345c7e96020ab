#pragma once

#include <cstdint>
#include <optional>

namespace trevano {

// The gear a car reports it is in.
enum class VehicleGear { Park, Drive, Reverse, Neutral, Unknown };

// What the car's driver assistance was doing: off, driving itself, steering in its lane,
// or keeping speed and distance only (traffic-aware cruise control).
enum class AutopilotState { None, SelfDriving, Autosteer, TrafficAwareCruise, Unknown };

// Which turn signals were on: both at once is the hazard lights.
enum class BlinkerState { Off, Left, Right, Both };

enum class BrakeState { Released, Applied };

// One moment of a car's own signals, as a car that records its camera pictures writes them
// beside each picture: its speedometer, pedals, steering wheel, lights and gear. Only cars
// give these; a camera's own telemetry has none.
struct VehicleSignalSample {
    std::uint32_t time_ms = 0;                 // from the recording's start
    std::optional<double> speed_mps;           // the car's own speed, when it says
    std::optional<double> accelerator_percent; // pedal travel, 0 (released) to 100 (floored)
    std::optional<double> steering_deg;        // steering wheel angle, as the car signs it
    BrakeState brake = BrakeState::Released;
    BlinkerState blinker = BlinkerState::Off;
    VehicleGear gear = VehicleGear::Unknown;
    AutopilotState autopilot = AutopilotState::Unknown;
};

} // namespace trevano
