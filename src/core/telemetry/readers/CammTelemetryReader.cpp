#include "core/telemetry/readers/CammTelemetryReader.h"

#include "core/common/ByteOrder.h"
#include "core/sensor/ByteSource.h"
#include "core/telemetry/Mp4SampleTable.h"
#include "core/telemetry/TelemetryFile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>

namespace trevano {

namespace {

constexpr std::uint32_t kCamm = IsoBox::fourcc("camm");

enum PacketType : std::uint16_t {
    kAngleAxis = 0,
    kExposure = 1,
    kGyro = 2,
    kAcceleration = 3,
    kPosition = 4,
    kGpsPosition = 5,
    kGpsFull = 6,
    kMagneticField = 7,
};

// Bytes after the four-byte packet header, by type; 0 for a type this reader does not know.
std::size_t packetBytes(std::uint16_t type) {
    switch (type) {
    case kAngleAxis:
    case kGyro:
    case kAcceleration:
    case kPosition:
    case kMagneticField:
        return 3 * 4; // float[3]
    case kExposure:
        return 2 * 4; // pixel exposure time, rolling shutter skew time (int32 ns)
    case kGpsPosition:
        return 3 * 8; // latitude, longitude, altitude (double)
    case kGpsFull:
        // time (double), fix type (int32), latitude, longitude (double), altitude,
        // horizontal and vertical accuracy, velocity east, north and up, speed accuracy (float)
        return 8 + 4 + 2 * 8 + 7 * 4;
    default:
        return 0;
    }
}

std::optional<double> finite(double value) {
    return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

// When GPS time moved one more second ahead of UTC: the UTC days (s since 1970) that
// began after each leap second, 1981-07-01 to 2017-01-01. No leap second has been added
// since; one announced later must be appended here.
constexpr std::array<qint64, 18> kLeapSecondUtcS = {
    362793600, 394329600, 425865600, 489024000, 567993600,  631152000,  662688000,  709948800,  741484800,
    773020800, 820454400, 867715200, 915148800, 1136073600, 1230768000, 1341100800, 1435708800, 1483228800};
constexpr qint64 kGpsEpochUtcS = 315964800; // 1980-01-06T00:00:00Z

} // namespace

QString CammTelemetryReader::name() const {
    return kName;
}

bool CammTelemetryReader::claims(TelemetryFile& file) const {
    return file.movie().trackWithEntry(kCamm) != nullptr;
}

qint64 CammTelemetryReader::utcMsFromGpsSeconds(double gps_s) {
    const double unleaped_ms = (gps_s + double(kGpsEpochUtcS)) * 1000.0;
    // GPS time runs ahead of UTC by the leap seconds inserted since its epoch; the i-th
    // (from 1) was in force from the moment GPS time read its UTC start plus i seconds.
    qint64 leap_s = 0;
    for (std::size_t i = 0; i < kLeapSecondUtcS.size(); ++i)
        if (unleaped_ms >= double(kLeapSecondUtcS[i] + qint64(i) + 1) * 1000.0)
            leap_s = qint64(i) + 1;
    return std::llround(unleaped_ms) - leap_s * 1000;
}

double CammTelemetryReader::gpsSecondsFromUtcMs(qint64 utc_ms) {
    // The i-th leap second (from 1) was in force from its UTC day on.
    qint64 leap_s = 0;
    for (std::size_t i = 0; i < kLeapSecondUtcS.size(); ++i)
        if (utc_ms >= kLeapSecondUtcS[i] * 1000)
            leap_s = qint64(i) + 1;
    return double(utc_ms - kGpsEpochUtcS * 1000) / 1000.0 + double(leap_s);
}

void CammTelemetryReader::decodeSample(QByteArrayView sample, std::uint32_t time_ms, Telemetry& telemetry) {
    qsizetype position = 0;
    while (sample.size() - position >= 4) {
        const char* header = sample.data() + position;
        const std::uint16_t type = le16(header + 2);
        const std::size_t bytes = packetBytes(type);
        if (bytes == 0)
            return;
        if (std::size_t(sample.size() - position - 4) < bytes) {
            if (!telemetry.defect)
                telemetry.defect = TelemetryDefect{
                    QStringLiteral("a CAMM packet of type %1 in the sample at %2 ms is cut short")
                        .arg(type)
                        .arg(time_ms),
                    telemetry.fixes.size(), telemetry.acceleration.size()};
            return;
        }
        const char* p = header + 4;
        position += qsizetype(4 + bytes);
        if (type == kAcceleration) {
            constexpr double g = AccelerationSample::kMetresPerSecondSquaredPerG;
            telemetry.acceleration.push_back(
                {time_ms, leFloat32(p) / g, leFloat32(p + 4) / g, leFloat32(p + 8) / g});
        } else if (type == kGpsPosition) {
            GpsFix fix;
            fix.time_ms = time_ms;
            fix.latitude_deg = leFloat64(p);
            fix.longitude_deg = leFloat64(p + 8);
            fix.altitude_m = finite(leFloat64(p + 16));
            if (!GpsFix::isOnTheGlobe(fix.latitude_deg, fix.longitude_deg))
                fix.validity = FixValidity::NotValid;
            telemetry.fixes.push_back(fix);
        } else if (type == kGpsFull) {
            GpsFix fix;
            fix.time_ms = time_ms;
            const double gps_s = leFloat64(p);
            const qint32 fix_type = qint32(le32(p + 8));
            fix.latitude_deg = leFloat64(p + 12);
            fix.longitude_deg = leFloat64(p + 20);
            fix.altitude_m = finite(leFloat32(p + 28));
            const double east_mps = leFloat32(p + 40);
            const double north_mps = leFloat32(p + 44);
            if (std::isfinite(gps_s) && gps_s > 0 && gps_s < 1e11)
                fix.utc_ms = utcMsFromGpsSeconds(gps_s);
            const double speed_mps = std::hypot(east_mps, north_mps);
            if (std::isfinite(speed_mps)) {
                fix.speed_mps = speed_mps;
                // A course needs a movement to point along.
                if (speed_mps > 0) {
                    const double course_deg = std::atan2(east_mps, north_mps) * 180.0 / std::numbers::pi;
                    fix.course_deg = course_deg < 0 ? course_deg + 360.0 : course_deg;
                }
            }
            if (fix_type == 0 || !GpsFix::isOnTheGlobe(fix.latitude_deg, fix.longitude_deg))
                fix.validity = FixValidity::NotValid;
            telemetry.fixes.push_back(fix);
        }
    }
}

TelemetryReadResult CammTelemetryReader::read(TelemetryFile& file) const {
    TelemetryReadResult result;
    const Mp4Track* track = file.movie().trackWithEntry(kCamm);
    if (!track) {
        result.error = QStringLiteral("the file has no CAMM track");
        return result;
    }
    const std::vector<Mp4Sample> samples = Mp4SampleTable::read(file.bytes(), *track);
    const std::size_t readable = Mp4SampleTable::countWithinFile(samples, file.bytes().size());
    for (std::size_t i = 0; i < readable; ++i)
        decodeSample(Mp4SampleTable::readSample(file.bytes(), samples[i]), samples[i].time_ms,
                     result.telemetry);
    const auto byTime = [](const auto& a, const auto& b) { return a.time_ms < b.time_ms; };
    std::stable_sort(result.telemetry.fixes.begin(), result.telemetry.fixes.end(), byTime);
    std::stable_sort(result.telemetry.acceleration.begin(), result.telemetry.acceleration.end(), byTime);
    if (result.telemetry.empty() && result.telemetry.defect)
        result.error = result.telemetry.defect->message;
    return result;
}

} // namespace trevano
