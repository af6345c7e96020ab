#include "core/settings/SetupRules.h"

#include "core/settings/SetupInfoCodec.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace trevano::setup {

namespace {

struct QualityRow {
    VideoQuality quality;
    std::uint16_t code;
    std::uint16_t preset_frame_rate;
    const char* name;
};

constexpr std::array<QualityRow, kQualityCount> kQualities{{
    {VideoQuality::Best, 30, 10, "Best"},
    {VideoQuality::High, 25, 10, "High"},
    {VideoQuality::Normal, 20, 15, "Normal"},
    {VideoQuality::Compact, 10, 10, "Compact"},
}};

const QualityRow& rowOf(VideoQuality quality) {
    return kQualities[static_cast<std::size_t>(quality)];
}

struct SensitivityRow {
    SensitivityPreset preset;
    std::uint16_t code;
    const char* point_text; // how the preset's value is written
    const char* comma_text;
};

constexpr std::array<SensitivityRow, 3> kSensitivityPresets{{
    {SensitivityPreset::Low, 44, "0.7", "0,7"},
    {SensitivityPreset::Normal, 31, "0.5", "0,5"},
    {SensitivityPreset::High, 19, "0.3", "0,3"},
}};

} // namespace

std::uint16_t qualityCode(VideoQuality quality) {
    return rowOf(quality).code;
}

std::optional<VideoQuality> qualityFromCode(std::uint16_t code) {
    for (const auto& row : kQualities)
        if (row.code == code)
            return row.quality;
    return std::nullopt;
}

QString qualityName(VideoQuality quality) {
    return QString::fromLatin1(rowOf(quality).name);
}

std::optional<VideoQuality> qualityFromName(const QString& name) {
    for (const auto& row : kQualities)
        if (name.compare(QLatin1String(row.name), Qt::CaseInsensitive) == 0)
            return row.quality;
    return std::nullopt;
}

std::uint16_t presetFrameRate(VideoQuality quality) {
    return rowOf(quality).preset_frame_rate;
}

void storeQualityPreset(SetupInfo& info, VideoQuality quality) {
    info.video_width = kSavedWidth;
    info.video_height = kSavedHeight;
    info.video_quality = qualityCode(quality);
    info.frame_rate = presetFrameRate(quality);
}

std::optional<ResolutionEntry> resolutionEntryFor(std::uint16_t width, std::uint16_t height) {
    if ((width == 1280 && height == 720) || (width == 640 && height == 480))
        return ResolutionEntry::Vga;
    if (width == 320 && height == 240)
        return ResolutionEntry::Qvga;
    return std::nullopt;
}

QString resolutionEntryName(ResolutionEntry entry) {
    return entry == ResolutionEntry::Vga ? QStringLiteral("VGA(640*480)") : QStringLiteral("QVGA(320*240)");
}

std::uint16_t presetSensitivityCode(SensitivityPreset preset) {
    for (const auto& row : kSensitivityPresets)
        if (row.preset == preset)
            return row.code;
    return 0;
}

QString sensitivityPresetName(SensitivityPreset preset) {
    switch (preset) {
    case SensitivityPreset::Low:
        return QStringLiteral("Low");
    case SensitivityPreset::Normal:
        return QStringLiteral("Normal");
    case SensitivityPreset::High:
        return QStringLiteral("High");
    case SensitivityPreset::UserSet:
        break;
    }
    return QStringLiteral("User Set");
}

std::uint16_t sensitivityValueToCode(double value_g, DecimalCommaMode mode) {
    // The shortest decimal form, as the user sees the value, decides whether it is a preset.
    QString text = QString::number(value_g, 'g', 15);
    if (mode == DecimalCommaMode::Comma)
        text.replace(QLatin1Char('.'), QLatin1Char(','));
    for (const auto& row : kSensitivityPresets) {
        const char* preset_text = mode == DecimalCommaMode::Comma ? row.comma_text : row.point_text;
        if (text == QLatin1String(preset_text))
            return row.code;
    }
    const double counts = std::trunc(value_g * kCountsPerG);
    if (!(counts > 0.0)) // also NaN
        return 0;
    return static_cast<std::uint16_t>(std::min(counts, 65535.0));
}

