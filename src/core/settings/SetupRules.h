#pragma once

#include "core/common/DecimalCommaMode.h"
#include "core/settings/SetupInfo.h"

#include <QDate>
#include <QString>
#include <QTime>

#include <cstdint>
#include <optional>

// How the recorder's stored codes map to what the user sees and chooses: qualities,
// resolutions, sensitivities, record time, brightness, flags and the device clock.
namespace trevano::setup {

// Saving knows one frame size, whatever the resolution entry.
inline constexpr std::uint16_t kSavedWidth = 1280;
inline constexpr std::uint16_t kSavedHeight = 720;
inline constexpr std::uint16_t kExpertFrameRate = 30;
inline constexpr std::uint16_t kFixedValue = 50;
inline constexpr std::uint16_t kNoTimeZone = 65535;
inline constexpr int kYearBase = 2000;

// In the order of the selectors (radio group and drop-down list).
enum class VideoQuality { Best = 0, High = 1, Normal = 2, Compact = 3 };
inline constexpr int kQualityCount = 4;

// The two entries of the resolution selector.
enum class ResolutionEntry { Vga = 0, Qvga = 1 };

// In the order of the sensitivity radio group. "Low" sensitivity is the highest threshold.
enum class SensitivityPreset { Low = 0, Normal = 1, High = 2, UserSet = 3 };

std::uint16_t qualityCode(VideoQuality quality);
std::optional<VideoQuality> qualityFromCode(std::uint16_t code);
QString qualityName(VideoQuality quality);
std::optional<VideoQuality> qualityFromName(const QString& name); // case-insensitive
// Frame rate stored with each quick preset (Best, High, Normal, Compact).
std::uint16_t presetFrameRate(VideoQuality quality);
// The quick preset: frame size, quality and its frame rate together.
void storeQualityPreset(SetupInfo& info, VideoQuality quality);

// (1280, 720) and (640, 480) are the first entry, (320, 240) the second.
std::optional<ResolutionEntry> resolutionEntryFor(std::uint16_t width, std::uint16_t height);
QString resolutionEntryName(ResolutionEntry entry);

inline constexpr double kMinSensitivity_g = 0.1;
inline constexpr double kMaxSensitivity_g = 2.0;
inline constexpr double kCountsPerG = 63.0;

std::uint16_t presetSensitivityCode(SensitivityPreset preset); // Low, Normal or High
QString sensitivityPresetName(SensitivityPreset preset);
// The code of one axis value in g. The recorder's own presets 0.7, 0.5 and 0.3 map to
// their fixed codes (0.3 × 63 would truncate to 18, not the preset's 19); any other
// value is truncated: 0.4 gives 25, 2.0 gives 126.
std::uint16_t sensitivityValueToCode(double value_g, DecimalCommaMode mode);
// code ÷ 63 rounded to one decimal, halves to even.
double sensitivityCodeToValue(std::uint16_t code);
// Low, Normal or High when all three codes are that preset's, else UserSet.
SensitivityPreset detectSensitivityPreset(std::uint16_t x, std::uint16_t y, std::uint16_t z);
// The same from three shown values of one decimal (page switch back to the quick page).
SensitivityPreset presetFromValues(double x_g, double y_g, double z_g, DecimalCommaMode mode);

// Constant recording time: minutes 0 to 2 and seconds; 0 minutes allows 30–50 s,
// 1 minute 0–50 s, 2 minutes only 0 s.
inline constexpr int kMaxRecordMinutes = 2;
struct SecondsRange {
    int minimum = 0;
    int maximum = 0;
    bool enabled = true;
};
struct RecordTime {
    int minutes = 0;
    int seconds = 0;
};
std::optional<SecondsRange> secondsRangeFor(int minutes); // nothing outside 0–2
RecordTime splitRecordTime(std::uint16_t record_time_s);
std::uint16_t joinRecordTime(RecordTime time);
bool isStorableRecordTime(RecordTime time);

inline constexpr int kMinEventSeconds = 5;
inline constexpr int kMaxEventSeconds = 15;

inline constexpr int kBrightnessOffset = 4;
inline constexpr int kMinBrightness = -4;
inline constexpr int kMaxBrightness = 4;
int brightnessLevel(std::uint16_t code);
std::uint16_t brightnessCode(int level);

// The device clock as stored; nothing when the stored values are no calendar date or
// clock time (the caller then shows the current local date or time). A stored time of
// exactly 24:00:00 is midnight.
std::optional<QDate> storedUserDate(const SetupInfo& info);
std::optional<QTime> storedUserTime(const SetupInfo& info);
// Stores the date as it is; a caller taking a date from the user checks it first.
void storeUserDateTime(SetupInfo& info, const QDate& date, const QTime& time);

// The dates a save may store: the record keeps the year less 2000 in an unsigned 16-bit
// field, so an earlier year would wrap (1999 would be stored as 65535), and a date is
// read back only up to the year 9999 (four digits, the window's date field too).
inline constexpr int kFirstUserYear = kYearBase;
inline constexpr int kLastUserYear = 9999;
bool isStorableUserDate(const QDate& date);

// Fields every save sets: the magic and the fixed value.
void storeSaveMarkers(SetupInfo& info);

} // namespace trevano::setup
