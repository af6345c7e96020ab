#pragma once

#include <array>
#include <cstdint>

namespace trevano {

// The recorder's configuration record ("user_setup.cfg"): 56 bytes, little-endian,
// every field after the magic an unsigned 16-bit value on an even offset. Fields the
// program never interprets are kept as loaded so that saving carries them over.
struct SetupInfo {
    std::array<std::uint8_t, 4> magic{};
    std::uint16_t video_width = 0;
    std::uint16_t video_height = 0;
    std::uint16_t gsensor_x = 0; // sensitivity code, 63 counts = 1.0 g
    std::uint16_t gsensor_y = 0;
    std::uint16_t gsensor_z = 0;
    std::uint16_t record_time = 0; // seconds of one constant recording
    std::uint16_t reserved_a = 0;
    std::uint16_t video_quality = 0;
    std::uint16_t event_before = 0; // seconds kept before an event
    std::uint16_t event_after = 0;  // seconds kept after an event
    std::uint16_t fixed_value = 0;
    std::uint16_t reserved_b = 0;
    std::uint16_t mic_on = 0;
    std::uint16_t buzzer_on = 0;
    std::array<std::uint8_t, 4> reserved_c{};
    std::uint16_t time_zone = 0; // index into the time-zone list, 65535 = none
    std::uint16_t user_time_active = 0;
    std::uint16_t user_year = 0; // calendar year minus 2000, modulo 65536
    std::uint16_t user_month = 0;
    std::uint16_t user_day = 0;
    std::uint16_t user_hour = 0;
    std::uint16_t user_minute = 0;
    std::uint16_t user_second = 0;
    std::uint16_t frame_rate = 0;
    std::uint16_t brightness = 0; // level + 4

    bool operator==(const SetupInfo&) const = default;
};

} // namespace trevano
