#pragma once

#include "core/library/SqlValue.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <initializer_list>

struct sqlite3;
struct sqlite3_stmt;

namespace trevano {

// One prepared statement. Values are always bound as parameters ("?"), never written
// into the text, so names with quotes and typed text cannot change the statement.
class SqliteStatement {
public:
    SqliteStatement(sqlite3* connection, const QString& sql);
    ~SqliteStatement();
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement& operator=(SqliteStatement&& other) noexcept;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Parameters count from 1.
    SqliteStatement& bind(int index, const SqlValue& value);
    SqliteStatement& bindAll(std::initializer_list<SqlValue> values);
    // Text already in UTF-8 (for values bound once per row of a long insert).
    SqliteStatement& bindUtf8(int index, QByteArrayView utf8);
    SqliteStatement& bindReal(int index, double value);
    template <typename Container> SqliteStatement& bindAll(const Container& values) {
        int index = 1;
        for (const auto& value : values)
            bind(index++, value);
        return *this;
    }

    // Runs to the next row; false when done. Throws DatabaseError on failure.
    bool step();
    // Runs a statement that returns no rows, then makes it ready for new values.
    void run();
    void reset();

    int columnCount() const;
    QString columnName(int column) const;
    QString columnDeclaredType(int column) const;
    SqlValue value(int column) const;
    std::int64_t integer(int column) const;
    double real(int column) const;
    QString text(int column) const;
    // The column's bytes as stored (a picture kept in a BLOB, say).
    QByteArray blob(int column) const;
    // How many bytes the column holds, without copying them.
    qsizetype byteCount(int column) const;

private:
    [[noreturn]] void fail(const char* action) const;

    sqlite3* connection_ = nullptr;
    sqlite3_stmt* statement_ = nullptr;
};

} // namespace trevano
