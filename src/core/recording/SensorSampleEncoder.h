#pragma once

#include <QByteArray>
#include <QDateTime>

#include <cstdint>

namespace trevano {

// Builds data-track samples in the recorder's formats (see SensorSampleFormat).
class SensorSampleEncoder {
public:
    // 'M' sample: the three axis counts, 12 raw bytes (zero unless given), 2 unused bytes.
    static QByteArray gSensor(std::uint8_t x, std::uint8_t y, std::uint8_t z, const QByteArray& raw = {});
    // Axis counts for accelerations in g, rounded and clamped to 0..255.
    static std::uint8_t countForG(double g);

    // 'G' sample: the kind byte then the text, NUL-padded to 128 bytes (longer text is cut
    // to 127 characters so a NUL always ends it).
    static QByteArray gps(const QByteArray& sentence);

    // An RMC sentence with checksum. latitude/longitude in signed degrees, speed in knots,
    // utc the fix's time. status 'A' (valid) or 'V' (receiver not locked; position fields
    // are then empty, as receivers write them).
    static QByteArray rmcSentence(const QDateTime& utc, char status, double latitude, double longitude,
                                  double speed_knots, double course_degrees);
};

} // namespace trevano
