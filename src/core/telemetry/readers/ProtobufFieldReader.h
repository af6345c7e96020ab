#pragma once

#include <QByteArrayView>
#include <QString>

#include <cstdint>

namespace trevano {

// The wire format of a protocol buffer message, read field by field: each field's number,
// wire type and value, in the order the message holds them. Enough for the one message a
// reader decodes (no schema, no nested messages, no groups): the reader knows its fields'
// numbers and wire types and skips the others.
//
//     ProtobufFieldReader fields(bytes);
//     ProtobufField field;
//     while (fields.next(field))
//         if (field.number == 4 && field.wire_type == ProtobufWireType::Fixed32) speed = field.asFloat();
//     if (fields.failed()) refuse(fields.error());
//
// Every length and count is checked against the bytes given: a varint of more than ten
// bytes, a length past the end, a field number 0 or a group is an error, and reading stops
// there.
enum class ProtobufWireType : std::uint8_t {
    Varint = 0,
    Fixed64 = 1,
    LengthDelimited = 2,
    StartGroup = 3,
    EndGroup = 4,
    Fixed32 = 5,
};

struct ProtobufField {
    std::uint32_t number = 0;
    ProtobufWireType wire_type = ProtobufWireType::Varint;
    std::uint64_t value = 0; // a varint's value, or a fixed field's bits (little-endian)
    QByteArrayView bytes;    // a length-delimited field's bytes

    bool asBool() const { return value != 0; }
    float asFloat() const;
    double asDouble() const;
};

class ProtobufFieldReader {
public:
    explicit ProtobufFieldReader(QByteArrayView message)
        : m_message(message) {}

    // The next field; false at the end of the message or at a field that does not read
    // (then failed() says so).
    bool next(ProtobufField& field);

    bool failed() const { return !m_error.isEmpty(); }
    // Why reading stopped early, naming the byte it stopped at.
    const QString& error() const { return m_error; }

    // A protobuf message's wire type, as its decoder names it in an error.
    static QString wireTypeName(ProtobufWireType type);

    static constexpr int kMaxVarintBytes = 10;
    // Field numbers are 29 bits.
    static constexpr std::uint64_t kMaxFieldNumber = (1u << 29) - 1;

private:
    bool readVarint(std::uint64_t& value);
    bool fail(const QString& why);

    QByteArrayView m_message;
    qsizetype m_at = 0;
    QString m_error;
};

} // namespace trevano
