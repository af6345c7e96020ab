/*
 * Wraps one owned libpq result and reads its cells as Qt text, bytes, integers, doubles and
 * booleans. A default-constructed PgResult reports no rows and no columns.
 */
#pragma once

#include "core/library/server/PgHandles.h"

#include <QByteArray>
#include <QString>

namespace trevano {

// The rows of one statement, in libpq's text format. Rows and columns count from 0.
class PgResult {
public:
    PgResult() = default;
    explicit PgResult(PgResultPtr result)
        : result_(std::move(result)) {}

    int rowCount() const { return result_ ? PQntuples(result_.get()) : 0; }
    int columnCount() const { return result_ ? PQnfields(result_.get()) : 0; }
    bool isNull(int row, int column) const { return PQgetisnull(result_.get(), row, column) != 0; }
    QString text(int row, int column) const {
        return QString::fromUtf8(PQgetvalue(result_.get(), row, column),
                                 PQgetlength(result_.get(), row, column));
    }
    QByteArray bytes(int row, int column) const {
        return QByteArray(PQgetvalue(result_.get(), row, column), PQgetlength(result_.get(), row, column));
    }
    // 0 for NULL.
    qint64 integer(int row, int column) const {
        return isNull(row, column) ? 0 : QByteArray(PQgetvalue(result_.get(), row, column)).toLongLong();
    }
    double real(int row, int column) const {
        return isNull(row, column) ? 0.0 : QByteArray(PQgetvalue(result_.get(), row, column)).toDouble();
    }
    bool boolean(int row, int column) const {
        // libpq's text format writes a boolean as t or f, so only the first character is looked
        // at. NULL reads as false.
        return !isNull(row, column) && PQgetvalue(result_.get(), row, column)[0] == 't';
    }
    // Rows a command changed (INSERT, UPDATE, DELETE, COPY).
    qint64 affectedRows() const { return result_ ? QByteArray(PQcmdTuples(result_.get())).toLongLong() : 0; }

private:
    PgResultPtr result_;
};

} // namespace trevano
