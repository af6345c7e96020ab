/*
 * Converts SetupInfo to and from its fixed 56-byte record. encode writes each field at its Offsets
 * position and decode reads each one back: 16-bit fields low byte first, the two 4-byte fields as
 * raw bytes. The QByteArray helpers wrap the two for file I/O, and decodePrefix refuses data
 * shorter than one record.
 */
#include "core/settings/SetupInfoCodec.h"

#include <algorithm>

namespace trevano {

namespace {

// Low byte first: 0x1234 is written as bytes 34 12.
void putU16(SetupInfoCodec::Bytes& bytes, std::size_t offset, std::uint16_t value) {
    bytes[offset] = static_cast<std::uint8_t>(value & 0xFFu);
    bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

std::uint16_t getU16(const SetupInfoCodec::Bytes& bytes, std::size_t offset) {
    // Both bytes are promoted to int before the shift, so bytes 34 12 read back as 0x1234.
    return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

void putBytes4(SetupInfoCodec::Bytes& bytes, std::size_t offset, const std::array<std::uint8_t, 4>& value) {
    // The four bytes are copied as they are; no byte order applies.
    std::copy(value.begin(), value.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
}

std::array<std::uint8_t, 4> getBytes4(const SetupInfoCodec::Bytes& bytes, std::size_t offset) {
    std::array<std::uint8_t, 4> value{};
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), value.size(), value.begin());
    return value;
}

} // namespace

SetupInfoCodec::Bytes SetupInfoCodec::encode(const SetupInfo& info) {
    using O = Offsets;
    // Every byte from 0 to 55 is written by one of the fields below, so the zeroed start leaves no
    // byte unset.
    Bytes bytes{};
    // The magic is written as the record holds it; encode neither checks it nor replaces it with
    // kMagic.
    putBytes4(bytes, O::magic, info.magic);
    putU16(bytes, O::video_width, info.video_width);
    putU16(bytes, O::video_height, info.video_height);
    putU16(bytes, O::gsensor_x, info.gsensor_x);
    putU16(bytes, O::gsensor_y, info.gsensor_y);
    putU16(bytes, O::gsensor_z, info.gsensor_z);
    putU16(bytes, O::record_time, info.record_time);
    putU16(bytes, O::reserved_a, info.reserved_a);
    putU16(bytes, O::video_quality, info.video_quality);
    putU16(bytes, O::event_before, info.event_before);
    putU16(bytes, O::event_after, info.event_after);
    putU16(bytes, O::fixed_value, info.fixed_value);
    putU16(bytes, O::reserved_b, info.reserved_b);
    putU16(bytes, O::mic_on, info.mic_on);
    putU16(bytes, O::buzzer_on, info.buzzer_on);
    putBytes4(bytes, O::reserved_c, info.reserved_c);
    putU16(bytes, O::time_zone, info.time_zone);
    putU16(bytes, O::user_time_active, info.user_time_active);
    putU16(bytes, O::user_year, info.user_year);
    putU16(bytes, O::user_month, info.user_month);
    putU16(bytes, O::user_day, info.user_day);
    putU16(bytes, O::user_hour, info.user_hour);
    putU16(bytes, O::user_minute, info.user_minute);
    putU16(bytes, O::user_second, info.user_second);
    putU16(bytes, O::frame_rate, info.frame_rate);
    putU16(bytes, O::brightness, info.brightness);
    return bytes;
}

SetupInfo SetupInfoCodec::decode(const Bytes& bytes) {
    using O = Offsets;
    // Every field is overwritten below, so no default value survives into the result.
    SetupInfo info;
    info.magic = getBytes4(bytes, O::magic);
    info.video_width = getU16(bytes, O::video_width);
    info.video_height = getU16(bytes, O::video_height);
    info.gsensor_x = getU16(bytes, O::gsensor_x);
    info.gsensor_y = getU16(bytes, O::gsensor_y);
    info.gsensor_z = getU16(bytes, O::gsensor_z);
    info.record_time = getU16(bytes, O::record_time);
    info.reserved_a = getU16(bytes, O::reserved_a);
    info.video_quality = getU16(bytes, O::video_quality);
    info.event_before = getU16(bytes, O::event_before);
    info.event_after = getU16(bytes, O::event_after);
    info.fixed_value = getU16(bytes, O::fixed_value);
    info.reserved_b = getU16(bytes, O::reserved_b);
    info.mic_on = getU16(bytes, O::mic_on);
    info.buzzer_on = getU16(bytes, O::buzzer_on);
    info.reserved_c = getBytes4(bytes, O::reserved_c);
    info.time_zone = getU16(bytes, O::time_zone);
    info.user_time_active = getU16(bytes, O::user_time_active);
    info.user_year = getU16(bytes, O::user_year);
    info.user_month = getU16(bytes, O::user_month);
    info.user_day = getU16(bytes, O::user_day);
    info.user_hour = getU16(bytes, O::user_hour);
    info.user_minute = getU16(bytes, O::user_minute);
    info.user_second = getU16(bytes, O::user_second);
    info.frame_rate = getU16(bytes, O::frame_rate);
    info.brightness = getU16(bytes, O::brightness);
    return info;
}

QByteArray SetupInfoCodec::encodeToByteArray(const SetupInfo& info) {
    const Bytes bytes = encode(info);
    // The result is always kRecordSize_bytes long, the size of Bytes.
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

std::optional<SetupInfo> SetupInfoCodec::decodePrefix(const QByteArray& data) {
    // Longer data is accepted and only its first 56 bytes are read. The size check keeps copy_n
    // within the data.
    if (data.size() < static_cast<qsizetype>(kRecordSize_bytes))
        return std::nullopt;
    Bytes bytes{};
    std::copy_n(reinterpret_cast<const std::uint8_t*>(data.constData()), bytes.size(), bytes.begin());
    return decode(bytes);
}

} // namespace trevano
