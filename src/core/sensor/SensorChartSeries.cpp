#include "core/sensor/SensorChartSeries.h"

#include <cmath>

namespace trevano {

double SensorChartSeries::dayFraction(uint32_t time_ms) {
    return time_ms / kMsPerDay;
}

SensorChartSeries SensorChartSeries::gSensor(const GSensorList& gsensor, Origin origin) {
    SensorChartSeries series;
    const qsizetype points = static_cast<qsizetype>(gsensor.size()) + (origin == Origin::Leading ? 1 : 0);
    series.x.reserve(points);
    series.y.reserve(points);
    series.z.reserve(points);
    if (origin == Origin::Leading) {
        series.x.append(QPointF(0, 0));
        series.y.append(QPointF(0, 0));
        series.z.append(QPointF(0, 0));
    }
    for (const GSensorRecord& record : gsensor) {
        if (!std::isfinite(record.gx) || !std::isfinite(record.gy) || !std::isfinite(record.gz)) {
            ++series.skipped_gsensor_records;
            continue;
        }
        const double at = dayFraction(record.time_ms);
        series.x.append(QPointF(at, record.gx));
        series.y.append(QPointF(at, record.gy));
        series.z.append(QPointF(at, record.gz));
    }
    return series;
}

SensorChartSeries SensorChartSeries::all(const GSensorList& gsensor, const GpsList& gps, Origin origin) {
    SensorChartSeries series = gSensor(gsensor, origin);
    series.addSpeed(gps);
    return series;
}

void SensorChartSeries::addSpeed(const GpsList& gps) {
    speed.reserve(static_cast<qsizetype>(gps.size()));
    speed_knots.reserve(static_cast<qsizetype>(gps.size()));
    for (const GpsInfo& info : gps) {
        if (info.isValid()) {
            speed.append(QPointF(dayFraction(info.time_ms), info.speed));
            speed_knots.append(QPointF(dayFraction(info.time_ms), info.speed_knots));
        }
    }
}

} // namespace trevano
