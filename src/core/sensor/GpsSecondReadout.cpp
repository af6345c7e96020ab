#include "core/sensor/GpsSecondReadout.h"

#include "core/card/CameraClockOffset.h"
#include "core/sensor/ReadoutText.h"

#include <cmath>

namespace trevano {

GpsSecondReadout GpsSecondReadout::forSecond(uint32_t second, const GpsTimeline& timeline, const GpsList& gps,
                                             DecimalCommaMode mode) {
    GpsSecondReadout readout;
    const GpsInfo& info = timeline.at(second, gps);
    if (!info.isValid()) {
        readout.kind = Kind::NotValid;
        readout.speed_mph = 0;
        readout.speed_knots = 0;
        readout.time_text = readout.latitude_text = readout.longitude_text = kDataNotValid;
        return readout;
    }
    if (info.latitude == 0) {
        readout.kind = Kind::NoFixYet;
        return readout;
    }
    readout.kind = Kind::Fix;
    readout.speed_mph = info.speed;
    readout.speed_knots = info.speed_knots;
    readout.latitude_text = coordinateText(info.latitude, info.lat_hemisphere, mode);
    readout.longitude_text = coordinateText(info.longitude, info.lon_hemisphere, mode);
    readout.time_text = info.date_time;
    // Another camera's names keep its local time; the receiver's UTC stands beside it.
    if (info.camera_utc_offset_min && info.utc_time.size() >= 6)
        readout.time_text +=
            QStringLiteral("   UTC %1:%2:%3 (camera %4)")
                .arg(info.utc_time.mid(0, 2), info.utc_time.mid(2, 2), info.utc_time.mid(4, 2),
                     CameraClockOffset::zoneText(*info.camera_utc_offset_min));
    readout.map_position = Position{info.latitude, info.longitude};
    return readout;
}

QString GpsSecondReadout::coordinateText(double degrees, char hemisphere, DecimalCommaMode mode) {
    return ReadoutText::coordinateText(degrees, hemisphere, mode);
}

} // namespace trevano
