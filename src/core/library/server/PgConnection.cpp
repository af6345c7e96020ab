/*
 * Opens a libpq connection from a LibraryAddress, runs statements with text parameters, and turns
 * libpq's failures into DatabaseErrors with a kind. The constructor connects with timeouts and
 * keepalives, then sets the session's time zone, timeouts and search path. After that, execute,
 * executePrepared, beginAndExecutePrepared and copyIn pass their values through pgParameterText
 * and send their results through finish or fail, which read the SQLSTATE to pick the error's kind.
 * Statement names already prepared are remembered in prepared_, so each name is prepared once per
 * connection.
 */
#include "core/library/server/PgConnection.h"

#include <QRegularExpression>

#include <array>
#include <vector>

namespace trevano {

namespace {

// libpq's words on one line (they come with line breaks and tabs).
QString oneLine(const char* message) {
    // For example, "FATAL:  x\n\tDETAIL: y\n" becomes "FATAL:  x DETAIL: y"; runs of spaces within
    // one line stay as they are.
    QString text = QString::fromUtf8(message).trimmed();
    text.replace(QRegularExpression(QStringLiteral("\\s*\\n\\s*")), QStringLiteral(" "));
    return text;
}

// What a refused connection means, from libpq's message (the server's FATAL or the
// client's own words) and its password flags.
DatabaseError connectionFailure(PGconn* connection, const QString& server) {
    // The checks run in order and the first match wins, so a refused password is reported before
    // any permission or reachability test.
    const QString words = oneLine(PQerrorMessage(connection));
    const QString role = QString::fromUtf8(PQuser(connection));
    // A plain "authentication failed" counts as a wrong password only when a password was actually
    // sent.
    if (words.contains(QLatin1String("password authentication failed")) ||
        (PQconnectionUsedPassword(connection) && words.contains(QLatin1String("authentication failed"))))
        return DatabaseError(
            QStringLiteral("The library %1 cannot be opened: the server refused the password of role %2. "
                           "Check the password in ~/.pgpass, the service file or PGPASSWORD.")
                .arg(server, role),
            DatabaseProblem::WrongPassword);
    // A password the server wants but libpq did not have is also WrongPassword, with a message
    // saying none was found.
    if (PQconnectionNeedsPassword(connection) || words.contains(QLatin1String("no password supplied")))
        return DatabaseError(
            QStringLiteral("The library %1 asks for the password of role %2 and none was found: put it in "
                           "~/.pgpass, a service file or PGPASSWORD.")
                .arg(server, role),
            DatabaseProblem::WrongPassword);
    // Both pieces must appear, as in: database "x" does not exist.
    if (words.contains(QLatin1String("database \"")) && words.contains(QLatin1String("does not exist")))
        return DatabaseError(
            QStringLiteral("The library %1 cannot be opened: the server answers but has no database of that "
                           "name (%2).")
                .arg(server, words),
            DatabaseProblem::WrongDatabase);
    if ((words.contains(QLatin1String("role \"")) && words.contains(QLatin1String("does not exist"))) ||
        words.contains(QLatin1String("permission denied for database")) ||
        words.contains(QLatin1String("pg_hba.conf")) ||
        words.contains(QLatin1String("not permitted to log in")))
        return DatabaseError(
            QStringLiteral("The library %1 cannot be opened: the server does not let role %2 connect (%3).")
                .arg(server, role, words),
            DatabaseProblem::NoPermission);
    // A message without FATAL is the client's own words, such as a failure to connect. A server
    // that is starting up or shutting down is also treated as unreachable.
    if (!words.contains(QLatin1String("FATAL")) || words.contains(QLatin1String("starting up")) ||
        words.contains(QLatin1String("shutting down")))
        return DatabaseError(
            QStringLiteral("The library %1 cannot be reached: no PostgreSQL server answers there (%2).")
                .arg(server, words),
            DatabaseProblem::Unreachable);
    // Anything else gets no kind, only the server and libpq's words.
    return DatabaseError(QStringLiteral("The library %1 cannot be opened: %2").arg(server, words));
}

} // namespace

// Integers are written in decimal, doubles with 17 significant digits, and strings as UTF-8. Any
// other alternative is NULL, and is_null tells the caller which case it was.
QByteArray pgParameterText(const SqlValue& value, bool* is_null) {
    *is_null = false;
    if (const auto* integer = std::get_if<std::int64_t>(&value))
        return QByteArray::number(qint64(*integer));
    if (const auto* real = std::get_if<double>(&value))
        return QByteArray::number(*real, 'g', 17); // reads back as the same double
    if (const auto* text = std::get_if<QString>(&value))
        return text->toUtf8();
    *is_null = true;
    return {};
}

PgConnection::PgConnection(const LibraryAddress& address)
    : address_(address) {
    // A malformed address is rejected before any network work, as BadAddress.
    if (!address.problem().isEmpty())
        throw DatabaseError(address.problem(), DatabaseProblem::BadAddress);
    // The last argument to PQconnectdbParams below is 1 (expand_dbname), so this URL, passed as
    // dbname, is parsed into its own connection parameters.
    const QByteArray url = address.connectionUrl();
    const QByteArray connect_timeout = QByteArray::number(kConnectTimeout_s);
    // Keywords before dbname are defaults the URL may override; the encoding after it is ours.
    const std::array<const char*, 9> keywords = {"connect_timeout",
                                                 "keepalives",
                                                 "keepalives_idle",
                                                 "keepalives_interval",
                                                 "keepalives_count",
                                                 "application_name",
                                                 "dbname",
                                                 "client_encoding",
                                                 nullptr};
    // Each value lines up with the keyword at the same index, and the nullptr pair ends both
    // lists. The timeout's text lives in connect_timeout until the call returns.
    const std::array<const char*, 9> values = {
        connect_timeout.constData(), "1", "30", "10", "3", "trevano", url.constData(), "UTF8", nullptr};
    // A null handle means libpq could not allocate one. Any other failure still returns a handle
    // whose status says why.
    connection_.reset(PQconnectdbParams(keywords.data(), values.data(), 1));
    if (!connection_)
        throw DatabaseError(
            QStringLiteral("The library %1 cannot be opened: out of memory.").arg(serverText()));
    if (PQstatus(connection_.get()) != CONNECTION_OK)
        throw connectionFailure(connection_.get(), serverText());
    // Times in UTC; a statement timeout and an idle-in-transaction timeout unless the
    // address chose them.
    execute(QStringLiteral("select set_config('TimeZone', 'UTC', false), "
                           "case when current_setting('statement_timeout') = '0' then "
                           "set_config('statement_timeout', $1, false) end, "
                           "case when current_setting('idle_in_transaction_session_timeout') = '0' then "
                           "set_config('idle_in_transaction_session_timeout', $2, false) end"),
            {std::int64_t(kStatementTimeout_ms), std::int64_t(kIdleInTransactionTimeout_ms)});
    // A DatabaseError from the statements above or from this one leaves the constructor; the
    // members already built are destroyed as the exception passes.
    useLibrarySearchPath();
}

void PgConnection::useLibrarySearchPath() {
    // The search_path becomes "trevano, <PostGIS schema>, pg_catalog, pg_temp", with public in
    // second place when PostGIS is not installed. quote_ident keeps an unusual schema name usable,
    // and naming pg_catalog and pg_temp fixes where they fall in the search order.
    execute(QStringLiteral(
        "select set_config('search_path', 'trevano, ' || coalesce((select quote_ident(n.nspname) from "
        "pg_catalog.pg_extension e join pg_catalog.pg_namespace n on n.oid = e.extnamespace where e.extname "
        "= "
        "'postgis'), 'public') || ', pg_catalog, pg_temp', false)"));
}

QString PgConnection::quotedIdentifier(const QString& name) const {
    const QByteArray utf8 = name.toUtf8();
    // libpq returns the name in double quotes, doubling any quote inside it. The memory belongs to
    // libpq and goes back through PQfreemem.
    char* quoted = PQescapeIdentifier(connection_.get(), utf8.constData(), std::size_t(utf8.size()));
    // A null here means libpq could not quote the name; its reason is in the connection's error
    // message.
    if (!quoted)
        throw DatabaseError(QStringLiteral("The library %1 cannot take the name %2: %3")
                                .arg(serverText(), name, oneLine(PQerrorMessage(connection_.get()))));
    const QString text = QString::fromUtf8(quoted);
    PQfreemem(quoted);
    return text;
}

QString PgConnection::user() const {
    return QString::fromUtf8(PQuser(connection_.get()));
}

QString PgConnection::database() const {
    return QString::fromUtf8(PQdb(connection_.get()));
}

DatabaseError PgConnection::failure(const PGresult* result, const QString& doing) const {
    const QString server = serverText();
    // The result may be null. The SQLSTATE is then empty, and the connection's own error message
    // supplies the words.
    const char* state_text = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const QByteArray state = state_text ? QByteArray(state_text) : QByteArray();
    const char* primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    const QString words = primary ? oneLine(primary) : oneLine(PQerrorMessage(connection_.get()));
    // SQLSTATE class 08 is a connection exception, and 57P01 to 57P03 mean the server is shutting
    // down or not accepting connections. A bad connection status wins whatever the state.
    if (PQstatus(connection_.get()) == CONNECTION_BAD || state.startsWith("08") || state == "57P01" ||
        state == "57P02" || state == "57P03")
        return DatabaseError(QStringLiteral("The library %1 closed the connection while %2 (the server was "
                                            "stopped or restarted, or the network dropped): %3")
                                 .arg(server, doing, words),
                             DatabaseProblem::Unreachable);
    // 42501 is insufficient_privilege.
    if (state == "42501")
        return DatabaseError(QStringLiteral("The library %1 refused %2: role %3 may not do that (%4).")
                                 .arg(server, doing, user(), words),
                             DatabaseProblem::NoPermission);
    // 25006 is read_only_sql_transaction.
    if (state == "25006")
        return DatabaseError(QStringLiteral("The library %1 refused %2: it may only be read through this "
                                            "connection (%3).")
                                 .arg(server, doing, words),
                             DatabaseProblem::ReadOnly);
    // 57014 is query_canceled, which is also what the statement timeout set in the constructor
    // raises. It gets no kind.
    if (state == "57014")
        return DatabaseError(QStringLiteral("The library %1 stopped %2: it took longer than the statement "
                                            "timeout allows (%3).")
                                 .arg(server, doing, words));
    return DatabaseError(QStringLiteral("The library %1 failed while %2: %3").arg(server, doing, words));
}

// Always throws, which is why fail is declared noreturn and callers need no return after it.
void PgConnection::fail(const PGresult* result, const QString& doing) const {
    throw failure(result, doing);
}

PgResult PgConnection::finish(PgResultPtr result, const QString& doing) {
    // A null result counts as a fatal error. Only COMMAND_OK and TUPLES_OK pass, so any other
    // status, COPY_IN included, fails here.
    const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        fail(result.get(), doing);
    return PgResult(std::move(result));
}

namespace {

// The parameter arrays libpq takes, kept alive for one call.
struct Parameters {
    // texts owns the bytes. The pointers are taken only after every text is stored, and a NULL
    // value gets a null pointer rather than its empty text.
    explicit Parameters(const QList<SqlValue>& values) {
        texts.reserve(std::size_t(values.size()));
        for (const SqlValue& value : values) {
            bool is_null = false;
            texts.push_back(pgParameterText(value, &is_null));
            nulls.push_back(is_null);
        }
        for (std::size_t i = 0; i < texts.size(); ++i)
            pointers.push_back(nulls[i] ? nullptr : texts[i].constData());
    }
    int count() const { return int(pointers.size()); }

