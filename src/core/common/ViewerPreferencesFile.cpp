#include "core/common/ViewerPreferencesFile.h"

#include "core/library/LibraryLocation.h"

#include <QCoreApplication>
#include <QSettings>

namespace trevano {

QString ViewerPreferencesFile::path() {
    // The viewer runs as the application "Trevano" without an organisation, which QSettings
    // files under the application's name.
    const QString organisation = QCoreApplication::organizationName();
    const QString application = QLatin1String(LibraryLocation::kApplicationName);
    return QSettings(QSettings::UserScope, organisation.isEmpty() ? application : organisation, application)
        .fileName();
}

} // namespace trevano
