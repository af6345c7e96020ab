#include "gui/sensor/SpeedUnitSetting.h"

#include <QSettings>

namespace trevano {

SpeedUnit SpeedUnitSetting::load() {
    const QString stored = QSettings().value(QLatin1String(kKey)).toString();
    return stored == SensorUnits::speedUnitText(SpeedUnit::KilometresPerHour) ? SpeedUnit::KilometresPerHour
                                                                              : SpeedUnit::MilesPerHour;
}

QString SpeedUnitSetting::labelText(SpeedUnit unit) {
    return unit == SpeedUnit::KilometresPerHour ? SensorUnits::speedUnitText(unit) : QStringLiteral("Mile");
}

void SpeedUnitSetting::save(SpeedUnit unit) {
    QSettings settings;
    settings.setValue(QLatin1String(kKey), SensorUnits::speedUnitText(unit));
}

} // namespace trevano
