/*
 * Turns KEY=VALUE texts into SetupInfo fields. A static table pairs each key name with a help line
 * and a setter. The setter validates the text, writes the encoded value, and returns an empty
 * string on success or a message naming the key, the value and what is allowed. apply looks the
 * key up without case and runs the setter on a copy, committing the copy only on success. applyAll
 * chains apply over one shared copy, so a list commits entirely or not at all.
 */
#include "core/settings/SetupFieldEditor.h"

#include "core/common/DecimalCommaMode.h"
#include "core/settings/SetupRules.h"
#include "core/settings/TimeZoneList.h"

#include <QDate>
#include <QLocale>
#include <QTime>

#include <cmath>
#include <functional>
#include <optional>
#include <vector>

namespace trevano {

namespace {

using Setter = std::function<QString(SetupInfo&, const QString&)>;

// One table row: the key as typed (matched without case), its help line or null to leave the row
// out of keyHelp, and the setter.
struct Key {
    const char* name;
    const char* help;
    Setter set;
};

// Parses a base-10 integer after trimming blanks. Any other text, an empty one included, gives
// nothing.
std::optional<int> parseInt(const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// Builds "key=value: allowed", for example "brightness=7: give a level of -4 to 4". The value is
// quoted as the caller passed it.
QString rangeError(const QString& key, const QString& value, const QString& allowed) {
    return QStringLiteral("%1=%2: %3").arg(key, value, allowed);
}

// Both words match without case, "1" and "0" are accepted as well, and anything else gives
// nothing.
std::optional<bool> parseOnOff(const QString& text, const char* on_word, const char* off_word) {
    const QString word = text.trimmed();
    if (word.compare(QLatin1String(on_word), Qt::CaseInsensitive) == 0 || word == QLatin1String("1"))
        return true;
    if (word.compare(QLatin1String(off_word), Qt::CaseInsensitive) == 0 || word == QLatin1String("0"))
        return false;
    return std::nullopt;
}

// One axis value in g as the window's box holds it: one decimal, 0.1 to 2.0.
std::optional<std::uint16_t> parseSensitivity(const QString& text) {
    bool ok = false;
    // The C locale makes "." the only decimal separator, whatever the user's locale.
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    // A value is taken only when it already has at most one decimal. "0.4" gives exactly 4 tenths,
    // while "0.45" gives 4.5, which rounds to 5, differs by 0.5 and is refused rather than
    // rounded.
    const double tenths = std::round(value * 10.0);
    if (std::abs(value * 10.0 - tenths) > 1e-9)
        return std::nullopt;
    const double rounded = tenths / 10.0;
    // The small tolerance keeps the two range ends themselves inside despite binary rounding.
    if (rounded < setup::kMinSensitivity_g - 1e-9 || rounded > setup::kMaxSensitivity_g + 1e-9)
        return std::nullopt;
    return setup::sensitivityValueToCode(rounded, DecimalCommaMode::Point);
}

QString setQuality(SetupInfo& info, const QString& value) {
    // The name is looked up by qualityFromName; an unknown name returns the message and leaves the
    // record untouched.
    const auto quality = setup::qualityFromName(value.trimmed());
    if (!quality)
        return rangeError(QStringLiteral("quality"), value,
                          QStringLiteral("choose Best, High, Normal or Compact"));
    setup::storeQualityPreset(info, *quality);
    return {};
}

// A preset name, matched without case, sets all three axes to that preset's single code. Otherwise
// the value must be exactly three comma-separated numbers, for example "0.4,0.5,0.5", and no axis
// is written until all three pass parseSensitivity.
QString setGSensor(SetupInfo& info, const QString& value) {
    for (const auto preset :
         {setup::SensitivityPreset::Low, setup::SensitivityPreset::Normal, setup::SensitivityPreset::High}) {
        if (value.trimmed().compare(setup::sensitivityPresetName(preset), Qt::CaseInsensitive) == 0) {
            const auto code = setup::presetSensitivityCode(preset);
            info.gsensor_x = info.gsensor_y = info.gsensor_z = code;
            return {};
        }
    }
    const QStringList parts = value.split(QLatin1Char(','));
    const QString error = QStringLiteral("give Low, Normal, High or three values X,Y,Z of 0.1 to 2.0 g "
                                         "with one decimal");
    if (parts.size() != 3)
        return rangeError(QStringLiteral("gsensor"), value, error);
    const auto x = parseSensitivity(parts[0]);
    const auto y = parseSensitivity(parts[1]);
    const auto z = parseSensitivity(parts[2]);
    if (!x || !y || !z)
        return rangeError(QStringLiteral("gsensor"), value, error);
    info.gsensor_x = *x;
    info.gsensor_y = *y;
    info.gsensor_z = *z;
    return {};
}

// Builds a setter for one axis through a member pointer. The lambda keeps the key pointer, so key
// must outlive it, as the table's literals do.
Setter axisSetter(const char* key, std::uint16_t SetupInfo::*field) {
    return [key, field](SetupInfo& info, const QString& value) -> QString {
        const auto code = parseSensitivity(value);
        if (!code)
            return rangeError(QLatin1String(key), value,
                              QStringLiteral("give 0.1 to 2.0 g with one decimal"));
        info.*field = *code;
        return {};
    };
}

// Accepts "M:SS" or a bare count of seconds; both become a RecordTime that isStorableRecordTime
// must accept before joinRecordTime writes the field. For example, "1:50" gives 1 min 50 s.
QString setRecordTime(SetupInfo& info, const QString& value) {
    const QString error = QStringLiteral("give M:SS with 0:30 to 0:50, 1:00 to 1:50 or 2:00 "
                                         "(or the seconds 30-50, 60-110 or 120)");
    setup::RecordTime time;
    const QStringList parts = value.trimmed().split(QLatin1Char(':'));
    if (parts.size() == 2) {
        const auto minutes = parseInt(parts[0]);
        const auto seconds = parseInt(parts[1]);
        if (!minutes || !seconds)
            return rangeError(QStringLiteral("record_time"), value, error);
        time = {*minutes, *seconds};
    } else {
        const auto total_s = parseInt(value);
        // The bound keeps the count within 16 bits before the cast, so 65536 is refused instead of
        // wrapping to 0.
        if (!total_s || *total_s < 0 || *total_s > 65535)
            return rangeError(QStringLiteral("record_time"), value, error);
        time = setup::splitRecordTime(static_cast<std::uint16_t>(*total_s));
    }
    if (!setup::isStorableRecordTime(time))
        return rangeError(QStringLiteral("record_time"), value, error);
    info.record_time = setup::joinRecordTime(time);
    return {};
}

// Takes whole seconds, checks them against kMinEventSeconds to kMaxEventSeconds, and stores the
// number itself.
Setter eventSetter(const char* key, std::uint16_t SetupInfo::*field) {
    return [key, field](SetupInfo& info, const QString& value) -> QString {
        const auto seconds = parseInt(value);
        if (!seconds || *seconds < setup::kMinEventSeconds || *seconds > setup::kMaxEventSeconds)
            return rangeError(QLatin1String(key), value, QStringLiteral("give 5 to 15 seconds"));
        info.*field = static_cast<std::uint16_t>(*seconds);
        return {};
    };
}

// The level is checked as typed, but the field receives brightnessCode of it, not the level.
QString setBrightness(SetupInfo& info, const QString& value) {
    const auto level = parseInt(value);
    if (!level || *level < setup::kMinBrightness || *level > setup::kMaxBrightness)
        return rangeError(QStringLiteral("brightness"), value, QStringLiteral("give a level of -4 to 4"));
    info.brightness = setup::brightnessCode(*level);
    return {};
}

// The lambda copies the key and both word pointers, which point at the table's literals. It stores
// 1 for the on word or "1", and 0 for the off word or "0".
Setter flagSetter(const char* key, std::uint16_t SetupInfo::*field, const char* on_word,
                  const char* off_word) {
    return [=](SetupInfo& info, const QString& value) -> QString {
        const auto on = parseOnOff(value, on_word, off_word);
        if (!on)
            return rangeError(
                QLatin1String(key), value,
                QStringLiteral("give %1 or %2").arg(QLatin1String(on_word), QLatin1String(off_word)));
        info.*field = *on ? 1 : 0;
        return {};
    };
}

QString setTimeZone(SetupInfo& info, const QString& value) {
    // "none" without case stores kNoTimeZone; any other value must be an index below
    // TimeZoneList::kCount.
    if (value.trimmed().compare(QLatin1String("none"), Qt::CaseInsensitive) == 0) {
        info.time_zone = setup::kNoTimeZone;
        return {};
    }
    const auto index = parseInt(value);
    if (!index || *index < 0 || *index >= TimeZoneList::kCount)
        return rangeError(QStringLiteral("time_zone"), value,
                          QStringLiteral("give a zone index of 0 to 24 (12 = GMT) or none"));
    info.time_zone = static_cast<std::uint16_t>(*index);
    return {};
}

QString setUserDate(SetupInfo& info, const QString& value) {
    // The date must parse as yyyy-MM-dd and also pass isStorableUserDate before anything is
    // stored.
    const QDate date = QDate::fromString(value.trimmed(), QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        return rangeError(QStringLiteral("user_date"), value,
                          QStringLiteral("give a calendar date as YYYY-MM-DD"));
    if (!setup::isStorableUserDate(date))
        return rangeError(QStringLiteral("user_date"), value,
                          QStringLiteral("give a date from %1-01-01 to %2-12-31 (the record keeps the year "
                                         "less 2000, so an earlier year cannot be stored)")
                              .arg(setup::kFirstUserYear)
                              .arg(setup::kLastUserYear));
    // The clock part stays as stored; an invalid stored time becomes midnight.
    const QTime time = setup::storedUserTime(info).value_or(QTime(0, 0));
    setup::storeUserDateTime(info, date, time);
    return {};
}

QString setUserTime(SetupInfo& info, const QString& value) {
    // HH:mm:ss is tried first, then HH:mm, so "07:30" stores 07:30:00. Only the three clock fields
    // change; the date fields are left as they were.
    QTime time = QTime::fromString(value.trimmed(), QStringLiteral("HH:mm:ss"));
    if (!time.isValid())
        time = QTime::fromString(value.trimmed(), QStringLiteral("HH:mm"));
    if (!time.isValid())
        return rangeError(QStringLiteral("user_time"), value,
                          QStringLiteral("give a clock time as HH:MM:SS"));
    info.user_hour = static_cast<std::uint16_t>(time.hour());
    info.user_minute = static_cast<std::uint16_t>(time.minute());
    info.user_second = static_cast<std::uint16_t>(time.second());
    return {};
}

// Built once on first use and kept for the program's life. The row order sets both the lookup
// order and keyHelp's line order. gsensor_y and gsensor_z have no help line, since the gsensor_x
// line names them.
const std::vector<Key>& keys() {
    static const std::vector<Key> kKeys{
        {"quality", "quality=Best|High|Normal|Compact  quick preset: 1280x720, quality and its frame rate",
         setQuality},
        {"gsensor", "gsensor=Low|Normal|High|X,Y,Z    sensitivity preset or three axis values in g (0.1-2.0)",
         setGSensor},
        {"gsensor_x", "gsensor_x=0.1..2.0                 one axis value in g (also gsensor_y, gsensor_z)",
         axisSetter("gsensor_x", &SetupInfo::gsensor_x)},
        {"gsensor_y", nullptr, axisSetter("gsensor_y", &SetupInfo::gsensor_y)},
        {"gsensor_z", nullptr, axisSetter("gsensor_z", &SetupInfo::gsensor_z)},
        {"record_time", "record_time=M:SS                   0:30-0:50, 1:00-1:50 or 2:00", setRecordTime},
        {"event_before", "event_before=5..15                 seconds kept before an event",
         eventSetter("event_before", &SetupInfo::event_before)},
        {"event_after", "event_after=5..15                  seconds kept after an event",
         eventSetter("event_after", &SetupInfo::event_after)},
        {"brightness", "brightness=-4..4", setBrightness},
        {"buzzer", "buzzer=on|off", flagSetter("buzzer", &SetupInfo::buzzer_on, "on", "off")},
        {"mic", "mic=on|off", flagSetter("mic", &SetupInfo::mic_on, "on", "off")},
        {"time_zone",
         "time_zone=0..24|none               index into the zone list (12 = GMT, 21 = GMT +9:00)",
         setTimeZone},
        {"user_time_active", "user_time_active=yes|no            set the device clock to user_date/user_time",
         flagSetter("user_time_active", &SetupInfo::user_time_active, "yes", "no")},
        {"user_date", "user_date=YYYY-MM-DD               2000-01-01 to 9999-12-31", setUserDate},
        {"user_time", "user_time=HH:MM:SS", setUserTime},
    };
    return kKeys;
}

} // namespace

QString SetupFieldEditor::apply(SetupInfo& info, const QString& assignment) {
    const qsizetype equals = assignment.indexOf(QLatin1Char('='));
    // indexOf gives -1 when there is no "=" and 0 when the key is empty; both are refused.
    if (equals <= 0)
        return QStringLiteral("\"%1\": expected KEY=VALUE").arg(assignment);
    const QString key = assignment.left(equals).trimmed();
    // The value is passed untrimmed; each setter trims what it parses, and errors quote the value
    // as typed.
    const QString value = assignment.mid(equals + 1);
    for (const auto& entry : keys()) {
        if (key.compare(QLatin1String(entry.name), Qt::CaseInsensitive) != 0)
            continue;
        // Running the setter on a copy leaves info as it was even if a setter fails after writing
        // some fields.
        SetupInfo changed = info;
        const QString error = entry.set(changed, value);
        if (error.isEmpty())
            info = changed;
        return error;
    }
    return QStringLiteral("unknown key \"%1\"").arg(key);
}

QString SetupFieldEditor::applyAll(SetupInfo& info, const QStringList& assignments) {
    // Each apply commits into this one copy, so later assignments see earlier ones and a repeated
    // key ends with its last value. info is assigned only after all assignments succeed.
    SetupInfo changed = info;
    for (const auto& assignment : assignments) {
        const QString error = apply(changed, assignment);
        if (!error.isEmpty())
            return error;
    }
    info = changed;
    return {};
}

QStringList SetupFieldEditor::keyHelp() {
    QStringList help;
    // Rows with a null help pointer are skipped.
    for (const auto& entry : keys())
        if (entry.help)
            help << QLatin1String(entry.help);
    return help;
}

} // namespace trevano
