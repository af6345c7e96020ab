#include "core/library/SearchStatement.h"

#include "core/library/LibraryDate.h"

namespace trevano {

namespace {

// Appends one parenthesised condition, joined to the earlier ones by "and".
class ConditionWriter {
public:
    explicit ConditionWriter(QString& sql)
        : sql_(sql) {}
    void open() {
        sql_ += any_ ? QStringLiteral(" and (") : QStringLiteral(" where (");
        any_ = true;
    }

private:
    QString& sql_;
    bool any_ = false;
};

} // namespace

SearchStatement SearchStatement::build(const SearchCriteria& criteria) {
    SearchStatement statement;
    QString& sql = statement.sql;
    sql = QLatin1String(kSelectRecordings);
    ConditionWriter conditions(sql);

    if (criteria.kind_filter && !criteria.all_kinds) {
        conditions.open();
        QStringList kinds;
        // Parking recordings are stored as evttype 0; what their names say parts them from
        // the others after the query (SearchPathFilter).
        if (criteria.normal || criteria.parking)
            kinds << QStringLiteral("evttype = 0");
        if (criteria.event)
            kinds << QStringLiteral("evttype = 1");
        if (criteria.manual)
            kinds << QStringLiteral("evttype = 3");
        // No kind chosen matches nothing.
        sql += kinds.isEmpty() ? QStringLiteral("evttype = 255") : kinds.join(QStringLiteral(" or "));
        sql += QLatin1Char(')');
    }
    if (criteria.date_filter) {
        conditions.open();
        sql += QStringLiteral("ctime_date >= ? and ctime_date <= ?)");
        statement.values << SqlValue(std::int64_t(LibraryDate::dayNumber(criteria.from)))
                         << SqlValue(std::int64_t(LibraryDate::dayNumber(criteria.to)));
    }
    if (criteria.gsensor_filter) {
        conditions.open();
        // Correlated, so each recording's samples are searched only up to the first match
        // (through the index of its own samples).
        sql += QStringLiteral("exists (select 1 from file_data where (file_data.fname = file_info.fname and "
                              "datatype = 'M' and gx > ? and gy > ? and gz > ?)))");
        statement.values << SqlValue(criteria.gx_above) << SqlValue(criteria.gy_above)
                         << SqlValue(criteria.gz_above);
    }
    if (criteria.speed_filter) {
        conditions.open();
        sql += QStringLiteral("exists (select 1 from file_data where (file_data.fname = file_info.fname and "
                              "datatype = 'G' and speed > ?)))");
        statement.values << SqlValue(criteria.speed_above_mph);
    }
    sql += QLatin1Char(';');
    return statement;
}

SearchStatement SearchStatement::allRecordings() {
    return {QLatin1String(kSelectRecordings) + QLatin1Char(';'), {}};
}

} // namespace trevano
