#include "core/library/LibraryConnectionTest.h"

#include "core/library/Library.h"
#include "core/library/LibraryAddress.h"
#include "core/library/server/PgConnection.h"
#include "core/library/server/ServerIngest.h"
#include "core/library/server/ServerSchema.h"

#include <QDir>
#include <QFileInfo>

namespace trevano {

namespace {

LibraryConnectionReport failed(const DatabaseError& error) {
    return LibraryConnectionReport{false, error.problem(), error.message(), false};
}

LibraryConnectionReport testFile(const LibraryAddress& address) {
    const QString shown = address.displayText();
    if (!QFileInfo::exists(address.text())) {
        const bool folder = QFileInfo(QFileInfo(address.text()).absolutePath()).isDir();
        return {folder, DatabaseProblem::Other,
                folder
                    ? QStringLiteral("There is no library at %1 yet: MakeDB (or trevano-cli index) makes it.")
                          .arg(shown)
                    : QStringLiteral("The folder of %1 does not exist.").arg(shown),
                folder};
    }
    try {
        Library library = Library::open(address.text());
        if (!library.requireLibraryTables())
            return {
                true, DatabaseProblem::Other,
                QStringLiteral("%1 is an empty library: MakeDB (or trevano-cli index) fills it.").arg(shown),
                true};
        return {true, DatabaseProblem::Other,
                QStringLiteral("%1 is a library of %2 recordings.").arg(shown).arg(library.recordingCount()),
                QFileInfo(address.text()).isWritable()};
    } catch (const DatabaseError& error) {
        return failed(error);
    }
}

} // namespace

LibraryConnectionReport LibraryConnectionTest::run(const QString& library_address) {
    const LibraryAddress address = LibraryAddress::parse(library_address);
    if (!address.problem().isEmpty())
        return {false, DatabaseProblem::BadAddress, address.problem(), false};
    if (address.isFile())
        return testFile(address);
    try {
        PgConnection connection(address);
        const QString server = connection.serverText();
        if (!ServerSchema::hasPostgis(connection))
            return {false, DatabaseProblem::NoPostgis,
                    QStringLiteral("The library %1 cannot be used: its database %2 has no PostGIS. An "
                                   "administrator can add it with CREATE EXTENSION postgis; (Debian package "
                                   "postgresql-15-postgis-3).")
                        .arg(server, connection.database()),
                    false};
        const int version = ServerSchema::version(connection);
        ServerSchema::refuseNewer(connection, version);
        bool may_add = true;
        QString why_not;
        try {
            ServerIngest::requireWritable(connection);
            if (version > 0)
                ServerIngest::requireRightToAdd(connection);
        } catch (const DatabaseError& error) {
            may_add = false;
            why_not = error.message();
        }
        if (version == 0)
            return {true, DatabaseProblem::Other,
                    QStringLiteral("Connected to %1 as role %2: the database holds no library yet. The first "
                                   "trevano-cli index by its owner sets it up.")
                        .arg(server, connection.user()),
                    may_add};
        const PgResult counts = connection.execute(QStringLiteral(
            "select (select count(*) from trevano.recordings), (select count(*) from trevano.vehicles)"));
        QString sentence =
            QStringLiteral("Connected to %1 as role %2: a library of %3 recordings of %4 vehicles, "
                           "which this connection %5.")
                .arg(server, connection.user())
                .arg(counts.integer(0, 0))
                .arg(counts.integer(0, 1))
                .arg(may_add ? QStringLiteral("may search and add to") : QStringLiteral("may only search"));
        if (!may_add)
            sentence += QLatin1Char(' ') + why_not.section(QStringLiteral(" Nothing was changed."), 0, 0);
        return {true, DatabaseProblem::Other, sentence, may_add};
    } catch (const DatabaseError& error) {
        return failed(error);
    }
}

} // namespace trevano
