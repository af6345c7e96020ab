#pragma once

#include "core/events/Vector3.h"

#include <QString>

namespace trevano {

// How a make's G-sensor axes lie in the car when its camera is mounted as the maker
// intends: the car's forward, right and up directions in the sensor's axes. The detector
// trusts the recording itself first (gravity gives up, the GPS speed's changes give
// forward); the convention fills in what the recording cannot tell, such as forward in a
// recording without GPS or left from right when the car never turned.
struct AxisConvention {
    Vector3 forward;
    Vector3 right;
    Vector3 up;
    QString description; // for the record: where the convention comes from

    // +1 or -1: forward x right . up. Real sensors are right-handed, which gives -1 (forward
    // x right points down); a make that mirrors an axis gives +1.
    double handedness() const { return forward.cross(right).dot(up) < 0 ? -1.0 : 1.0; }

    // The convention of the format a reader names (Telemetry::format_name); the recorder's
    // own for any format without one of its own.
    static AxisConvention forFormat(const QString& format_name);
};

} // namespace trevano
