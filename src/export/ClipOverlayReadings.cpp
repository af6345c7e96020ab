#include "export/ClipOverlayReadings.h"

#include "core/sensor/ReadoutText.h"
#include "core/telemetry/VehicleSignalText.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace trevano {

namespace {

// Frames come in order, so the index the last frame found is almost always the one to use
// or a step or two before it; a longer way (a seek, the first frame) is a binary search.
constexpr int kForwardSteps = 8;

// The last item at or before clip_time_ms, starting from cursor; empty before the first.
template <typename Item, typename TimeOf>
std::optional<std::size_t> lastAtOrBefore(const std::vector<Item>& items, std::uint32_t clip_time_ms,
                                          std::size_t& cursor, TimeOf time_of) {
    if (items.empty() || clip_time_ms < time_of(items.front()))
        return std::nullopt;
    if (cursor >= items.size())
        cursor = 0;
    if (time_of(items[cursor]) <= clip_time_ms) {
        for (int step = 0; step < kForwardSteps; ++step) {
            if (cursor + 1 == items.size() || time_of(items[cursor + 1]) > clip_time_ms)
                return cursor;
            ++cursor;
        }
    }
    const auto after =
        std::upper_bound(items.begin(), items.end(), clip_time_ms,
                         [&](std::uint32_t time, const Item& item) { return time < time_of(item); });
    cursor = static_cast<std::size_t>(after - items.begin()) - 1;
    return cursor;
}

bool isHeld(std::uint32_t item_time_ms, std::uint32_t clip_time_ms) {
    return clip_time_ms - item_time_ms <= ClipOverlayReadings::kHold_ms;
}

// QDateTime's range reaches much further, but a receiver's clock says a year 1970–9999.
constexpr qint64 kLastUtc_ms = 253402300799999LL;
constexpr int kMaxUtcOffset_min = 24 * 60;

QString dateTimeText(const QDateTime& time) {
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

ClipOverlayReadings::ClipOverlayReadings(const Telemetry& clip_telemetry, SpeedUnit speed_unit,
                                         QDateTime timeline_start, int camera_utc_offset_min)
    : m_fixes(clip_telemetry.fixes)
    , m_samples(clip_telemetry.acceleration)
    , m_signals(clip_telemetry.vehicle_signals)
    , m_speed_unit(speed_unit)
    , m_timeline_start(std::move(timeline_start))
    , m_camera_utc_offset_min(std::clamp(camera_utc_offset_min, -kMaxUtcOffset_min, kMaxUtcOffset_min)) {
    // Readers give time order; a damaged file must not make the searches below wrong.
    std::stable_sort(m_fixes.begin(), m_fixes.end(),
                     [](const GpsFix& a, const GpsFix& b) { return a.time_ms < b.time_ms; });
    std::stable_sort(
        m_samples.begin(), m_samples.end(),
        [](const AccelerationSample& a, const AccelerationSample& b) { return a.time_ms < b.time_ms; });
    std::stable_sort(
        m_signals.begin(), m_signals.end(),
        [](const VehicleSignalSample& a, const VehicleSignalSample& b) { return a.time_ms < b.time_ms; });
    for (std::size_t i = 0; i < m_fixes.size(); ++i) {
        const std::optional<qint64>& utc_ms = m_fixes[i].utc_ms;
        if (utc_ms && *utc_ms >= 0 && *utc_ms <= kLastUtc_ms)
            m_utc_fixes.push_back(i);
    }
}

bool ClipOverlayReadings::isUsable(const GpsFix& fix) {
    return fix.isValid() && GpsFix::isOnTheGlobe(fix.latitude_deg, fix.longitude_deg);
}

std::vector<GeoPoint> ClipOverlayReadings::track() const {
    std::vector<GeoPoint> points;
    for (const GpsFix& fix : m_fixes)
        if (isUsable(fix))
            points.push_back({fix.latitude_deg, fix.longitude_deg});
    return points;
}

ClipOverlayReadout ClipOverlayReadings::at(std::uint32_t clip_time_ms) {
    ClipOverlayReadout readout;
    readout.time_text = timeText(clip_time_ms);
    readout.speed_text = readout.latitude_text = readout.longitude_text = ClipOverlayReadout::kMissing;
    readout.x_text = readout.y_text = readout.z_text = ClipOverlayReadout::kMissing;

    const auto fix_index =
        lastAtOrBefore(m_fixes, clip_time_ms, m_fix_cursor, [](const GpsFix& fix) { return fix.time_ms; });
    if (fix_index && isHeld(m_fixes[*fix_index].time_ms, clip_time_ms) && isUsable(m_fixes[*fix_index])) {
        const GpsFix& fix = m_fixes[*fix_index];
        readout.latitude_text = latitudeText(fix.latitude_deg);
        readout.longitude_text = longitudeText(fix.longitude_deg);
        if (fix.speed_mps)
            readout.speed_text = speedText(*fix.speed_mps, m_speed_unit);
        readout.car = GeoPoint{fix.latitude_deg, fix.longitude_deg};
        if (fix.course_deg && std::isfinite(*fix.course_deg))
            readout.course_deg = fix.course_deg;
    }

    const auto sample_index = lastAtOrBefore(m_samples, clip_time_ms, m_sample_cursor,
                                             [](const AccelerationSample& sample) { return sample.time_ms; });
    if (sample_index && isHeld(m_samples[*sample_index].time_ms, clip_time_ms)) {
        const AccelerationSample& sample = m_samples[*sample_index];
        readout.x_text = gText(sample.x_g);
        readout.y_text = gText(sample.y_g);
        readout.z_text = gText(sample.z_g);
    }

    if (!m_signals.empty()) {
        readout.drive_text = readout.assist_text = ClipOverlayReadout::kMissing;
        const auto signal_index =
            lastAtOrBefore(m_signals, clip_time_ms, m_signal_cursor,
                           [](const VehicleSignalSample& sample) { return sample.time_ms; });
        if (signal_index && isHeld(m_signals[*signal_index].time_ms, clip_time_ms)) {
            readout.drive_text = driveText(m_signals[*signal_index]);
            readout.assist_text = assistText(m_signals[*signal_index]);
        }
    }
    return readout;
}

QString ClipOverlayReadings::driveText(const VehicleSignalSample& sample) {
    return QStringLiteral("%1  Pedal %2  %3")
        .arg(VehicleSignalText::gearLetter(sample.gear),
             VehicleSignalText::acceleratorText(sample.accelerator_percent),
             VehicleSignalText::steeringText(sample.steering_deg));
}

QString ClipOverlayReadings::assistText(const VehicleSignalSample& sample) {
    const bool left = sample.blinker == BlinkerState::Left || sample.blinker == BlinkerState::Both;
    const bool right = sample.blinker == BlinkerState::Right || sample.blinker == BlinkerState::Both;
    const QString brake =
        sample.brake == BrakeState::Applied ? QStringLiteral("BRAKE") : QStringLiteral("     ");
    const QString autopilot = sample.autopilot == AutopilotState::None
                                  ? QString()
                                  : VehicleSignalText::autopilotName(sample.autopilot);
    QString text =
        QStringLiteral("%1 %2  %3  %4")
            .arg(left ? QChar(0x25C0) : QChar(' '), right ? QChar(0x25B6) : QChar(' '), brake, autopilot);
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text;
}

// The receiver's UTC time moved to the camera's clock when any fix of the clip has one
// (counted on from the nearest such fix before the moment, or back from the first after
// it), so the clock neither stalls between fixes nor jumps when the first fix comes.
// Otherwise the camera's own clock: the time the file's name gives for the clip's start
// plus the clip time. One source for the whole clip, so the time never jumps between them.
QString ClipOverlayReadings::timeText(std::uint32_t clip_time_ms) {
    if (!m_utc_fixes.empty()) {
        const auto found = lastAtOrBefore(m_utc_fixes, clip_time_ms, m_utc_cursor,
                                          [this](std::size_t index) { return m_fixes[index].time_ms; });
        const GpsFix& fix = m_fixes[found ? m_utc_fixes[*found] : m_utc_fixes.front()];
        const qint64 camera_ms = *fix.utc_ms + qint64(m_camera_utc_offset_min) * 60000 +
                                 (qint64(clip_time_ms) - qint64(fix.time_ms));
        return dateTimeText(QDateTime::fromMSecsSinceEpoch(camera_ms, Qt::UTC));
    }
    if (m_timeline_start.isValid())
        return dateTimeText(m_timeline_start.addMSecs(clip_time_ms));
    return ClipOverlayReadout::kMissing;
}

QString ClipOverlayReadings::latitudeText(double latitude_deg) {
    return ReadoutText::latitudeText(latitude_deg, DecimalCommaMode::Point);
}

QString ClipOverlayReadings::longitudeText(double longitude_deg) {
    return ReadoutText::longitudeText(longitude_deg, DecimalCommaMode::Point);
}

QString ClipOverlayReadings::speedText(double speed_mps, SpeedUnit unit) {
    // Faster than any car (or not a number): a damaged record, not a speed.
    constexpr double kMaxSpeed_mps = 500;
    if (!std::isfinite(speed_mps) || speed_mps < 0 || speed_mps > kMaxSpeed_mps)
        return ClipOverlayReadout::kMissing;
    return ReadoutText::speedText(ReadoutText::knotsFromMetresPerSecond(speed_mps), unit);
}

QString ClipOverlayReadings::gText(double value_g) {
    // Beyond what any G-sensor reads: a damaged record.
    constexpr double kMaxG = 1000;
    if (!std::isfinite(value_g) || std::abs(value_g) > kMaxG)
        return ClipOverlayReadout::kMissing;
    // "-0.00" would read as a direction the car does not have.
    if (std::abs(value_g) < 0.005)
        value_g = 0;
    return QString::number(value_g, 'f', 2);
}

} // namespace trevano
