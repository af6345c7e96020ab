#pragma once

#include "core/telemetry/Telemetry.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace trevano {

// How far a recording's telemetry is moved against its pictures. Camera clocks drift, and
// some cameras write their GPS a little late: the user moves the data until the panel, the
// map and the charts agree with what the picture shows. A positive shift shows each fix
// and sample later in the recording (its time_ms grows), a negative one earlier; the
// receiver's own UTC times stay as it gave them.
//
// Every consumer takes the shifted model, so the shift is applied here and nowhere else:
//
//     const Telemetry shown = TelemetryShift::applied(read.telemetry, shift_ms);
//
// A reading moved before the recording's start (or past the largest time the model can
// hold) has no moment left to be shown at and is dropped; the rest keep their order.
class TelemetryShift {
public:
    // Ten minutes either way: more than any camera's clock drifts over a drive.
    static constexpr std::int32_t kLimitMs = 600000;
    // The viewer's smallest step (and its spin box's resolution).
    static constexpr std::int32_t kStepMs = 100;

    // The shift held within ±kLimitMs.
    static std::int32_t clamped(qint64 shift_ms);

    // Where a reading at time_ms lies once shifted; nothing when that falls before the
    // recording's start or past the largest time a reading can carry.
    static std::optional<std::uint32_t> shiftedTime(std::uint32_t time_ms, std::int32_t shift_ms);

    // The telemetry with every fix and sample moved by the (clamped) shift. A defect's
    // counts of what came before it follow the readings dropped ahead of it.
    static Telemetry applied(Telemetry telemetry, std::int32_t shift_ms);

    // "+1.5 s", "-0.3 s", "+0.0 s": the shift as the viewer shows it (tenths of a second,
    // sign always written).
    static QString text(std::int32_t shift_ms);

    // A shift in whole milliseconds as the command line takes it ("-1500", "+250");
    // nothing (and problem set) when the text is not a whole number or lies beyond ±kLimitMs.
    static std::optional<std::int32_t> parseMs(const QString& text, QString* problem);
};

} // namespace trevano
