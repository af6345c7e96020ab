/*
 * Turns a clip's telemetry into timed 'camm' samples. fixPacket and accelerationPacket each build
 * one packet: a little-endian header of a reserved zero and the type, followed by the fields.
 * samples keeps what lies before the clip's end, orders it by time and joins the packets of each
 * moment into one sample.
 */
#include "export/ClipCammTrack.h"

#include "core/telemetry/readers/CammTelemetryReader.h"

#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

namespace trevano {

namespace {

enum PacketType : std::uint16_t { kAcceleration = 3, kGpsPosition = 5, kGpsFull = 6 };

void appendU16(QByteArray& out, std::uint16_t value) {
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}
void appendU32(QByteArray& out, std::uint32_t value) {
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}
void appendFloat(QByteArray& out, float value) {
    appendU32(out, std::bit_cast<std::uint32_t>(value));
}
void appendDouble(QByteArray& out, double value) {
    char bytes[8];
    qToLittleEndian(std::bit_cast<std::uint64_t>(value), bytes);
    out.append(bytes, 8);
}
void appendHeader(QByteArray& out, PacketType type) {
    appendU16(out, 0); // reserved
    appendU16(out, type);
}

QByteArray fixPacket(const GpsFix& fix) {
    QByteArray packet;
    // A missing or non-finite height is written as 0 in either packet type, never as NaN or
    // infinity.
    const double height_m = fix.altitude_m && std::isfinite(*fix.altitude_m) ? *fix.altitude_m : 0.0;
    // Without a UTC time the short position packet is written, and its height is a double rather
    // than a float.
    if (!fix.utc_ms) {
        appendHeader(packet, kGpsPosition);
        appendDouble(packet, fix.latitude_deg);
        appendDouble(packet, fix.longitude_deg);
        appendDouble(packet, height_m);
        return packet;
    }
    appendHeader(packet, kGpsFull);
    appendDouble(packet, CammTelemetryReader::gpsSecondsFromUtcMs(*fix.utc_ms));
    // An invalid fix still carries its time, but with fix kind 0 and with latitude, longitude and
    // speed written as 0.
    const std::int32_t fix_kind = !fix.isValid() ? 0 : fix.altitude_m ? 3 : 2;
    appendU32(packet, std::uint32_t(fix_kind));
    appendDouble(packet, fix.isValid() ? fix.latitude_deg : 0.0);
    appendDouble(packet, fix.isValid() ? fix.longitude_deg : 0.0);
    appendFloat(packet, float(height_m));
    appendFloat(packet, 0); // horizontal accuracy: not known
    appendFloat(packet, 0); // vertical accuracy: not known
    const double speed_mps = fix.isValid() ? fix.speed_mps.value_or(0) : 0.0;
    // At 10 m/s and course 90 degrees, east is 10 and north is about 0; with no course, all of the
    // speed goes north.
    const double course_rad = fix.course_deg.value_or(0) * std::numbers::pi / 180.0;
    appendFloat(packet, float(speed_mps * std::sin(course_rad))); // east
    appendFloat(packet, float(speed_mps * std::cos(course_rad))); // north
    appendFloat(packet, 0);                                       // up
    appendFloat(packet, 0);                                       // speed accuracy: not known
    return packet;
}

QByteArray accelerationPacket(const AccelerationSample& sample) {
    QByteArray packet;
    appendHeader(packet, kAcceleration);
    constexpr double g = AccelerationSample::kMetresPerSecondSquaredPerG;
    appendFloat(packet, float(sample.x_g * g));
    appendFloat(packet, float(sample.y_g * g));
    appendFloat(packet, float(sample.z_g * g));
    return packet;
}

} // namespace

std::vector<SensorSample> ClipCammTrack::samples(const Telemetry& telemetry, std::uint32_t duration_ms) {
    std::vector<SensorSample> packets;
    packets.reserve(telemetry.fixes.size() + telemetry.acceleration.size());
    for (const GpsFix& fix : telemetry.fixes) {
        // A fix with neither a UTC time nor validity is skipped, as is anything at or after
        // duration_ms.
        if (fix.time_ms >= duration_ms || (!fix.utc_ms && !fix.isValid()))
            continue;
        packets.push_back({fix.time_ms, fixPacket(fix)});
    }
    for (const AccelerationSample& sample : telemetry.acceleration)
        if (sample.time_ms < duration_ms)
            packets.push_back({sample.time_ms, accelerationPacket(sample)});
    // stable_sort keeps fixes ahead of readings at the same time, because they were appended
    // first, and that is the packet order within a sample.
    std::stable_sort(packets.begin(), packets.end(),
                     [](const SensorSample& a, const SensorSample& b) { return a.time_ms < b.time_ms; });

    // One sample per moment, its packets in the order above (fixes first).
    std::vector<SensorSample> samples;
    for (SensorSample& packet : packets) {
        // Packets of one time are appended to the first sample of that time, so a fix and a
        // reading both at 500 ms give one sample.
        if (!samples.empty() && samples.back().time_ms == packet.time_ms)
            samples.back().bytes += packet.bytes;
        else
            samples.push_back(std::move(packet));
    }
    // With no packets at all, no zero sample is added and the vector comes back empty.
    if (!samples.empty() && samples.front().time_ms > 0)
        samples.insert(samples.begin(), SensorSample{0, {}});
    return samples;
}

} // namespace trevano
