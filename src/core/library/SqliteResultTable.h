#pragma once

#include "core/library/SqlValue.h"

#include <QList>
#include <QStringList>

namespace trevano {

class SqliteStatement;

// Every row of a query, held in memory, with a cursor. Columns declared INTEGER read
// as integers, FLOAT as doubles, VARCHAR as text, as SQLite stored them.
class SqliteResultTable {
public:
    static SqliteResultTable collect(SqliteStatement& statement);

    int rowCount() const { return int(rows_.size()); }
    int columnCount() const { return int(column_names_.size()); }
    // -1 when there is no such column; the name is compared without regard to case.
    int columnIndex(const QString& name) const;

    bool atEnd() const { return cursor_ >= rowCount(); }
    void next() { ++cursor_; }
    void first() { cursor_ = 0; }

    SqlValue value(int column) const;
    // Text in the shortest general form ("." in numbers), empty for NULL.
    QString text(int column) const;
    QString text(const QString& column_name) const { return text(checkedIndex(column_name)); }
    std::int64_t integer(int column) const;
    std::int64_t integer(const QString& column_name) const { return integer(checkedIndex(column_name)); }
    double real(int column) const;
    double real(const QString& column_name) const { return real(checkedIndex(column_name)); }

private:
    int checkedIndex(const QString& name) const;

    QStringList column_names_;
    QList<QList<SqlValue>> rows_;
    int cursor_ = 0;
};

} // namespace trevano
