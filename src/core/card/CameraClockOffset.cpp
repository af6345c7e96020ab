#include "core/card/CameraClockOffset.h"

#include <cmath>
#include <cstdlib>

namespace trevano {

std::optional<int> CameraClockOffset::minutes(const QDateTime& name_local_start,
                                              const std::vector<GpsFix>& fixes) {
    if (!name_local_start.isValid())
        return std::nullopt;
    // The name's digits as if they were UTC: the difference to the real UTC start is the zone.
    const QDateTime as_utc(name_local_start.date(), name_local_start.time(), Qt::UTC);
    for (const GpsFix& fix : fixes) {
        if (!fix.isValid() || !fix.utc_ms)
            continue;
        const qint64 utc_start_ms = *fix.utc_ms - fix.time_ms;
        const qint64 difference_ms = as_utc.toMSecsSinceEpoch() - utc_start_ms;
        constexpr qint64 kStepMs = qint64(kStepMinutes) * 60 * 1000;
        const qint64 steps = std::llround(double(difference_ms) / double(kStepMs));
        if (std::llabs(difference_ms - steps * kStepMs) > kToleranceMs)
            return std::nullopt;
        const int offset_minutes = int(steps * kStepMinutes);
        if (std::abs(offset_minutes) > kLargestOffsetMinutes)
            return std::nullopt;
        return offset_minutes;
    }
    return std::nullopt;
}

QString CameraClockOffset::zoneText(int offset_minutes) {
    const int magnitude = std::abs(offset_minutes);
    return QStringLiteral("UTC%1%2:%3")
        .arg(offset_minutes < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(magnitude / 60, 2, 10, QLatin1Char('0'))
        .arg(magnitude % 60, 2, 10, QLatin1Char('0'));
}

} // namespace trevano