    std::vector<QByteArray> texts;
    std::vector<bool> nulls;
    std::vector<const char*> pointers;
};

} // namespace

PgResult PgConnection::execute(const QString& sql, const QList<SqlValue>& values) {
    const Parameters parameters(values);
    const QByteArray text = sql.toUtf8();
    // Types are left to the server (nullptr), every value goes as text (null formats), and the
    // result comes back as text (0).
    return finish(PgResultPtr(PQexecParams(connection_.get(), text.constData(), parameters.count(), nullptr,
                                           parameters.pointers.data(), nullptr, nullptr, 0)),
                  QStringLiteral("running a statement"));
}

void PgConnection::prepareOnce(const char* name, const char* sql) {
    // Only the name is checked: a second call with the same name but other SQL runs the SQL first
    // prepared under it.
    if (prepared_.contains(QByteArray(name)))
        return;
    finish(PgResultPtr(PQprepare(connection_.get(), name, sql, 0, nullptr)),
           QStringLiteral("preparing a statement"));
    // The name is recorded only after the prepare succeeded, since finish throws otherwise, so a
    // failed prepare is tried again next time.
    prepared_.insert(QByteArray(name));
}

PgResult PgConnection::beginAndExecutePrepared(const char* name, const char* sql,
                                               const QList<SqlValue>& values) {
    prepareOnce(name, sql);
    const Parameters parameters(values);
    PGconn* connection = connection_.get();
    const QString doing = QStringLiteral("running a statement");
    // If the connection cannot enter pipeline mode, this throws with the connection's message.
    if (PQenterPipelineMode(connection) != 1)
        fail(nullptr, doing);
    // The && chain stops at the first send that fails. sent then stays false, and the loop below
    // reads nothing.
    const bool sent = PQsendQueryParams(connection, "begin", 0, nullptr, nullptr, nullptr, nullptr, 0) == 1 &&
                      PQsendQueryPrepared(connection, name, parameters.count(), parameters.pointers.data(),
                                          nullptr, nullptr, 0) == 1 &&
                      PQpipelineSync(connection) == 1;
    // Every result up to the sync point is read, whatever failed, so the connection leaves
    // pipeline mode ready for the next statement.
    PgResultPtr begun, answer, failed;
    int statement = 0;
    // Each statement's results end with a null from PQgetResult, which advances statement. Results
    // before the first null belong to begin, and those after it to the prepared statement.
    for (bool synced = !sent; !synced;) {
        PgResultPtr result(PQgetResult(connection));
        if (!result) {
            ++statement; // the end of one statement's results
            // A lost connection would keep returning null, so the loop stops there.
            if (PQstatus(connection) == CONNECTION_BAD)
                break;
            continue;
        }
        const ExecStatusType status = PQresultStatus(result.get());
        // The sync result ends the loop. Statements after an error come back as PIPELINE_ABORTED
        // and are not kept, so failed holds the first real error.
        if (status == PGRES_PIPELINE_SYNC) {
            synced = true;
        } else if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            if (!failed && status != PGRES_PIPELINE_ABORTED)
                failed = std::move(result);
        } else if (statement == 0) {
            begun = std::move(result);
        } else {
            answer = std::move(result);
        }
    }
    PQexitPipelineMode(connection);
    // begin and the answer must both be there. For example, if begin failed, failed holds its
    // error and the prepared statement came back aborted.
    if (!sent || failed || !begun || !answer)
        fail(failed.get(), doing);
    // The transaction begun here stays open; this method sends no commit.
    return PgResult(std::move(answer));
}

