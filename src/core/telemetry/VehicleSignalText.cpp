#include "core/telemetry/VehicleSignalText.h"

#include <cmath>

namespace trevano {

namespace {
const QString kNone = QStringLiteral("-");
} // namespace

QString VehicleSignalText::csvWord(VehicleGear gear) {
    switch (gear) {
    case VehicleGear::Park:
        return QStringLiteral("park");
    case VehicleGear::Drive:
        return QStringLiteral("drive");
    case VehicleGear::Reverse:
        return QStringLiteral("reverse");
    case VehicleGear::Neutral:
        return QStringLiteral("neutral");
    case VehicleGear::Unknown:
        break;
    }
    return QStringLiteral("unknown");
}

QString VehicleSignalText::csvWord(AutopilotState state) {
    switch (state) {
    case AutopilotState::None:
        return QStringLiteral("none");
    case AutopilotState::SelfDriving:
        return QStringLiteral("self_driving");
    case AutopilotState::Autosteer:
        return QStringLiteral("autosteer");
    case AutopilotState::TrafficAwareCruise:
        return QStringLiteral("tacc");
    case AutopilotState::Unknown:
        break;
    }
    return QStringLiteral("unknown");
}

QString VehicleSignalText::csvWord(BlinkerState blinker) {
    switch (blinker) {
    case BlinkerState::Off:
        break;
    case BlinkerState::Left:
        return QStringLiteral("left");
    case BlinkerState::Right:
        return QStringLiteral("right");
    case BlinkerState::Both:
        return QStringLiteral("both");
    }
    return QStringLiteral("off");
}

QString VehicleSignalText::csvWord(BrakeState brake) {
    return brake == BrakeState::Applied ? QStringLiteral("1") : QStringLiteral("0");
}

QString VehicleSignalText::gearLetter(VehicleGear gear) {
    switch (gear) {
    case VehicleGear::Park:
        return QStringLiteral("P");
    case VehicleGear::Drive:
        return QStringLiteral("D");
    case VehicleGear::Reverse:
        return QStringLiteral("R");
    case VehicleGear::Neutral:
        return QStringLiteral("N");
    case VehicleGear::Unknown:
        break;
    }
    return kNone;
}

QString VehicleSignalText::autopilotName(AutopilotState state) {
    switch (state) {
    case AutopilotState::None:
        return QStringLiteral("Off");
    case AutopilotState::SelfDriving:
        return QStringLiteral("Self-driving");
    case AutopilotState::Autosteer:
        return QStringLiteral("Autosteer");
    case AutopilotState::TrafficAwareCruise:
        return QStringLiteral("TACC");
    case AutopilotState::Unknown:
        break;
    }
    return kNone;
}

QString VehicleSignalText::steeringText(const std::optional<double>& steering_deg) {
    // Beyond any steering wheel's lock: a damaged message.
    if (!steering_deg || !std::isfinite(*steering_deg) || std::abs(*steering_deg) > 3600)
        return kNone;
    const double angle = std::abs(*steering_deg) < 0.05 ? 0.0 : *steering_deg;
    return QString::number(angle, 'f', 1) + QChar(0x00B0);
}

QString VehicleSignalText::acceleratorText(const std::optional<double>& accelerator_percent) {
    if (!accelerator_percent || !std::isfinite(*accelerator_percent) || *accelerator_percent < -1 ||
        *accelerator_percent > 101)
        return kNone;
    return QStringLiteral("%1 %").arg(std::lround(std::max(0.0, *accelerator_percent)));
}

} // namespace trevano
