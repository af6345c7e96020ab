#pragma once

#include "core/telemetry/GpsFix.h"

#include <QByteArrayView>
#include <QtGlobal>

#include <array>
#include <optional>

namespace trevano {

// The comma-separated line some cameras write in their text track instead of NMEA
// sentences: status, date, UTC time, position as NMEA writes it, speed, altitude and
// three accelerations, ended by ';':
//     A,270519,201555.000,3356.8925,N,08420.2071,W,000.0,331.0M,+01.84,-09.80,-00.61;
// (ExifTool reads this line from the text track of such cameras.) The speed is in km/h.
// The accelerations are in m/s²: a camera at rest reads about -9.8 on its vertical axis.
struct TextGpsLine {
    FixValidity validity = FixValidity::NotValid;
    std::optional<qint64> utc_ms;
    double latitude_deg = 0;
    double longitude_deg = 0;
    std::optional<double> speed_mps;
    std::optional<double> altitude_m;
    std::optional<std::array<double, 3>> acceleration_g; // x, y, z

    // A fix at time_ms from the recording's start.
    GpsFix fix(std::uint32_t time_ms) const;

    // Empty when the text is not such a line (it must hold at least the status, date,
    // time and position fields; 'V' lines are kept as fixes without a position).
    static std::optional<TextGpsLine> parse(QByteArrayView text);
};

} // namespace trevano
