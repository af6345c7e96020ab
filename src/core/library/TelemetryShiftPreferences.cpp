#include "core/library/TelemetryShiftPreferences.h"

#include "core/common/ViewerPreferencesFile.h"

#include "core/library/LibraryLocation.h"
#include "core/telemetry/TelemetryShift.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QUrl>

namespace trevano {

namespace {

constexpr const char* kGroup = "telemetry_shift/";

// One flat key per path: a path's own separators must not become the settings' groups.
QString settingsKey(const QString& recording_path) {
    return QLatin1String(kGroup) +
           QString::fromLatin1(QUrl::toPercentEncoding(TelemetryShiftPreferences::keyOf(recording_path)));
}

} // namespace

TelemetryShiftPreferences::TelemetryShiftPreferences(QString settings_path)
    : settings_path_(std::move(settings_path)) {}

QString TelemetryShiftPreferences::defaultPath() {
    return ViewerPreferencesFile::path();
}

QString TelemetryShiftPreferences::keyOf(const QString& recording_path) {
    const QFileInfo file(recording_path);
    const QString canonical = file.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(file.absoluteFilePath()) : canonical;
}

std::int32_t TelemetryShiftPreferences::shift(const QString& recording_path) const {
    const QSettings settings(settings_path_, QSettings::IniFormat);
    bool ok = false;
    const qint64 value = settings.value(settingsKey(recording_path)).toLongLong(&ok);
    return ok ? TelemetryShift::clamped(value) : 0;
}

QString TelemetryShiftPreferences::setShift(const QString& recording_path, std::int32_t shift_ms) const {
    QSettings settings(settings_path_, QSettings::IniFormat);
    const QString key = settingsKey(recording_path);
    shift_ms = TelemetryShift::clamped(shift_ms);
    if (shift_ms == 0)
        settings.remove(key);
    else
        settings.setValue(key, shift_ms);
    settings.sync();
    if (settings.status() != QSettings::NoError)
        return QStringLiteral("cannot save %1: %2")
            .arg(QDir::toNativeSeparators(settings_path_), settings.status() == QSettings::AccessError
                                                               ? QStringLiteral("it cannot be written")
                                                               : QStringLiteral("it is not a settings file"));
    return {};
}

} // namespace trevano
