#pragma once

#include "core/telemetry/VehicleSignalSample.h"

#include <QString>

namespace trevano {

// The words a car's signals are written and shown with: the CSV's words (the command line
// and the clips' side files) and the short texts of the information panel and the clips'
// overlay, in one place so they cannot drift apart.
class VehicleSignalText {
public:
    // "park", "drive", "reverse", "neutral", "unknown".
    static QString csvWord(VehicleGear gear);
    // "none", "self_driving", "autosteer", "tacc", "unknown".
    static QString csvWord(AutopilotState state);
    // "off", "left", "right", "both".
    static QString csvWord(BlinkerState blinker);
    // "1" when the brake is applied, "0" when not.
    static QString csvWord(BrakeState brake);

    // The gear as the car's display shows it: "P", "D", "R", "N"; "-" when unknown.
    static QString gearLetter(VehicleGear gear);
    // "Off", "Self-driving", "Autosteer", "TACC"; "-" when unknown.
    static QString autopilotName(AutopilotState state);
    // "-12.5°": the steering wheel's angle, or "-" when the car did not say.
    static QString steeringText(const std::optional<double>& steering_deg);
    // "23 %": the accelerator's travel, or "-".
    static QString acceleratorText(const std::optional<double>& accelerator_percent);
};

} // namespace trevano
