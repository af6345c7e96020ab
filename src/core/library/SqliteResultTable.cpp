#include "core/library/SqliteResultTable.h"

#include "core/library/DatabaseError.h"
#include "core/library/SqliteStatement.h"

namespace trevano {

SqliteResultTable SqliteResultTable::collect(SqliteStatement& statement) {
    SqliteResultTable table;
    const int columns = statement.columnCount();
    for (int column = 0; column < columns; ++column)
        table.column_names_ << statement.columnName(column);
    while (statement.step()) {
        QList<SqlValue> row;
        row.reserve(columns);
        for (int column = 0; column < columns; ++column)
            row << statement.value(column);
        table.rows_ << std::move(row);
    }
    return table;
}

int SqliteResultTable::columnIndex(const QString& name) const {
    for (int column = 0; column < column_names_.size(); ++column)
        if (column_names_[column].compare(name, Qt::CaseInsensitive) == 0)
            return column;
    return -1;
}

int SqliteResultTable::checkedIndex(const QString& name) const {
    const int column = columnIndex(name);
    if (column < 0)
        throw DatabaseError(QStringLiteral("The query result has no column %1").arg(name));
    return column;
}

SqlValue SqliteResultTable::value(int column) const {
    if (atEnd() || column < 0 || column >= columnCount())
        throw DatabaseError(
            QStringLiteral("Read past the query result (row %1, column %2)").arg(cursor_).arg(column));
    return rows_[cursor_][column];
}

QString SqliteResultTable::text(int column) const {
    const SqlValue cell = value(column);
    if (const auto* integer = std::get_if<std::int64_t>(&cell))
        return QString::number(*integer);
    if (const auto* real = std::get_if<double>(&cell))
        return QString::number(*real, 'g', 15);
    if (const auto* string = std::get_if<QString>(&cell))
        return *string;
    return QString();
}

std::int64_t SqliteResultTable::integer(int column) const {
    const SqlValue cell = value(column);
    if (const auto* integer = std::get_if<std::int64_t>(&cell))
        return *integer;
    if (const auto* real = std::get_if<double>(&cell))
        return std::int64_t(*real);
    if (const auto* string = std::get_if<QString>(&cell))
        return string->toLongLong();
    return 0;
}

double SqliteResultTable::real(int column) const {
    const SqlValue cell = value(column);
    if (const auto* integer = std::get_if<std::int64_t>(&cell))
        return double(*integer);
    if (const auto* real = std::get_if<double>(&cell))
        return *real;
    if (const auto* string = std::get_if<QString>(&cell))
        return string->toDouble();
    return 0.0;
}

} // namespace trevano
