#pragma once

#include "core/library/DatabaseError.h"
#include "core/library/LibraryAddress.h"
#include "core/library/SqlValue.h"
#include "core/library/server/PgHandles.h"
#include "core/library/server/PgResult.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

namespace trevano {

// One connection to a library on a PostgreSQL server. Every value travels as a bound
// parameter (PQexecParams, prepared statements) or as COPY data, never inside the SQL
// text. A connect timeout, TCP keepalives and a statement timeout keep a lost server or a
// stuck statement from hanging the program; every failure is a DatabaseError whose
// message names the server (the address, which holds no password) and says what is wrong.
class PgConnection {
public:
    // Seconds a connection attempt may take, and the statement timeout set on the session
    // unless the address (options=-c statement_timeout=…) or PGOPTIONS chose one.
    static constexpr int kConnectTimeout_s = 10;
    static constexpr int kStatementTimeout_ms = 120000;
    // A transaction left open by a client that went away is ended by the server.
    static constexpr int kIdleInTransactionTimeout_ms = 60000;

    explicit PgConnection(const LibraryAddress& address);
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    const LibraryAddress& address() const { return address_; }
    QString serverText() const { return address_.displayText(); }
    // The role and database the connection ended up with.
    QString user() const;
    QString database() const;

    // A statement with its values bound to $1, $2, … in order.
    PgResult execute(const QString& sql, const QList<SqlValue>& values = {});
    // Prepared once per connection under name, then run with values bound.
    PgResult executePrepared(const char* name, const char* sql, const QList<SqlValue>& values);
    // BEGIN, then the prepared statement, sent together (libpq's pipeline mode): one round
    // trip.
    PgResult beginAndExecutePrepared(const char* name, const char* sql, const QList<SqlValue>& values);
    // COPY … FROM STDIN with rows in COPY's text format (tab-separated, one row a line).
    // Returns the number of rows the server took.
    qint64 copyIn(const char* copy_sql, const QByteArray& rows);

    // The library's schema first, then the schema PostGIS was installed in, pg_temp last
    // (again after PostGIS was added).
    void useLibrarySearchPath();
    // An identifier (a role's name) quoted for a statement's text, where no value can go.
    QString quotedIdentifier(const QString& name) const;

    // The failure of a statement, as a sentence naming the server (and a kind).
    DatabaseError failure(const PGresult* result, const QString& doing) const;

private:
    [[noreturn]] void fail(const PGresult* result, const QString& doing) const;
    void prepareOnce(const char* name, const char* sql);
    PgResult finish(PgResultPtr result, const QString& doing);

    LibraryAddress address_;
    PgConnectionPtr connection_;
    QSet<QByteArray> prepared_;
};

// The words of a value in a statement's text parameters (NULL for monostate).
QByteArray pgParameterText(const SqlValue& value, bool* is_null);

} // namespace trevano
