#include "core/library/server/PgTransaction.h"

#include "core/library/server/PgConnection.h"

namespace trevano {

PgTransaction::PgTransaction(PgConnection& connection, Begin begin)
    : connection_(connection) {
    if (begin == Begin::Now)
        connection_.execute(QStringLiteral("begin"));
    // Rolled back on the way out even when begun later: a ROLLBACK outside a transaction
    // only warns.
    open_ = true;
}

PgTransaction::~PgTransaction() {
    if (!open_)
        return;
    try {
        connection_.execute(QStringLiteral("rollback"));
    } catch (const DatabaseError&) {
        // The connection is gone: the server rolled the transaction back itself.
    }
}

void PgTransaction::commit() {
    open_ = false;
    connection_.execute(QStringLiteral("commit"));
}

} // namespace trevano
