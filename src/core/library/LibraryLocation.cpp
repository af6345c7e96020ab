#include "core/library/LibraryLocation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace trevano {

QString LibraryLocation::userDataFolder() {
    // AppDataLocation is the generic data folder followed by the organisation and
    // application names; the command line has a name of its own, so the viewer's is
    // put in here rather than taken from the running program.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString organisation = QCoreApplication::organizationName();
    if (!organisation.isEmpty())
        folder += QLatin1Char('/') + organisation;
    return folder + QLatin1Char('/') + QLatin1String(kApplicationName);
}

QString LibraryLocation::dataFolder() {
    return dataFolder(userDataFolder());
}

QString LibraryLocation::dataFolder(const QString& folder) {
    // A folder that cannot be made shows later, when the library is written, with its reason.
    QDir().mkpath(folder);
    return folder;
}

QString LibraryLocation::databasePath() {
    return databasePath(userDataFolder());
}

QString LibraryLocation::databasePath(const QString& folder) {
    return QDir(folder).filePath(QLatin1String(kDatabaseFileName));
}

QString LibraryLocation::tracePath() {
    return QDir(userDataFolder()).filePath(QLatin1String(kTraceFileName));
}

QList<LibraryLocation::Move> LibraryLocation::moveFromProgramFolder(const QString& program_folder,
                                                                    const QString& data_folder) {
    QList<Move> moves;
    if (program_folder.isEmpty() ||
        QFileInfo(program_folder).canonicalFilePath() == QFileInfo(data_folder).canonicalFilePath())
        return moves;
    // The library's rollback journal (left by a build that was cut off) goes with it, so
    // SQLite can still undo that build; without its library it is left alone.
    const QString journal = QLatin1String(kDatabaseFileName) + QStringLiteral("-journal");
    for (const QString& name :
         QStringList{QLatin1String(kDatabaseFileName), journal, QLatin1String(kTraceFileName)}) {
        Move move;
        move.from = QDir(program_folder).filePath(name);
        move.to = QDir(data_folder).filePath(name);
        const QFileInfo from(move.from);
        if (!from.exists() && !from.isSymLink())
            continue;
        if (name == journal && (moves.isEmpty() || moves.first().outcome != Move::Outcome::Moved))
            continue;
        if (!from.isFile()) {
            move.outcome = Move::Outcome::NotMoved;
            move.reason = QStringLiteral("it is not a regular file");
        } else if (QFileInfo::exists(move.to)) {
            move.outcome = Move::Outcome::KeptBoth;
        } else if (!QDir().mkpath(data_folder)) {
            move.outcome = Move::Outcome::NotMoved;
            move.reason =
                QStringLiteral("the folder %1 could not be made").arg(QDir::toNativeSeparators(data_folder));
        } else {
            // QFile::rename copies across file systems and, when the copy fails, removes
            // the partial copy and leaves the original as it was.
            QFile file(move.from);
            if (!file.rename(move.to)) {
                move.outcome = Move::Outcome::NotMoved;
                move.reason = file.errorString();
                if (name == journal) {
                    // A library without its journal could not undo the cut-off build:
                    // both stay together beside the program.
                    Move& library = moves.first();
                    if (QFile::rename(library.to, library.from)) {
                        library.outcome = Move::Outcome::NotMoved;
                        library.reason =
                            QStringLiteral("its journal could not be moved: %1").arg(move.reason);
                    }
                }
            }
        }
        moves << move;
    }
    return moves;
}

} // namespace trevano
