#include "core/telemetry/readers/TeslaSeiMessage.h"

#include "core/telemetry/readers/ProtobufFieldReader.h"

namespace trevano {

namespace {

using Wire = ProtobufWireType;

// The wire type each known field is written with.
std::optional<Wire> wireTypeOf(std::uint32_t number) {
    if (number >= 1 && number <= 3)
        return Wire::Varint;
    if (number >= 4 && number <= 6)
        return Wire::Fixed32;
    if (number >= 7 && number <= 10)
        return Wire::Varint;
    if (number >= 11 && number <= 16)
        return Wire::Fixed64;
    return std::nullopt;
}

void store(TeslaSeiMessage& m, const ProtobufField& f) {
    switch (f.number) {
    case 1:
        m.version = f.value;
        break;
    case 2:
        m.gear = f.value;
        break;
    case 3:
        m.picture_sequence_number = f.value;
        break;
    case 4:
        m.speed_mps = f.asFloat();
        break;
    case 5:
        m.accelerator_pedal = f.asFloat();
        break;
    case 6:
        m.steering_wheel_deg = f.asFloat();
        break;
    case 7:
        m.blinker_left = f.asBool();
        break;
    case 8:
        m.blinker_right = f.asBool();
        break;
    case 9:
        m.brake_applied = f.asBool();
        break;
    case 10:
        m.autopilot = f.value;
        break;
    case 11:
        m.latitude_deg = f.asDouble();
        break;
    case 12:
        m.longitude_deg = f.asDouble();
        break;
    case 13:
        m.heading_deg = f.asDouble();
        break;
    case 14:
        m.acceleration_x_mps2 = f.asDouble();
        break;
    case 15:
        m.acceleration_y_mps2 = f.asDouble();
        break;
    case 16:
        m.acceleration_z_mps2 = f.asDouble();
        break;
    default:
        break;
    }
}

// An SEI message's payload type or size: bytes of 255 adding up, then the last byte.
std::optional<std::uint32_t> seiNumber(const QByteArray& rbsp, qsizetype& at) {
    std::uint32_t value = 0;
    while (at < rbsp.size()) {
        const auto byte = static_cast<std::uint8_t>(rbsp[at++]);
        value += byte;
        if (byte != 0xFF)
            return value;
        if (value > 0xFFFFFF)
            return std::nullopt; // no SEI payload is that large
    }
    return std::nullopt;
}

TeslaSeiUnit damaged(QString problem) {
    return {TeslaSeiUnitKind::Damaged, {}, std::move(problem)};
}

} // namespace

std::optional<TeslaSeiMessage> TeslaSeiMessage::decode(QByteArrayView protobuf, QString* error) {
    TeslaSeiMessage message;
    ProtobufFieldReader fields(protobuf);
    ProtobufField field;
    while (fields.next(field)) {
        const std::optional<Wire> expected = wireTypeOf(field.number);
        if (!expected)
            continue; // a field of later firmware
        if (field.wire_type != *expected) {
            *error = QStringLiteral("field %1 is %2, not %3")
                         .arg(field.number)
                         .arg(ProtobufFieldReader::wireTypeName(field.wire_type),
                              ProtobufFieldReader::wireTypeName(*expected));
            return std::nullopt;
        }
        store(message, field);
    }
    if (fields.failed()) {
        *error = fields.error();
        return std::nullopt;
    }
    return message;
}

QByteArray TeslaSeiMessage::withoutEmulationPrevention(QByteArrayView bytes) {
    QByteArray out;
    out.reserve(bytes.size());
    int zeros = 0;
    for (const char c : bytes) {
        if (zeros >= 2 && c == 0x03) {
            zeros = 0;
            continue;
        }
        zeros = c == 0 ? zeros + 1 : 0;
        out.append(c);
    }
    return out;
}

TeslaSeiUnit TeslaSeiMessage::fromNalUnit(QByteArrayView nal_unit) {
    if (nal_unit.size() < 2 || (static_cast<std::uint8_t>(nal_unit[0]) & 0x1F) != kSeiNalUnitType)
        return {};
    // The SEI's first message: its payload type and size, then the payload. Only that
    // first message is looked at: the car writes its own first.
    const QByteArray rbsp = withoutEmulationPrevention(nal_unit.sliced(1));
    qsizetype at = 0;
    const std::optional<std::uint32_t> payload_type = seiNumber(rbsp, at);
    if (!payload_type || *payload_type != kUserDataUnregistered || !seiNumber(rbsp, at))
        return {};
    // A run of padding bytes, then the mark: another program's user data (x264 writes
    // its settings there, after a UUID) starts otherwise.
    const qsizetype run_start = at;
    while (at < rbsp.size() && rbsp[at] == kPaddingByte)
        ++at;
    if (at == run_start || at >= rbsp.size() || rbsp[at] != kMessageMark)
        return {};
    ++at;
    // The message runs to the unit's last byte, which is the stop bit and not the message's.
    if (rbsp.back() != char(0x80))
        return damaged(QStringLiteral("the telemetry message's unit does not end where it says"));
    if (at > rbsp.size() - 1)
        return damaged(QStringLiteral("the telemetry message is cut short"));
    QString error;
    const std::optional<TeslaSeiMessage> message =
        decode(QByteArrayView(rbsp).sliced(at, rbsp.size() - 1 - at), &error);
    if (!message)
        return damaged(QStringLiteral("the telemetry message does not read: %1").arg(error));
    return {TeslaSeiUnitKind::Message, *message, {}};
}

} // namespace trevano
