#pragma once

#include "core/telemetry/Telemetry.h"

#include <QByteArrayView>
#include <QStringList>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace trevano {

// Where a GoPro file's positions come from, best first: a camera's own receiver writes
// GPS9 (a time and a fix per position) or GPS5 (a fix and a time per payload); a camera
// flown on a drone also carries the drone's fused position (GLPI), which is what such a
// file has when the camera itself has no receiver.
enum class GpmfPositionSource { Gps9, Gps5, DronePosition };

// Decodes the payloads of a 'gpmd' track, one after the other, into fixes and
// acceleration samples. A payload is GPMF: key-length-value records (a four-character
// key, a type character, a structure size, a repeat count, then structure size x repeat
// bytes padded to four), big-endian, nested in device (DEVC) and stream (STRM)
// containers. Within a container, SCAL (divisors), TYPE (the elements of a complex
// structure) and ORIN (the order of the sensor's axes) apply to the records after them.
//
// The samples of a record are spread evenly over its payload's duration: sample i of n
// plays at time_ms + i * duration_ms / n.
//
//     GpmfPayloadDecoder decoder;
//     for (const Mp4Sample& s : samples) decoder.decode(bytesOf(s), s.time_ms, s.duration_ms);
//     Telemetry t = decoder.takeTelemetry();
class GpmfPayloadDecoder {
public:
    void decode(QByteArrayView payload, std::uint32_t time_ms, std::uint32_t duration_ms);

    // The fixes of the best source found, the acceleration samples, both in time order,
    // the device names and the first defect met.
    Telemetry takeTelemetry();

    // A record of a deeper level than this is not read (real files nest two levels).
    static constexpr int kMaxNesting = 16;

private:
    struct Device;
    struct Level;
    struct Record;

    void decodeLevel(QByteArrayView bytes, int depth, Device& device);
    void decodeData(const Record& record, Level& level, Device& device);
    void finishLevel(Level& level);
    void finishDevice(Device& device);
    void noteDefect(const QString& message);

    std::uint32_t m_time_ms = 0;
    std::uint32_t m_duration_ms = 0;
    qsizetype m_payload_size = 0;
    const char* m_payload_begin = nullptr;

    static constexpr std::size_t kSources = 3;
    std::array<std::vector<GpsFix>, kSources> m_fixes;
    std::vector<AccelerationSample> m_acceleration;
    QStringList m_device_names;

    struct PendingDefect {
        QString message;
        std::array<std::size_t, kSources> fixes_before{};
        std::size_t acceleration_before = 0;
    };
    std::optional<PendingDefect> m_defect;
};

} // namespace trevano
