#include "core/telemetry/TelemetryShift.h"

#include <algorithm>
#include <limits>

namespace trevano {

namespace {

// Moves every reading of a list, dropping those shifted out of the model's range; returns
// how many of the first `counted` readings were dropped.
template <typename Reading>
std::size_t shiftAll(std::vector<Reading>& readings, std::int32_t shift_ms, std::size_t counted) {
    std::size_t kept = 0;
    std::size_t dropped_before = 0;
    for (std::size_t i = 0; i < readings.size(); ++i) {
        const std::optional<std::uint32_t> time_ms =
            TelemetryShift::shiftedTime(readings[i].time_ms, shift_ms);
        if (!time_ms) {
            if (i < counted)
                ++dropped_before;
            continue;
        }
        Reading moved = readings[i];
        moved.time_ms = *time_ms;
        readings[kept++] = moved;
    }
    readings.resize(kept);
    return dropped_before;
}

} // namespace

std::int32_t TelemetryShift::clamped(qint64 shift_ms) {
    return std::int32_t(std::clamp<qint64>(shift_ms, -kLimitMs, kLimitMs));
}

std::optional<std::uint32_t> TelemetryShift::shiftedTime(std::uint32_t time_ms, std::int32_t shift_ms) {
    const qint64 moved = qint64(time_ms) + qint64(clamped(shift_ms));
    if (moved < 0 || moved > qint64(std::numeric_limits<std::uint32_t>::max()))
        return std::nullopt;
    return std::uint32_t(moved);
}

Telemetry TelemetryShift::applied(Telemetry telemetry, std::int32_t shift_ms) {
    shift_ms = clamped(shift_ms);
    if (shift_ms == 0)
        return telemetry;
    const std::size_t fixes_before = telemetry.defect ? telemetry.defect->fixes_before : 0;
    const std::size_t acceleration_before = telemetry.defect ? telemetry.defect->acceleration_before : 0;
    const std::size_t fixes_dropped = shiftAll(telemetry.fixes, shift_ms, fixes_before);
    const std::size_t acceleration_dropped = shiftAll(telemetry.acceleration, shift_ms, acceleration_before);
    const std::size_t signals_before = telemetry.defect ? telemetry.defect->vehicle_signals_before : 0;
    const std::size_t signals_dropped = shiftAll(telemetry.vehicle_signals, shift_ms, signals_before);
    if (telemetry.defect) {
        telemetry.defect->fixes_before -= fixes_dropped;
        telemetry.defect->acceleration_before -= acceleration_dropped;
        telemetry.defect->vehicle_signals_before -= signals_dropped;
    }
    return telemetry;
}

QString TelemetryShift::text(std::int32_t shift_ms) {
    shift_ms = clamped(shift_ms);
    // Tenths rounded half away from zero, so -0.05 s reads "-0.1 s", never "-0.0 s".
    const std::int32_t magnitude_ms = shift_ms < 0 ? -shift_ms : shift_ms;
    const std::int32_t tenths = (magnitude_ms + 50) / 100;
    const QChar sign = shift_ms < 0 && tenths > 0 ? QLatin1Char('-') : QLatin1Char('+');
    return QStringLiteral("%1%2.%3 s").arg(sign).arg(tenths / 10).arg(tenths % 10);
}

std::optional<std::int32_t> TelemetryShift::parseMs(const QString& text, QString* problem) {
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok) {
        if (problem)
            *problem = QStringLiteral("'%1' is not a whole number of milliseconds").arg(text);
        return std::nullopt;
    }
    if (value < -kLimitMs || value > kLimitMs) {
        if (problem)
            *problem = QStringLiteral("%1 ms lies beyond the %2 ms a shift may reach either way")
                           .arg(value)
                           .arg(kLimitMs);
        return std::nullopt;
    }
    return std::int32_t(value);
}

} // namespace trevano
