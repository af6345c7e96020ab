#pragma once

#include "core/events/AxisConvention.h"
#include "core/events/Vector3.h"
#include "core/telemetry/AccelerationSample.h"

#include <vector>

namespace trevano {

class GpsMotion;

// Where a direction of the car's frame came from.
enum class FrameEvidence {
    Recording,  // measured: gravity for up, agreement with the GPS for forward and right
    Convention, // the make's axis convention (AxisConvention)
};

// How a G-sensor sits in the car: the long-term level every reading is measured against
// (gravity, when the sensor feels it, plus any constant offset), and the car's up,
// forward and right directions in the sensor's axes (unit vectors at right angles).
//
//     const VehicleFrame frame = VehicleFrame::estimate(samples, motion, convention);
//     const Vector3 d = frame.deviation(sample);
//     double braking_g = -d.dot(frame.forward);
struct VehicleFrame {
    Vector3 level;
    Vector3 up;
    Vector3 forward;
    Vector3 right;
    FrameEvidence up_from = FrameEvidence::Convention;
    FrameEvidence forward_from = FrameEvidence::Convention;
    FrameEvidence right_from = FrameEvidence::Convention;
    // How well the forward component followed the GPS speed's changes (a correlation, -1
    // to 1); 0 when it was not measured.
    double forward_agreement = 0;

    Vector3 deviation(const AccelerationSample& s) const { return Vector3{s.x_g, s.y_g, s.z_g} - level; }

    // up: the long-term level's direction when it is near 1 g (the sensor feels gravity),
    // the convention's up otherwise (a sensor that reports gravity removed). forward: in the
    // plane across up, the direction whose readings follow the changes of the GPS speed,
    // when the recording has enough of them and the agreement is clear; the convention's
    // forward laid into that plane otherwise. right: across both, on the side the course's
    // changes say, or the convention's hand.
    static VehicleFrame estimate(const std::vector<AccelerationSample>& samples, const GpsMotion& motion,
                                 const AxisConvention& convention);

    // A level this far from 1 g either way still counts as gravity (a tilted or badly
    // calibrated sensor); nearer 0 it is an offset.
    static constexpr double kLeastGravityG = 0.5;
    // The agreement (correlation) that makes the recording's own forward count.
    static constexpr double kLeastAgreement = 0.5;
    // So many GPS intervals, and changes of speed (root mean square) this large, at least.
    static constexpr std::size_t kLeastIntervals = 8;
    static constexpr double kLeastMotionG = 0.03;
};

} // namespace trevano
