/*
 * Fixes the record's size, its expected magic and the byte offset of every SetupInfo field. The
 * codec uses these to write and read fields one by one, and the description compares a loaded
 * magic against kMagic.
 */
#pragma once

#include "core/settings/SetupInfo.h"

#include <QByteArray>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace trevano {

// Byte layout of SetupInfo, written and read field by field so that the file format
// never depends on the compiler's struct layout or the machine's byte order.
class SetupInfoCodec {
public:
    static constexpr std::size_t kRecordSize_bytes = 56;
    // The four characters a loaded record's magic is compared with; encode does not write them on
    // its own.
    static constexpr std::array<std::uint8_t, 4> kMagic{'Q', 'O', 'R', 'A'};

    // Fields follow SetupInfo's declaration order. Each 16-bit field sits two bytes after the
    // previous one, and magic and reserved_c are four bytes wide, so brightness at 54 ends exactly
    // at kRecordSize_bytes.
    struct Offsets {
        static constexpr std::size_t magic = 0;
        static constexpr std::size_t video_width = 4;
        static constexpr std::size_t video_height = 6;
        static constexpr std::size_t gsensor_x = 8;
        static constexpr std::size_t gsensor_y = 10;
        static constexpr std::size_t gsensor_z = 12;
        static constexpr std::size_t record_time = 14;
        static constexpr std::size_t reserved_a = 16;
        static constexpr std::size_t video_quality = 18;
        static constexpr std::size_t event_before = 20;
        static constexpr std::size_t event_after = 22;
        static constexpr std::size_t fixed_value = 24;
        static constexpr std::size_t reserved_b = 26;
        static constexpr std::size_t mic_on = 28;
        static constexpr std::size_t buzzer_on = 30;
        static constexpr std::size_t reserved_c = 32;
        static constexpr std::size_t time_zone = 36;
        static constexpr std::size_t user_time_active = 38;
        static constexpr std::size_t user_year = 40;
        static constexpr std::size_t user_month = 42;
        static constexpr std::size_t user_day = 44;
        static constexpr std::size_t user_hour = 46;
        static constexpr std::size_t user_minute = 48;
        static constexpr std::size_t user_second = 50;
        static constexpr std::size_t frame_rate = 52;
        static constexpr std::size_t brightness = 54;
    };

    using Bytes = std::array<std::uint8_t, kRecordSize_bytes>;

    // Both conversions are field by field; decode accepts any bytes and checks neither the magic
    // nor any range.
    static Bytes encode(const SetupInfo& info);
    static SetupInfo decode(const Bytes& bytes);

    static QByteArray encodeToByteArray(const SetupInfo& info);
    // The record from the first 56 bytes; nothing when fewer are given.
    static std::optional<SetupInfo> decodePrefix(const QByteArray& data);
};

} // namespace trevano
