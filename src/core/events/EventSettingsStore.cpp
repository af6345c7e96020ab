#include "core/events/EventSettingsStore.h"

#include "core/common/ViewerPreferencesFile.h"
#include "core/sensor/SensorUnits.h"

#include <QDir>
#include <QSettings>

#include <cmath>
#include <functional>

namespace trevano {

namespace {

const QString kHarshBraking = QStringLiteral("harsh_braking_g");
const QString kHarshAcceleration = QStringLiteral("harsh_acceleration_g");
const QString kSharpTurn = QStringLiteral("sharp_turn_g");
const QString kJolt = QStringLiteral("jolt_g");
const QString kSpeedLimit = QStringLiteral("speed_limit");
const QString kSpeedLimitUnit = QStringLiteral("speed_limit_unit");
const QString kStopMin = QStringLiteral("stop_min_s");
const QString kGpsLostMin = QStringLiteral("gps_lost_min_s");
const QString kOff = QStringLiteral("off");

const QStringList& keys() {
    static const QStringList all{kHarshBraking, kHarshAcceleration, kSharpTurn, kJolt,
                                 kSpeedLimit,   kSpeedLimitUnit,    kStopMin,   kGpsLostMin};
    return all;
}

std::optional<double> numberAt(const QSettings& settings, const QString& key) {
    bool ok = false;
    const double value = settings.value(key).toString().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<SpeedUnit> unitAt(const QSettings& settings) {
    const QString text = settings.value(kSpeedLimitUnit).toString().trimmed();
    for (SpeedUnit unit : {SpeedUnit::KilometresPerHour, SpeedUnit::MilesPerHour})
        if (text == SensorUnits::speedUnitText(unit))
            return unit;
    return std::nullopt;
}

// Seconds as kept, in whole milliseconds; nothing beyond what the settings can hold.
std::optional<std::uint32_t> durationMsAt(const QSettings& settings, const QString& key) {
    const std::optional<double> seconds = numberAt(settings, key);
    if (!seconds || *seconds < 0 || *seconds * 1000 > EventDetectionSettings::kLongestDurationMs)
        return std::nullopt;
    return std::uint32_t(std::llround(*seconds * 1000));
}

// Written as text, so a person reading the file sees 0.35 and a hand edit reads back.
QString numberText(double value) {
    return QString::number(value, 'g', 10);
}

QString secondsText(std::uint32_t duration_ms) {
    return numberText(duration_ms / 1000.0);
}

} // namespace

EventDetectionSettings EventSettingsStore::load() {
    QSettings stored(ViewerPreferencesFile::path(), QSettings::IniFormat);
    stored.beginGroup(QLatin1String(kGroup));
    EventDetectionSettings settings;
    // Each value kept replaces its default only when the result still makes sense, so one
    // value edited wrongly by hand costs that value alone.
    const auto take = [&settings](const std::function<void(EventDetectionSettings&)>& change) {
        EventDetectionSettings changed = settings;
        change(changed);
        if (changed.problem().isEmpty())
            settings = changed;
    };
    for (const auto& [key, member] :
         {std::pair{kHarshBraking, &EventDetectionSettings::harsh_braking_g},
          std::pair{kHarshAcceleration, &EventDetectionSettings::harsh_acceleration_g},
          std::pair{kSharpTurn, &EventDetectionSettings::sharp_turn_g},
          std::pair{kJolt, &EventDetectionSettings::jolt_g}}) {
        if (const std::optional<double> g = numberAt(stored, key))
            // The member is copied into the lambda: clang 14 cannot capture a structured binding.
            take([g, field = member](EventDetectionSettings& s) { s.*field = *g; });
    }
    if (const std::optional<std::uint32_t> ms = durationMsAt(stored, kStopMin))
        take([ms](EventDetectionSettings& s) { s.stop_min_ms = *ms; });
    if (const std::optional<std::uint32_t> ms = durationMsAt(stored, kGpsLostMin))
        take([ms](EventDetectionSettings& s) { s.gps_lost_min_ms = *ms; });
    // A limit needs its unit: 100 means something else in mph than in km/h.
    const std::optional<double> limit = numberAt(stored, kSpeedLimit);
    const std::optional<SpeedUnit> unit = unitAt(stored);
    if (limit && unit)
        take([&](EventDetectionSettings& s) {
            s.speed_limit = *limit;
            s.speed_unit = *unit;
        });
    else if (unit)
        settings.speed_unit = *unit;
    return settings;
}

QString EventSettingsStore::save(const EventDetectionSettings& settings) {
    if (const QString problem = settings.problem(); !problem.isEmpty())
        return problem;
    const QString path = ViewerPreferencesFile::path();
    QSettings stored(path, QSettings::IniFormat);
    stored.beginGroup(QLatin1String(kGroup));
    // What the file holds now, put back when the new values cannot be written: the
    // program's other readers of the file (it is read through one shared cache) then see
    // what is on the disk, not what failed to get there.
    QVariantMap before;
    for (const QString& key : keys())
        if (stored.contains(key))
            before.insert(key, stored.value(key));

    stored.setValue(kHarshBraking, numberText(settings.harsh_braking_g));
    stored.setValue(kHarshAcceleration, numberText(settings.harsh_acceleration_g));
    stored.setValue(kSharpTurn, numberText(settings.sharp_turn_g));
    stored.setValue(kJolt, numberText(settings.jolt_g));
    stored.setValue(kSpeedLimit, settings.speed_limit ? numberText(*settings.speed_limit) : kOff);
    stored.setValue(kSpeedLimitUnit, SensorUnits::speedUnitText(settings.speed_unit));
    stored.setValue(kStopMin, secondsText(settings.stop_min_ms));
    stored.setValue(kGpsLostMin, secondsText(settings.gps_lost_min_ms));
    stored.sync();
    if (stored.status() == QSettings::NoError)
        return {};

    const QString reason = stored.status() == QSettings::AccessError
                               ? QStringLiteral("it cannot be written")
                               : QStringLiteral("it is not a settings file");
    for (const QString& key : keys()) {
        if (before.contains(key))
            stored.setValue(key, before.value(key));
        else
            stored.remove(key);
    }
    return QStringLiteral("cannot save %1: %2").arg(QDir::toNativeSeparators(path), reason);
}

} // namespace trevano
