#include "core/library/SqliteDatabase.h"

#include "core/library/DatabaseError.h"
#include "core/library/LibraryMessages.h"

#include <sqlite3.h>

namespace trevano {

SqliteDatabase::SqliteDatabase(const QString& path, OpenMode mode)
    : path_(path) {
    const int flags =
        mode == OpenMode::ReadOnly
            ? SQLITE_OPEN_READONLY
            : SQLITE_OPEN_READWRITE | (mode == OpenMode::CreateIfMissing ? SQLITE_OPEN_CREATE : 0);
    const int result = sqlite3_open_v2(path.toUtf8().constData(), &connection_, flags, nullptr);
    if (result != SQLITE_OK) {
        const QString reason = connection_ ? QString::fromUtf8(sqlite3_errmsg(connection_))
                                           : QString::fromUtf8(sqlite3_errstr(result));
        const int code = connection_ ? sqlite3_extended_errcode(connection_) : result;
        sqlite3_close(connection_);
        connection_ = nullptr;
        throw failure(code, path, QStringLiteral("Cannot open the database %1: %2").arg(path, reason));
    }
    sqlite3_extended_result_codes(connection_, 1);
    // Another program (or a second copy of this one) reading the library should make us wait, not fail.
    sqlite3_busy_timeout(connection_, 2000);
}

DatabaseError SqliteDatabase::failure(int result_code, const QString& database_path,
                                      const QString& technical) {
    switch (result_code & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return DatabaseError(LibraryMessages::damaged(database_path), DatabaseProblem::Damaged);
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return DatabaseError(LibraryMessages::readOnly(database_path), DatabaseProblem::ReadOnly);
    case SQLITE_FULL:
    case SQLITE_IOERR:
        if (result_code == SQLITE_IOERR_READ || result_code == SQLITE_IOERR_SHORT_READ)
            return DatabaseError(technical);
        return DatabaseError(
            LibraryMessages::cannotWrite(database_path, QString::fromUtf8(sqlite3_errstr(result_code))));
    case SQLITE_BUSY:
        return DatabaseError(LibraryMessages::inUse(database_path));
    case SQLITE_CANTOPEN:
        return DatabaseError(
            LibraryMessages::cannotOpen(database_path, QString::fromUtf8(sqlite3_errstr(result_code))));
    default:
        return DatabaseError(technical);
    }
}

void SqliteDatabase::close() {
    if (!connection_)
        return;
    if (inTransaction())
        sqlite3_exec(connection_, "ROLLBACK;", nullptr, nullptr, nullptr);
    const int result = sqlite3_close(connection_);
    if (result != SQLITE_OK) {
        // Statements still open: leave the rest to the destructor.
        throw failure(result, path_,
                      QStringLiteral("Cannot close the database %1: %2")
                          .arg(path_, QString::fromUtf8(sqlite3_errstr(result))));
    }
    connection_ = nullptr;
}

SqliteDatabase::~SqliteDatabase() {
    if (!connection_)
        return;
    if (inTransaction())
        sqlite3_exec(connection_, "ROLLBACK;", nullptr, nullptr, nullptr);
    sqlite3_close_v2(connection_);
}

bool SqliteDatabase::tableExists(const QString& table_name) {
    SqliteStatement statement = prepare(QStringLiteral(
        "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND lower(name) = lower(?);"));
    statement.bind(1, table_name);
    return statement.step() && statement.integer(0) > 0;
}

void SqliteDatabase::execute(const QString& sql) {
    prepare(sql).run();
}

SqliteStatement SqliteDatabase::prepare(const QString& sql) {
    return SqliteStatement(connection_, sql);
}

SqliteResultTable SqliteDatabase::query(const QString& sql, std::initializer_list<SqlValue> values) {
    SqliteStatement statement = prepare(sql);
    statement.bindAll(values);
    return SqliteResultTable::collect(statement);
}

bool SqliteDatabase::inTransaction() const {
    return sqlite3_get_autocommit(connection_) == 0;
}

} // namespace trevano
