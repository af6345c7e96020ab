#include "core/telemetry/readers/ProtobufFieldReader.h"

#include <bit>

namespace trevano {

float ProtobufField::asFloat() const {
    return std::bit_cast<float>(static_cast<std::uint32_t>(value));
}

double ProtobufField::asDouble() const {
    return std::bit_cast<double>(value);
}

QString ProtobufFieldReader::wireTypeName(ProtobufWireType type) {
    switch (type) {
    case ProtobufWireType::Varint:
        return QStringLiteral("varint");
    case ProtobufWireType::Fixed64:
        return QStringLiteral("64-bit");
    case ProtobufWireType::LengthDelimited:
        return QStringLiteral("length-delimited");
    case ProtobufWireType::StartGroup:
    case ProtobufWireType::EndGroup:
        return QStringLiteral("group");
    case ProtobufWireType::Fixed32:
        return QStringLiteral("32-bit");
    }
    return QStringLiteral("unknown");
}

bool ProtobufFieldReader::fail(const QString& why) {
    m_error = QStringLiteral("%1 at byte %2").arg(why).arg(m_at);
    return false;
}

bool ProtobufFieldReader::readVarint(std::uint64_t& value) {
    value = 0;
    for (int i = 0; i < kMaxVarintBytes; ++i) {
        if (m_at >= m_message.size())
            return fail(QStringLiteral("the message ends inside a number"));
        const auto byte = static_cast<std::uint8_t>(m_message[m_at++]);
        // The tenth byte holds the 64th bit only.
        if (i == kMaxVarintBytes - 1 && byte > 1)
            return fail(QStringLiteral("a number is longer than 64 bits"));
        value |= std::uint64_t(byte & 0x7F) << (7 * i);
        if ((byte & 0x80) == 0)
            return true;
    }
    return fail(QStringLiteral("a number is longer than 64 bits"));
}

bool ProtobufFieldReader::next(ProtobufField& field) {
    if (failed() || m_at >= m_message.size())
        return false;
    const qsizetype field_start = m_at;
    std::uint64_t key = 0;
    if (!readVarint(key))
        return false;
    const std::uint64_t number = key >> 3;
    const auto wire_type = static_cast<std::uint8_t>(key & 7);
    if (number == 0 || number > kMaxFieldNumber) {
        m_at = field_start;
        return fail(QStringLiteral("a field has number %1").arg(number));
    }
    field = ProtobufField{};
    field.number = static_cast<std::uint32_t>(number);
    field.wire_type = static_cast<ProtobufWireType>(wire_type);
    switch (field.wire_type) {
    case ProtobufWireType::Varint:
        return readVarint(field.value);
    case ProtobufWireType::Fixed64:
    case ProtobufWireType::Fixed32: {
        const qsizetype width = field.wire_type == ProtobufWireType::Fixed64 ? 8 : 4;
        if (m_message.size() - m_at < width)
            return fail(QStringLiteral("the message ends inside field %1").arg(number));
        for (qsizetype i = 0; i < width; ++i)
            field.value |= std::uint64_t(static_cast<std::uint8_t>(m_message[m_at + i])) << (8 * i);
        m_at += width;
        return true;
    }
    case ProtobufWireType::LengthDelimited: {
        std::uint64_t length = 0;
        if (!readVarint(length))
            return false;
        if (length > std::uint64_t(m_message.size() - m_at))
            return fail(QStringLiteral("field %1 claims %2 bytes, more than the message holds")
                            .arg(number)
                            .arg(length));
        field.bytes = m_message.sliced(m_at, qsizetype(length));
        m_at += qsizetype(length);
        return true;
    }
    case ProtobufWireType::StartGroup:
    case ProtobufWireType::EndGroup:
        m_at = field_start;
        return fail(QStringLiteral("field %1 is a group, which no message of ours holds").arg(number));
    }
    m_at = field_start;
    return fail(
        QStringLiteral("field %1 has wire type %2, which does not exist").arg(number).arg(int(wire_type)));
}

} // namespace trevano
