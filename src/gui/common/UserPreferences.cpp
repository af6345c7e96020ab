#include "gui/common/UserPreferences.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>

namespace trevano {

namespace {

constexpr const char* kRecordingFolder = "folders/recordings";
constexpr const char* kConfigurationFolder = "folders/configuration";
constexpr const char* kWindowPosition = "window/position";
constexpr const char* kMapMbTilesFile = "map/mbtiles_file";
constexpr const char* kMapTileUrlTemplate = "map/tile_url_template";

QSettings settings() {
    const QString application = QCoreApplication::applicationName();
    const QString organisation = QCoreApplication::organizationName();
    return QSettings(QSettings::UserScope, organisation.isEmpty() ? application : organisation, application);
}

QString existingFolder(const char* key) {
    const QString folder = settings().value(QLatin1String(key)).toString();
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString();
}

} // namespace

QString UserPreferences::recordingFolder() {
    return existingFolder(kRecordingFolder);
}

void UserPreferences::setRecordingFolder(const QString& folder) {
    settings().setValue(QLatin1String(kRecordingFolder), QFileInfo(folder).absoluteFilePath());
}

QString UserPreferences::configurationFolder() {
    return existingFolder(kConfigurationFolder);
}

void UserPreferences::setConfigurationFolder(const QString& folder) {
    settings().setValue(QLatin1String(kConfigurationFolder), QFileInfo(folder).absoluteFilePath());
}

std::optional<QPoint> UserPreferences::windowPosition() {
    const QVariant value = settings().value(QLatin1String(kWindowPosition));
    if (!value.isValid() || !value.canConvert<QPoint>())
        return std::nullopt;
    return value.toPoint();
}

void UserPreferences::setWindowPosition(QPoint position) {
    settings().setValue(QLatin1String(kWindowPosition), position);
}

QString UserPreferences::mapMbTilesFile() {
    return settings().value(QLatin1String(kMapMbTilesFile)).toString();
}

void UserPreferences::setMapMbTilesFile(const QString& path) {
    settings().setValue(QLatin1String(kMapMbTilesFile),
                        path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath());
}

QString UserPreferences::mapTileUrlTemplate() {
    return settings().value(QLatin1String(kMapTileUrlTemplate)).toString();
}

void UserPreferences::setMapTileUrlTemplate(const QString& url_template) {
    settings().setValue(QLatin1String(kMapTileUrlTemplate), url_template.trimmed());
}

} // namespace trevano
