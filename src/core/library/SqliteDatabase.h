#pragma once

#include "core/library/DatabaseError.h"
#include "core/library/SqliteResultTable.h"
#include "core/library/SqliteStatement.h"

#include <QString>

#include <initializer_list>

struct sqlite3;

namespace trevano {

// ReadOnly: a file another program made (a map tiles archive, say) is read, never changed.
enum class OpenMode { CreateIfMissing, ExistingOnly, ReadOnly };

// One open connection to an SQLite file. Closing (the destructor) rolls back a
// transaction that is still open, so a failed build never half-commits.
class SqliteDatabase {
public:
    SqliteDatabase(const QString& path, OpenMode mode);
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    QString path() const { return path_; }

    // Case-insensitive look-up in the schema catalogue.
    bool tableExists(const QString& table_name);
    // A statement without values that returns no rows (schema work).
    void execute(const QString& sql);
    SqliteStatement prepare(const QString& sql);
    // All rows of a query, held in memory.
    SqliteResultTable query(const QString& sql, std::initializer_list<SqlValue> values = {});
    template <typename Container> SqliteResultTable query(const QString& sql, const Container& values) {
        SqliteStatement statement = prepare(sql);
        statement.bindAll(values);
        return SqliteResultTable::collect(statement);
    }

    bool inTransaction() const;
    sqlite3* handle() const { return connection_; }

    // Closes the connection now and says whether SQLite could (DatabaseError otherwise).
    void close();

    // The error for a failed call: a sentence naming the file when the file is damaged,
    // not a database or read-only; otherwise the technical message with SQLite's words.
    static DatabaseError failure(int result_code, const QString& database_path, const QString& technical);

private:
    QString path_;
    sqlite3* connection_ = nullptr;
};

} // namespace trevano
