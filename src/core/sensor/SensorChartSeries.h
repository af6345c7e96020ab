#pragma once

#include "core/sensor/GSensorRecord.h"
#include "core/sensor/GpsInfo.h"

#include <QList>
#include <QPointF>

#include <cstdint>

namespace trevano {

// The curves of the sensor charts, prepared from the decoded lists in one pass each.
// X is the sample's time as a fraction of a day (a point one minute in lies at 00:01:00
// on a date-time axis), Y the value; points keep list order, which is time order.
struct SensorChartSeries {
    // The small chart starts its curves at the origin; the enlarged chart does not when
    // it is filled as it is shown.
    enum class Origin { Omitted, Leading };

    QList<QPointF> x;
    QList<QPointF> y;
    QList<QPointF> z;
    QList<QPointF> speed;       // whole miles per hour, as the fixes store them
    QList<QPointF> speed_knots; // the same points in knots, as the fixes give them
    // G-sensor records left out because their values cannot be drawn (not finite).
    int skipped_gsensor_records = 0;

    // G-sensor curves only.
    static SensorChartSeries gSensor(const GSensorList& gsensor, Origin origin);
    // G-sensor curves and the speed curve of the valid fixes.
    static SensorChartSeries all(const GSensorList& gsensor, const GpsList& gps, Origin origin);

    static double dayFraction(uint32_t time_ms);
    static constexpr double kMsPerDay = 86400000.0;

private:
    void addSpeed(const GpsList& gps);
};

} // namespace trevano
