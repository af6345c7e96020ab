#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>

namespace trevano {

struct TeslaSeiUnit;

// One picture's telemetry as Tesla cars write it (firmware 2025.44.25 and later): a
// protocol buffer message, SeiMetadata, carried in an SEI unit in front of the picture.
// Proto3 leaves out a field at its default, so a field the message does not hold is 0.
//
//     #  wire     field                       #  wire     field
//     1  varint   version                     9  varint   brake applied
//     2  varint   gear (0 P, 1 D, 2 R, 3 N)  10  varint   Autopilot (0 none, 1 self-
//     3  varint   picture sequence number                  driving, 2 autosteer, 3 TACC)
//     4  32-bit   speed, m/s                 11  64-bit   latitude, degrees
//     5  32-bit   accelerator pedal (0..1,   12  64-bit   longitude, degrees
//                 some cars 0..100)          13  64-bit   heading, degrees
//     6  32-bit   steering wheel angle, °    14  64-bit   acceleration x, m/s²
//     7  varint   left blinker on            15  64-bit   acceleration y, m/s²
//     8  varint   right blinker on           16  64-bit   acceleration z, m/s²
//
// Numbers of later firmware's fields are skipped by their wire type; a known field of
// another wire type is a damaged message.
struct TeslaSeiMessage {
    std::uint64_t version = 0;
    std::uint64_t gear = 0;
    std::uint64_t picture_sequence_number = 0;
    float speed_mps = 0;
    float accelerator_pedal = 0;
    float steering_wheel_deg = 0;
    bool blinker_left = false;
    bool blinker_right = false;
    bool brake_applied = false;
    std::uint64_t autopilot = 0;
    double latitude_deg = 0;
    double longitude_deg = 0;
    double heading_deg = 0;
    double acceleration_x_mps2 = 0;
    double acceleration_y_mps2 = 0;
    double acceleration_z_mps2 = 0;

    // The message's fields from its bytes (the protocol buffer, without the SEI's framing);
    // nothing, with the reason in *error, when a field does not read.
    static std::optional<TeslaSeiMessage> decode(QByteArrayView protobuf, QString* error);

    // What one H.264 NAL unit (its header byte first, as the sample stores it, emulation
    // prevention bytes in place) holds: another unit, the car's message, or a damaged one.
    static TeslaSeiUnit fromNalUnit(QByteArrayView nal_unit);

    // The unit's bytes with the emulation prevention bytes dropped (each 0x03 after two
    // zero bytes).
    static QByteArray withoutEmulationPrevention(QByteArrayView bytes);

    static constexpr int kSeiNalUnitType = 6;
    static constexpr int kUserDataUnregistered = 5;
    static constexpr char kPaddingByte = 0x42; // the run the payload starts with
    static constexpr char kMessageMark = 0x69; // after the run, before the message
};

// What fromNalUnit found.
enum class TeslaSeiUnitKind { Other, Message, Damaged };

struct TeslaSeiUnit {
    TeslaSeiUnitKind kind = TeslaSeiUnitKind::Other;
    TeslaSeiMessage message; // for Message
    QString problem;         // for Damaged: why the message does not read
};

} // namespace trevano
