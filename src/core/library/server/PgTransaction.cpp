#include "core/library/server/PgTransaction.h"

#include "core/library/server/PgConnection.h"

namespace trevano {

PgTransaction::PgTransaction(PgConnection& connection)
    : connection_(connection) {
    connection_.execute(QStringLiteral("begin"));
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
