#include "core/library/LibraryRoles.h"

#include "core/library/LibraryAddress.h"
#include "core/library/server/PgConnection.h"
#include "core/library/server/PgTransaction.h"
#include "core/library/server/ServerIngest.h"
#include "core/library/server/ServerSchema.h"

namespace trevano {

QStringList LibraryRoles::create(const QString& library_address, const QStringList& ingest_members,
                                 const QStringList& viewer_members) {
    const LibraryAddress address = LibraryAddress::parse(library_address);
    if (!address.problem().isEmpty())
        throw DatabaseError(address.problem(), DatabaseProblem::BadAddress);
    if (!address.isServer())
        throw DatabaseError(QStringLiteral("%1 is a file: roles belong to a library on a PostgreSQL server "
                                           "(postgresql://host/dbname).")
                                .arg(address.displayText()),
                            DatabaseProblem::BadAddress);
    PgConnection connection(address);
    ServerIngest::requireWritable(connection);
    ServerSchema::migrate(connection);
    QStringList done;
    PgTransaction transaction(connection);
    for (const char* role : {ServerSchema::kIngestRole, ServerSchema::kViewerRole}) {
        const bool exists =
            connection
                .execute(
                    QStringLiteral("select exists (select 1 from pg_catalog.pg_roles where rolname = $1)"),
                    {QLatin1String(role)})
                .boolean(0, 0);
        if (exists)
            continue;
        try {
            // The role's name is this program's constant.
            connection.execute(QStringLiteral("create role %1 nologin").arg(QLatin1String(role)));
        } catch (const DatabaseError& error) {
            if (error.problem() != DatabaseProblem::NoPermission)
                throw;
            throw DatabaseError(
                QStringLiteral("The library %1 has no role %2, and role %3 may not create roles: "
                               "run trevano-cli roles as the database's owner with the "
                               "CREATEROLE right (or as a superuser).")
                    .arg(connection.serverText(), QLatin1String(role), connection.user()),
                DatabaseProblem::NoPermission);
        }
        done << QStringLiteral("created role %1").arg(QLatin1String(role));
    }
    ServerSchema::grantRoles(connection);
    done << QStringLiteral("granted %1 the right to add recordings and %2 the right to read")
                .arg(QLatin1String(ServerSchema::kIngestRole), QLatin1String(ServerSchema::kViewerRole));
    const auto addMembers = [&](const char* group, const QStringList& members) {
        for (const QString& member : members) {
            // A role's name cannot be a bound value: it is quoted as an identifier.
            connection.execute(QStringLiteral("grant %1 to %2")
                                   .arg(QLatin1String(group), connection.quotedIdentifier(member)));
            done << QStringLiteral("role %1 is a member of %2").arg(member, QLatin1String(group));
        }
    };
    addMembers(ServerSchema::kIngestRole, ingest_members);
    addMembers(ServerSchema::kViewerRole, viewer_members);
    transaction.commit();
    return done;
}

} // namespace trevano
