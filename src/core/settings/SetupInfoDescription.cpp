/*
 * Turns a SetupInfo into one text line per field, in record order, each of the form "name=raw
 * (meaning)". Small helpers derive each meaning from the SetupRules and TimeZoneList lookups.
 * Values outside the Settings window's ranges are noted in the meaning rather than refused, so any
 * decoded record can be shown in full.
 */
#include "core/settings/SetupInfoDescription.h"

#include "core/settings/SetupInfoCodec.h"
#include "core/settings/SetupRules.h"
#include "core/settings/TimeZoneList.h"

#include <QLocale>

namespace trevano {

namespace {

// For example, name "mic_on", raw "1" and meaning "on" give "mic_on=1 (on)".
QString line(const char* name, const QString& raw, const QString& meaning) {
    return QStringLiteral("%1=%2 (%3)").arg(QLatin1String(name), raw, meaning);
}

QString line(const char* name, std::uint16_t raw, const QString& meaning) {
    return line(name, QString::number(raw), meaning);
}

// Two uppercase hex digits per byte, separated by spaces: bytes 10 and 255 give "0A FF".
QString hexBytes(const std::array<std::uint8_t, 4>& bytes) {
    QStringList parts;
    for (const auto byte : bytes)
        parts << QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
    return parts.join(QLatin1Char(' '));
}

QString onOff(bool on) {
    return on ? QStringLiteral("on") : QStringLiteral("off");
}

// The code is converted to g and shown with one decimal.
QString sensitivity(std::uint16_t code) {
    return QStringLiteral("%1 g").arg(QString::number(setup::sensitivityCodeToValue(code), 'f', 1));
}

QString magicMeaning(const SetupInfo& info) {
    if (info.magic == SetupInfoCodec::kMagic)
        return QStringLiteral("\"QORA\", recorder configuration");
    return QStringLiteral("not \"QORA\"; loaded anyway, replaced on save");
}

// The size is shown in every case; it is called unknown when resolutionEntryFor finds no entry for
// the width-height pair.
QString resolutionMeaning(const SetupInfo& info) {
    const auto entry = setup::resolutionEntryFor(info.video_width, info.video_height);
    const QString size = QStringLiteral("%1 x %2").arg(info.video_width).arg(info.video_height);
    if (!entry)
        return QStringLiteral("%1, unknown resolution").arg(size);
    return QStringLiteral("%1, resolution entry \"%2\"").arg(size, setup::resolutionEntryName(*entry));
}

QString recordTimeMeaning(std::uint16_t record_time_s) {
    const auto time = setup::splitRecordTime(record_time_s);
    QString meaning = QStringLiteral("%1 min %2 s").arg(time.minutes).arg(time.seconds);
    // The split time is still shown; the range note is only appended.
    if (!setup::isStorableRecordTime(time))
        meaning += QStringLiteral(", outside 30-50, 60-110 or 120 s");
    return meaning;
}

QString eventMeaning(std::uint16_t seconds, const char* when) {
    QString meaning = QStringLiteral("%1 s %2 an event").arg(seconds).arg(QLatin1String(when));
    if (seconds < setup::kMinEventSeconds || seconds > setup::kMaxEventSeconds)
        meaning += QStringLiteral(", outside 5-15 s");
    return meaning;
}

// An empty name from nameAt is read as an index past the end of the list.
QString timeZoneMeaning(std::uint16_t index) {
    if (index == setup::kNoTimeZone)
        return QStringLiteral("no zone selected");
    const QString name = TimeZoneList::nameAt(index);
    return name.isEmpty() ? QStringLiteral("outside the zone list, none selected") : name;
}

// Only 0 and 1 have a meaning; any other value is reported as invalid rather than mapped.
QString userTimeActiveMeaning(std::uint16_t value) {
    switch (value) {
    case 0:
        return QStringLiteral("no, the device keeps its own clock");
    case 1:
        return QStringLiteral("yes, the device clock is set to the date and time below");
    default:
        return QStringLiteral("invalid, neither yes (1) nor no (0)");
    }
}

// When storedUserDate rejects the fields, the raw parts are shown instead. The year is rebuilt
// from kYearBase and wraps past 65535 just as the stored field does.
QString dateMeaning(const SetupInfo& info) {
    const auto date = setup::storedUserDate(info);
    if (date)
        return date->toString(Qt::ISODate);
    return QStringLiteral("%1-%2-%3 is no calendar date; the window shows today's date")
        .arg((info.user_year + setup::kYearBase) % 65536)
        .arg(info.user_month)
        .arg(info.user_day);
}

QString timeMeaning(const SetupInfo& info) {
    const auto time = setup::storedUserTime(info);
    if (time)
        return time->toString(QStringLiteral("HH:mm:ss"));
    return QStringLiteral("%1:%2:%3 is no clock time; the window shows the current time")
        .arg(info.user_hour)
        .arg(info.user_minute)
        .arg(info.user_second);
}

// Positive levels get a "+", so "+2" and "-2" differ at a glance. The range is checked on the
// decoded level, not the stored code.
QString brightnessMeaning(std::uint16_t code) {
    const int level = setup::brightnessLevel(code);
    const QString text = level > 0 ? QStringLiteral("+%1").arg(level) : QString::number(level);
    if (level < setup::kMinBrightness || level > setup::kMaxBrightness)
        return QStringLiteral("level %1, outside -4 to +4").arg(text);
    return QStringLiteral("level %1").arg(text);
}

} // namespace

QStringList SetupInfoDescription::lines(const SetupInfo& info) {
    const auto quality = setup::qualityFromCode(info.video_quality);
    // Shared by reserved_a, reserved_b and reserved_c, whose values are only shown.
    const QString not_interpreted = QStringLiteral("not interpreted, kept on save");
    // The date and time meanings are built once and repeated on each of their three field lines.
    const QString date = dateMeaning(info);
    const QString time = timeMeaning(info);
    // mic_on reads as on only when it is 1, while buzzer_on reads as on for any nonzero value.
    return {
        line("magic", hexBytes(info.magic), magicMeaning(info)),
        line("video_width", info.video_width, resolutionMeaning(info)),
        line("video_height", info.video_height, resolutionMeaning(info)),
        line("gsensor_x", info.gsensor_x, sensitivity(info.gsensor_x)),
        line("gsensor_y", info.gsensor_y, sensitivity(info.gsensor_y)),
        line("gsensor_z", info.gsensor_z, sensitivity(info.gsensor_z)),
        line("record_time", info.record_time, recordTimeMeaning(info.record_time)),
        line("reserved_a", info.reserved_a, not_interpreted),
        line("video_quality", info.video_quality,
             quality ? setup::qualityName(*quality) : QStringLiteral("unknown quality")),
        line("event_before", info.event_before, eventMeaning(info.event_before, "before")),
        line("event_after", info.event_after, eventMeaning(info.event_after, "after")),
        line("fixed_value", info.fixed_value, QStringLiteral("not interpreted, 50 on save")),
        line("reserved_b", info.reserved_b, not_interpreted),
        line("mic_on", info.mic_on, onOff(info.mic_on == 1)),
        line("buzzer_on", info.buzzer_on, onOff(info.buzzer_on != 0)),
        line("reserved_c", hexBytes(info.reserved_c), not_interpreted),
        line("time_zone", info.time_zone, timeZoneMeaning(info.time_zone)),
        line("user_time_active", info.user_time_active, userTimeActiveMeaning(info.user_time_active)),
        line("user_year", info.user_year, date),
        line("user_month", info.user_month, date),
        line("user_day", info.user_day, date),
        line("user_hour", info.user_hour, time),
        line("user_minute", info.user_minute, time),
        line("user_second", info.user_second, time),
        line("frame_rate", info.frame_rate, QStringLiteral("%1 frames per second").arg(info.frame_rate)),
        line("brightness", info.brightness, brightnessMeaning(info.brightness)),
    };
}

} // namespace trevano
