#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

#include <sqlite3.h>

// Files at the library's path that the library did not make (another program's
// database), and a look into a library the way any SQLite reader sees it. Tests link
// SQLite::SQLite3 for this; the program itself reaches the file only through Library.
namespace trevano::test {

// Runs sql on the file (created when missing), values bound as text to the "?" of each
// statement, and lists the first column of every row as text; a failure is the error
// message prefixed with "error: ".
inline QStringList sqliteRows(const QString& database_path, const QString& sql,
                              const QStringList& values = {}) {
    sqlite3* connection = nullptr;
    QStringList rows;
    if (sqlite3_open_v2(QFile::encodeName(database_path).constData(), &connection,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        rows << QStringLiteral("error: %1").arg(QString::fromUtf8(sqlite3_errmsg(connection)));
        sqlite3_close(connection);
        return rows;
    }
    const QByteArray text = sql.toUtf8();
    const char* rest = text.constData();
    while (rest && *rest) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(connection, rest, -1, &statement, &rest) != SQLITE_OK) {
            rows << QStringLiteral("error: %1").arg(QString::fromUtf8(sqlite3_errmsg(connection)));
            break;
        }
        if (!statement) // blanks after the last statement
            break;
        for (int i = 0; i < values.size() && i < sqlite3_bind_parameter_count(statement); ++i) {
            const QByteArray value = values[i].toUtf8();
            sqlite3_bind_text(statement, i + 1, value.constData(), int(value.size()), SQLITE_TRANSIENT);
        }
        int result = SQLITE_ROW;
        while ((result = sqlite3_step(statement)) == SQLITE_ROW)
            rows << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        if (result != SQLITE_DONE)
            rows << QStringLiteral("error: %1").arg(QString::fromUtf8(sqlite3_errmsg(connection)));
        sqlite3_finalize(statement);
    }
    sqlite3_close(connection);
    return rows;
}

// The one number a count query gives; -1 when it fails.
inline qint64 sqliteCount(const QString& database_path, const QString& sql, const QStringList& values = {}) {
    const QStringList rows = sqliteRows(database_path, sql, values);
    bool ok = false;
    const qint64 count = rows.size() == 1 ? rows.first().toLongLong(&ok) : -1;
    return ok ? count : -1;
}

// A database of another schema at path: SQLite's own file, but not a library.
inline bool makeForeignDatabase(
    const QString& database_path,
    const QString& schema = QStringLiteral("create table file_info (name TEXT, number INTEGER);")) {
    return sqliteRows(database_path, schema).isEmpty();
}

} // namespace trevano::test