PgResult PgConnection::executePrepared(const char* name, const char* sql, const QList<SqlValue>& values) {
    prepareOnce(name, sql);
    const Parameters parameters(values);
    return finish(PgResultPtr(PQexecPrepared(connection_.get(), name, parameters.count(),
                                             parameters.pointers.data(), nullptr, nullptr, 0)),
                  QStringLiteral("running a statement"));
}

qint64 PgConnection::copyIn(const char* copy_sql, const QByteArray& rows) {
    const QString doing = QStringLiteral("adding rows");
    // The server must answer COPY_IN before any data is sent.
    PgResultPtr started(PQexec(connection_.get(), copy_sql));
    if (!started || PQresultStatus(started.get()) != PGRES_COPY_IN)
        fail(started.get(), doing);
    started.reset();
    // In pieces, so libpq never holds a second copy of a long recording.
    constexpr qsizetype kPiece_bytes = 256 * 1024;
    bool sent = true;
    // For example, 600 KiB of rows go as pieces of 256, 256 and 88 KiB. A piece that fails to send
    // stops the loop.
    for (qsizetype offset = 0; sent && offset < rows.size(); offset += kPiece_bytes) {
        const qsizetype length = std::min(kPiece_bytes, rows.size() - offset);
        sent = PQputCopyData(connection_.get(), rows.constData() + offset, int(length)) == 1;
    }
    // Ending with an error text makes the server fail the COPY instead of taking only the rows
    // that arrived.
    if (PQputCopyEnd(connection_.get(), sent ? nullptr : "the rows could not be sent") != 1)
        fail(nullptr, doing);
    // The COPY's own result comes first. The loop below drains anything after it until PQgetResult
    // returns null.
    PgResultPtr ended(PQgetResult(connection_.get()));
    // Read on to the end of the command, so the connection is ready for the next one.
    while (PgResultPtr more{PQgetResult(connection_.get())}) {
    }
    if (!ended || PQresultStatus(ended.get()) != PGRES_COMMAND_OK)
        fail(ended.get(), doing);
    // PQcmdTuples gives the count as text, "3" for three rows, which toLongLong turns into a
    // number.
    return QByteArray(PQcmdTuples(ended.get())).toLongLong();
}

} // namespace trevano
