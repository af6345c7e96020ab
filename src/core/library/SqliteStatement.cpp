#include "core/library/SqliteStatement.h"

#include "core/library/DatabaseError.h"
#include "core/library/SqliteDatabase.h"

#include <sqlite3.h>

#include <utility>

namespace trevano {

SqliteStatement::SqliteStatement(sqlite3* connection, const QString& sql)
    : connection_(connection) {
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v2(connection_, utf8.constData(), int(utf8.size()), &statement_, nullptr) !=
        SQLITE_OK)
        throw SqliteDatabase::failure(sqlite3_extended_errcode(connection_),
                                      QString::fromUtf8(sqlite3_db_filename(connection_, "main")),
                                      QStringLiteral("Cannot prepare \"%1\": %2")
                                          .arg(sql, QString::fromUtf8(sqlite3_errmsg(connection_))));
}

SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(statement_);
}

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : connection_(std::exchange(other.connection_, nullptr))
    , statement_(std::exchange(other.statement_, nullptr)) {}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept {
    if (this != &other) {
        sqlite3_finalize(statement_);
        connection_ = std::exchange(other.connection_, nullptr);
        statement_ = std::exchange(other.statement_, nullptr);
    }
    return *this;
}

void SqliteStatement::fail(const char* action) const {
    throw SqliteDatabase::failure(sqlite3_extended_errcode(connection_),
                                  QString::fromUtf8(sqlite3_db_filename(connection_, "main")),
                                  QStringLiteral("Database error while %1 \"%2\": %3")
                                      .arg(QLatin1String(action), QString::fromUtf8(sqlite3_sql(statement_)),
                                           QString::fromUtf8(sqlite3_errmsg(connection_))));
}

SqliteStatement& SqliteStatement::bind(int index, const SqlValue& value) {
    int result = SQLITE_OK;
    if (std::holds_alternative<std::monostate>(value)) {
        result = sqlite3_bind_null(statement_, index);
    } else if (const auto* integer = std::get_if<std::int64_t>(&value)) {
        result = sqlite3_bind_int64(statement_, index, *integer);
    } else if (const auto* real = std::get_if<double>(&value)) {
        result = sqlite3_bind_double(statement_, index, *real);
    } else {
        const QByteArray utf8 = std::get<QString>(value).toUtf8();
        result = sqlite3_bind_text(statement_, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    if (result != SQLITE_OK)
        fail("binding a value of");
    return *this;
}

SqliteStatement& SqliteStatement::bindAll(std::initializer_list<SqlValue> values) {
    int index = 1;
    for (const auto& value : values)
        bind(index++, value);
    return *this;
}

SqliteStatement& SqliteStatement::bindUtf8(int index, QByteArrayView utf8) {
    if (sqlite3_bind_text(statement_, index, utf8.data(), int(utf8.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        fail("binding a value of");
    return *this;
}

SqliteStatement& SqliteStatement::bindReal(int index, double value) {
    if (sqlite3_bind_double(statement_, index, value) != SQLITE_OK)
        fail("binding a value of");
    return *this;
}

bool SqliteStatement::step() {
    const int result = sqlite3_step(statement_);
    if (result == SQLITE_ROW)
        return true;
    if (result == SQLITE_DONE)
        return false;
    fail("running");
}

void SqliteStatement::run() {
    while (step()) {
    }
    reset();
}

void SqliteStatement::reset() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
}

int SqliteStatement::columnCount() const {
    return sqlite3_column_count(statement_);
}

QString SqliteStatement::columnName(int column) const {
    return QString::fromUtf8(sqlite3_column_name(statement_, column));
}

QString SqliteStatement::columnDeclaredType(int column) const {
    return QString::fromUtf8(sqlite3_column_decltype(statement_, column));
}

SqlValue SqliteStatement::value(int column) const {
    switch (sqlite3_column_type(statement_, column)) {
    case SQLITE_INTEGER:
        return std::int64_t(sqlite3_column_int64(statement_, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(statement_, column);
    case SQLITE_NULL:
        return std::monostate{};
    default:
        return text(column);
    }
}

std::int64_t SqliteStatement::integer(int column) const {
    return sqlite3_column_int64(statement_, column);
}

double SqliteStatement::real(int column) const {
    return sqlite3_column_double(statement_, column);
}

QString SqliteStatement::text(int column) const {
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    return QString::fromUtf8(bytes, sqlite3_column_bytes(statement_, column));
}

QByteArray SqliteStatement::blob(int column) const {
    const void* bytes = sqlite3_column_blob(statement_, column);
    // Asked after the pointer: sqlite3_column_bytes may convert the value first.
    const int count = sqlite3_column_bytes(statement_, column);
    return bytes ? QByteArray(static_cast<const char*>(bytes), count) : QByteArray();
}

qsizetype SqliteStatement::byteCount(int column) const {
    return sqlite3_column_bytes(statement_, column);
}

} // namespace trevano
