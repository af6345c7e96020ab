#pragma once

// Bytes the telemetry reader tests build their fixtures from: boxes, big-endian numbers
// and NMEA sentences with their checksums.

#include "core/recording/Mp4BoxWriter.h"

#include <QByteArray>

#include <cstdint>

namespace trevano::test {

inline QByteArray box(const char* type, const QByteArray& payload) {
    Mp4BoxWriter w;
    w.beginBox(type);
    w.bytes(payload);
    w.endBox();
    return w.data();
}

inline QByteArray be16(std::uint16_t value) {
    Mp4BoxWriter w;
    w.u16(value);
    return w.data();
}

inline QByteArray be32(std::uint32_t value) {
    Mp4BoxWriter w;
    w.u32(value);
    return w.data();
}

inline QByteArray be64(std::uint64_t value) {
    Mp4BoxWriter w;
    w.u64(value);
    return w.data();
}

// "$" + body + "*" + the XOR of the body's bytes in two upper-case hexadecimal digits.
inline QByteArray nmea(const QByteArray& body) {
    std::uint8_t sum = 0;
    for (char c : body)
        sum ^= std::uint8_t(c);
    return '$' + body + '*' + QByteArray::number(sum, 16).rightJustified(2, '0').toUpper();
}

} // namespace trevano::test
