#include "core/library/LibraryLocation.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace trevano {

namespace {

bool canWriteIn(const QString& folder) {
    // QFileInfo::isWritable does not see read-only mounts or ACLs: try it for real.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".trevano-write-probe-XXXXXX")));
    return probe.open();
}

} // namespace

QString LibraryLocation::dataFolder(const QString& program_folder) {
    if (!program_folder.isEmpty() && canWriteIn(program_folder))
        return program_folder;
    const QString user_folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(user_folder);
    return user_folder;
}

QString LibraryLocation::databasePath(const QString& program_folder) {
    return QDir(dataFolder(program_folder)).filePath(QLatin1String(kDatabaseFileName));
}

} // namespace trevano
