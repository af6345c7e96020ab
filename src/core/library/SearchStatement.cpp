#include "core/library/SearchStatement.h"

#include "core/library/LibraryDate.h"
#include "core/library/LibraryRepository.h"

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

// "a recording whose box meets the place's box, with a valid fix inside the place": the
// R*Tree finds the candidates, file_data's own rows decide.
void appendPlace(const SearchPlace& place, SearchStatement& statement) {
    const GeoBox bounds = place.bounds();
    statement.sql +=
        QStringLiteral("fname in (select f.fname from recording_place p join recording_facts f on "
                       "f.id = p.id where p.max_lat >= ? and p.min_lat <= ? and ");
    statement.values << SqlValue(bounds.south_deg) << SqlValue(bounds.north_deg);
    statement.sql += bounds.crossesAntimeridian() ? QStringLiteral("(p.max_lon >= ? or p.min_lon <= ?)")
                                                  : QStringLiteral("p.max_lon >= ? and p.min_lon <= ?");
    statement.values << SqlValue(bounds.west_deg) << SqlValue(bounds.east_deg);
    statement.sql += QStringLiteral(" and exists (select 1 from file_data d where d.fname = f.fname and "
                                    "d.datatype = 'G' and ");
    if (place.kind == SearchPlace::Kind::Circle) {
        // The great-circle distance on the sphere of the earth's mean radius (haversine).
        statement.sql += QStringLiteral(
            "2 * ? * asin(min(1, sqrt(power(sin(radians(d.latitude - ?) / 2), 2) + cos(radians(?)) * "
            "cos(radians(d.latitude)) * power(sin(radians(d.longitude - ?) / 2), 2)))) <= ?))");
        statement.values << SqlValue(SearchPlace::kEarthRadius_m) << SqlValue(place.latitude_deg)
                         << SqlValue(place.latitude_deg) << SqlValue(place.longitude_deg)
                         << SqlValue(place.radius_m);
    } else {
        statement.sql += QStringLiteral("d.latitude >= ? and d.latitude <= ? and ");
        statement.values << SqlValue(place.box.south_deg) << SqlValue(place.box.north_deg);
        statement.sql += place.box.crossesAntimeridian()
                             ? QStringLiteral("(d.longitude >= ? or d.longitude <= ?)))")
                             : QStringLiteral("d.longitude >= ? and d.longitude <= ?))");
        statement.values << SqlValue(place.box.west_deg) << SqlValue(place.box.east_deg);
    }
}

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
    // Vehicle, time and place live in the side tables beside file_info and file_data.
    if (!criteria.vehicles.isEmpty()) {
        conditions.open();
        sql += QStringLiteral("fname in (select fname from recording_facts where vehicle in (%1)))")
                   .arg(LibraryRepository::placeholders(criteria.vehicles.size()));
        for (const QString& vehicle : criteria.vehicles)
            statement.values << SqlValue(vehicle);
    }
    if (criteria.time_filter) {
        conditions.open();
        sql += QStringLiteral(
            "fname in (select fname from recording_facts where start_utc_ms <= ? and end_utc_ms >= ?))");
        statement.values << SqlValue(std::int64_t(criteria.to_time.toMSecsSinceEpoch()))
                         << SqlValue(std::int64_t(criteria.from_time.toMSecsSinceEpoch()));
    }
    if (criteria.place.isSet()) {
        conditions.open();
        appendPlace(criteria.place, statement);
        sql += QLatin1Char(')');
    }
    sql += QLatin1Char(';');
    return statement;
}

SearchStatement SearchStatement::allRecordings() {
    return {QLatin1String(kSelectRecordings) + QLatin1Char(';'), {}};
}

} // namespace trevano
