/*
 * Loads and saves the chosen speed unit as text in QSettings, and gives the word shown beside a
 * typed speed.
 */
#include "gui/sensor/SpeedUnitSetting.h"

#include "core/sensor/ReadoutText.h"

#include <QSettings>

namespace trevano {

SpeedUnit SpeedUnitSetting::load() {
    const QString stored = QSettings().value(QLatin1String(kKey)).toString();
    // Only the exact kilometres-per-hour text selects km/h; any other stored value falls back to
    // miles per hour.
    return stored == SensorUnits::speedUnitText(SpeedUnit::KilometresPerHour) ? SpeedUnit::KilometresPerHour
                                                                              : SpeedUnit::MilesPerHour;
}

QString SpeedUnitSetting::labelText(SpeedUnit unit) {
    return ReadoutText::unitName(unit);
}

void SpeedUnitSetting::save(SpeedUnit unit) {
    QSettings settings;
    settings.setValue(QLatin1String(kKey), SensorUnits::speedUnitText(unit));
}

} // namespace trevano