double sensitivityCodeToValue(std::uint16_t code) {
    // rint rounds halves to even in the default rounding mode.
    return std::rint(code * 10.0 / kCountsPerG) / 10.0;
}

SensitivityPreset detectSensitivityPreset(std::uint16_t x, std::uint16_t y, std::uint16_t z) {
    for (const auto& row : kSensitivityPresets)
        if (x == row.code && y == row.code && z == row.code)
            return row.preset;
    return SensitivityPreset::UserSet;
}

SensitivityPreset presetFromValues(double x_g, double y_g, double z_g, DecimalCommaMode mode) {
    if (mode == DecimalCommaMode::Comma) {
        const auto text = [](double value) {
            return QString::number(value, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(','));
        };
        for (const auto& row : kSensitivityPresets) {
            const QLatin1String preset_text(row.comma_text);
            if (text(x_g) == preset_text && text(y_g) == preset_text && text(z_g) == preset_text)
                return row.preset;
        }
        return SensitivityPreset::UserSet;
    }
    const auto tenths = [](double value) { return std::lround(value * 10.0); };
    for (const auto& row : kSensitivityPresets) {
        const long preset_tenths = std::lround(sensitivityCodeToValue(row.code) * 10.0);
        if (tenths(x_g) == preset_tenths && tenths(y_g) == preset_tenths && tenths(z_g) == preset_tenths)
            return row.preset;
    }
    return SensitivityPreset::UserSet;
}

std::optional<SecondsRange> secondsRangeFor(int minutes) {
    switch (minutes) {
    case 0:
        return SecondsRange{30, 50, true};
    case 1:
        return SecondsRange{0, 50, true};
    case 2:
        return SecondsRange{0, 0, false};
    default:
        return std::nullopt;
    }
}

RecordTime splitRecordTime(std::uint16_t record_time_s) {
    return {record_time_s / 60, record_time_s % 60};
}

std::uint16_t joinRecordTime(RecordTime time) {
    const int total_s = time.minutes <= 0 ? time.seconds : time.minutes * 60 + time.seconds;
    return static_cast<std::uint16_t>(std::clamp(total_s, 0, 65535));
}

bool isStorableRecordTime(RecordTime time) {
    const auto range = secondsRangeFor(time.minutes);
    return range && time.seconds >= range->minimum && time.seconds <= range->maximum;
}

int brightnessLevel(std::uint16_t code) {
    return int(code) - kBrightnessOffset;
}

std::uint16_t brightnessCode(int level) {
    return static_cast<std::uint16_t>(level + kBrightnessOffset);
}

std::optional<QDate> storedUserDate(const SetupInfo& info) {
    const int year = (info.user_year + kYearBase) % 65536;
    if (year < 1 || year > 9999)
        return std::nullopt;
    const QDate date(year, info.user_month, info.user_day);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

std::optional<QTime> storedUserTime(const SetupInfo& info) {
    if (info.user_hour == 24 && info.user_minute == 0 && info.user_second == 0)
        return QTime(0, 0, 0);
    if (info.user_hour > 23 || info.user_minute > 59 || info.user_second > 59)
        return std::nullopt;
    return QTime(info.user_hour, info.user_minute, info.user_second);
}

void storeUserDateTime(SetupInfo& info, const QDate& date, const QTime& time) {
    info.user_year = static_cast<std::uint16_t>((date.year() - kYearBase) & 0xFFFF);
    info.user_month = static_cast<std::uint16_t>(date.month());
    info.user_day = static_cast<std::uint16_t>(date.day());
    info.user_hour = static_cast<std::uint16_t>(time.hour());
    info.user_minute = static_cast<std::uint16_t>(time.minute());
    info.user_second = static_cast<std::uint16_t>(time.second());
}

bool isStorableUserDate(const QDate& date) {
    return date.isValid() && date.year() >= kFirstUserYear && date.year() <= kLastUserYear;
}

void storeSaveMarkers(SetupInfo& info) {
    info.magic = SetupInfoCodec::kMagic;
    info.fixed_value = kFixedValue;
}

} // namespace trevano::setup
