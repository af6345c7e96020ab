#include "gui/common/UserPreferences.h"

#include "core/library/LibraryAddress.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace trevano {

namespace {

constexpr const char* kRecordingFolder = "folders/recordings";
constexpr const char* kConfigurationFolder = "folders/configuration";
constexpr const char* kWindowPosition = "window/position";
constexpr const char* kMapMbTilesFile = "map/mbtiles_file";
constexpr const char* kMapTileUrlTemplate = "map/tile_url_template";
constexpr const char* kLibraryStore = "library/store";
constexpr const char* kLibraryServerUrl = "library/server_url";
constexpr const char* kLibraryPathMap = "library/path_map";
constexpr const char* kCardVehicles = "library/card_vehicles";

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

LibraryStoreChoice UserPreferences::libraryStore() {
    return settings().value(QLatin1String(kLibraryStore)).toString() == QLatin1String("server")
               ? LibraryStoreChoice::Server
               : LibraryStoreChoice::ThisComputer;
}

void UserPreferences::setLibraryStore(LibraryStoreChoice store) {
    settings().setValue(QLatin1String(kLibraryStore), store == LibraryStoreChoice::Server
                                                          ? QStringLiteral("server")
                                                          : QStringLiteral("file"));
}

QString UserPreferences::libraryServerUrl() {
    const QString url = settings().value(QLatin1String(kLibraryServerUrl)).toString();
    // A value put there by hand that holds a password is not used (nor shown).
    return url.isEmpty() || LibraryAddress::parse(url).problem().isEmpty() ? url : QString();
}

bool UserPreferences::setLibraryServerUrl(const QString& url) {
    const QString trimmed = url.trimmed();
    if (!trimmed.isEmpty()) {
        const LibraryAddress address = LibraryAddress::parse(trimmed);
        if (!address.isServer() || !address.problem().isEmpty())
            return false;
    }
    settings().setValue(QLatin1String(kLibraryServerUrl), trimmed);
    return true;
}

QStringList UserPreferences::libraryPathMap() {
    return settings().value(QLatin1String(kLibraryPathMap)).toStringList();
}

void UserPreferences::setLibraryPathMap(const QStringList& rules) {
    settings().setValue(QLatin1String(kLibraryPathMap), rules);
}

namespace {

QString cardKey(const QString& card_folder) {
    return QDir::cleanPath(QFileInfo(card_folder).absoluteFilePath());
}

} // namespace

QString UserPreferences::cardVehicle(const QString& card_folder) {
    return settings().value(QLatin1String(kCardVehicles)).toMap().value(cardKey(card_folder)).toString();
}

void UserPreferences::setCardVehicle(const QString& card_folder, const QString& vehicle) {
    QSettings stored = settings();
    QVariantMap vehicles = stored.value(QLatin1String(kCardVehicles)).toMap();
    vehicles.insert(cardKey(card_folder), vehicle);
    stored.setValue(QLatin1String(kCardVehicles), vehicles);
}

} // namespace trevano
