#pragma once

#include "core/telemetry/AccelerationSample.h"
#include "core/telemetry/GpsFix.h"

#include <QByteArrayView>

#include <optional>

namespace trevano {

// How a camera with a Novatek chip lays out the one fix of a "freeGPS" block. The block
// is a 'free' box whose payload starts with "GPS "; what follows differs from one
// firmware to the next. The offsets below count from the block's first byte (the box
// header); numbers are little-endian, latitude and longitude ddmm.mmmm unless said.
enum class NovatekBlockLayout {
    // Hour, minute, second, year − 2000, month, day as u32 at 0x30; status 'A'/'V',
    // 'N'/'S', 'E'/'W' at 0x48; float latitude, longitude, speed (knots), course at 0x4c.
    // Some firmware repeats the position as doubles at 0x70 and 0x80 with the altitude
    // at 0xa0.
    FloatFix,
    // As FloatFix to 0x4b, then latitude and longitude as i32 decimal degrees × 10⁷,
    // speed as i32 m/s × 100, altitude as float m × 1000 (marked "IQS" at 0x10).
    IntegerFix,
    // Hour … day as u32 at 0x10; status and hemispheres at 0x28; float latitude,
    // longitude, speed (knots), course at 0x2c; i32 acceleration × 256 at 0x3c.
    CompactFix,
    // As CompactFix to 0x2b, then latitude and longitude as ddmm.mmmm text in 20-byte
    // fields at 0x2c and 0x40 (padded with zeros); float speed (knots) and course at 0x54.
    // Other firmware writes the same fields as base64 text of a scrambled position: that
    // variant is recognised by both fields reading as base64, and left unread.
    CompactTextFix,
    // Status 'A' at 0x40 with the hemispheres after it; year … second as u32 at 0x44;
    // float longitude, latitude, speed (knots), course, altitude at 0x5c; i32
    // acceleration × 1000 at 0x70.
    StatusFirstFix,
    // Hour, minute, second at 0x30; status, latitude float, 'N'/'S', longitude float,
    // 'E'/'W' in u32 slots from 0x3c; speed (km/h) and course floats at 0x50; year,
    // month, day at 0x58; i32 acceleration × 1000 at 0x64.
    SlottedFix,
    // Hour, minute, second at 0x30; status u32 at 0x3c; double latitude at 0x40, 'N'/'S'
    // at 0x48, double longitude at 0x50, 'E'/'W' at 0x58, double speed (knots) and course
    // at 0x60; year − 2000, month, day at 0x70; i32 acceleration × 1000 at 0x7c.
    DoubleFix,
    // Hour, minute, second at 0x10; status at 0x1c; double latitude at 0x20, 'N'/'S' at
    // 0x28, double longitude at 0x30, 'E'/'W' at 0x38, double speed (knots) and course at
    // 0x40; year, month, day at 0x50; i32 acceleration × 1000 at 0x5c.
    DoubleFixTimeFirst,
    // The camera's clock as text (yyyymmddhhmmss) at 0x34 and an NMEA RMC sentence
    // further on; i32 acceleration × 256 at 0x44.
    NmeaText,
};

// Why a block gave no fix.
enum class NovatekBlockProblem {
    None,
    NotFreeGps, // no 'free' box with "GPS " at the offset the index gives
    Encrypted,  // a layout whose position the camera scrambles: not read
    Unknown,    // no layout this program knows
    BadValues,  // a known layout whose values are out of range
};

// One decoded block: the fix (NotValid while the receiver searched) and, when the layout
// carries one, the G-sensor reading of the same second, in g.
struct NovatekGpsBlock {
    NovatekBlockProblem problem = NovatekBlockProblem::None;
    std::optional<NovatekBlockLayout> layout;
    GpsFix fix;
    std::optional<AccelerationSample> acceleration;

    bool ok() const { return problem == NovatekBlockProblem::None; }

    // The block as read from the file (its first bytes are enough: kBytesNeeded); the
    // fix's time_ms is left to the caller, which knows the block's place in the index.
    static NovatekGpsBlock decode(QByteArrayView block);

    // Every layout's fields lie within this many bytes of the block's start.
    static constexpr qsizetype kBytesNeeded = 0x200;
};

} // namespace trevano
