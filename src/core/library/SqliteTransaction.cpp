#include "core/library/SqliteTransaction.h"

#include "core/library/DatabaseError.h"
#include "core/library/SqliteDatabase.h"

#include <sqlite3.h>

namespace trevano {

SqliteTransaction::SqliteTransaction(SqliteDatabase& database)
    : database_(database) {
    if (database_.inTransaction())
        throw DatabaseError(QStringLiteral("A transaction is already open on %1").arg(database_.path()));
    database_.execute(QStringLiteral("BEGIN IMMEDIATE;"));
    open_ = true;
}

SqliteTransaction::~SqliteTransaction() {
    if (open_ && database_.inTransaction())
        sqlite3_exec(database_.handle(), "ROLLBACK;", nullptr, nullptr, nullptr);
}

void SqliteTransaction::commit() {
    database_.execute(QStringLiteral("COMMIT;"));
    open_ = false;
}

} // namespace trevano
