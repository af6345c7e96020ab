#pragma once

// Records and file helpers shared by the tests of the configuration record and of the
// Settings window (header-only, Qt Core only).

#include "core/settings/SetupInfo.h"
#include "core/settings/SetupInfoCodec.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <array>
#include <cstdint>
#include <utility>

namespace trevano::testing {

// A plausible recorder file: High quality at 1280 x 720, Normal sensitivity, 1 minute
// records, microphone and buzzer on, Tokyo, device clock 2024-05-06 07:08:09 in force,
// and recognisable values in the fields the program does not interpret.
inline SetupInfo sampleSetupRecord() {
    SetupInfo info;
    info.magic = SetupInfoCodec::kMagic;
    info.video_width = 1280;
    info.video_height = 720;
    info.gsensor_x = info.gsensor_y = info.gsensor_z = 31;
    info.record_time = 60;
    info.reserved_a = 0xA1A2;
    info.video_quality = 25;
    info.event_before = 10;
    info.event_after = 12;
    info.fixed_value = 77;
    info.reserved_b = 0xB1B2;
    info.mic_on = 1;
    info.buzzer_on = 1;
    info.reserved_c = {0xC1, 0xC2, 0xC3, 0xC4};
    info.time_zone = 21;
    info.user_time_active = 1;
    info.user_year = 24;
    info.user_month = 5;
    info.user_day = 6;
    info.user_hour = 7;
    info.user_minute = 8;
    info.user_second = 9;
    info.frame_rate = 10;
    info.brightness = 4;
    return info;
}

// The 16-bit fields by their names in the file.
inline std::uint16_t SetupInfo::*setupField(const QString& name) {
    static const std::array<std::pair<const char*, std::uint16_t SetupInfo::*>, 24> kFields{{
        {"video_width", &SetupInfo::video_width},
        {"video_height", &SetupInfo::video_height},
        {"gsensor_x", &SetupInfo::gsensor_x},
        {"gsensor_y", &SetupInfo::gsensor_y},
        {"gsensor_z", &SetupInfo::gsensor_z},
        {"record_time", &SetupInfo::record_time},
        {"reserved_a", &SetupInfo::reserved_a},
        {"video_quality", &SetupInfo::video_quality},
        {"event_before", &SetupInfo::event_before},
        {"event_after", &SetupInfo::event_after},
        {"fixed_value", &SetupInfo::fixed_value},
        {"reserved_b", &SetupInfo::reserved_b},
        {"mic_on", &SetupInfo::mic_on},
        {"buzzer_on", &SetupInfo::buzzer_on},
        {"time_zone", &SetupInfo::time_zone},
        {"user_time_active", &SetupInfo::user_time_active},
        {"user_year", &SetupInfo::user_year},
        {"user_month", &SetupInfo::user_month},
        {"user_day", &SetupInfo::user_day},
        {"user_hour", &SetupInfo::user_hour},
        {"user_minute", &SetupInfo::user_minute},
        {"user_second", &SetupInfo::user_second},
        {"frame_rate", &SetupInfo::frame_rate},
        {"brightness", &SetupInfo::brightness},
    }};
    for (const auto& [field_name, field] : kFields)
        if (name == QLatin1String(field_name))
            return field;
    qFatal("no field %s", qPrintable(name));
    return nullptr;
}

inline bool writeWholeFile(const QString& path, const QByteArray& data) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

inline QByteArray readWholeFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace trevano::testing
