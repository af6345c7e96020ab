#include "core/library/SearchStatement.h"

#include "core/events/DrivingEventNames.h"
#include "core/library/LibraryDate.h"
#include "core/sensor/SensorUnits.h"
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

// "the row's latitude and longitude lie within radius_m of the point": the great-circle
// distance on the sphere of the earth's mean radius (haversine), as the server measures.
void appendWithin(const QString& row, double latitude_deg, double longitude_deg, double radius_m,
                  SearchStatement& statement) {
    statement.sql +=
        QStringLiteral("2 * ? * asin(min(1, sqrt(power(sin(radians(%1latitude - ?) / 2), 2) + cos(radians(?)) * "
                       "cos(radians(%1latitude)) * power(sin(radians(%1longitude - ?) / 2), 2)))) <= ?")
            .arg(row);
    statement.values << SqlValue(SearchPlace::kEarthRadius_m) << SqlValue(latitude_deg) << SqlValue(latitude_deg)
                     << SqlValue(longitude_deg) << SqlValue(radius_m);
}

// "the recording's first (last) valid fix lies in the place", 1 or 0; null without a fix.
// file_data keeps each recording's rows in the order they were recorded.
void appendEndIn(bool first, const NamedPlace& place, SearchStatement& statement) {
    statement.sql += QStringLiteral("(select ");
    appendWithin(QString(), place.latitude_deg, place.longitude_deg, place.radius_m, statement);
    statement.sql += QStringLiteral(" from file_data where file_data.fname = file_info.fname and datatype = "
                                    "'G' order by rowid %1 limit 1)")
                         .arg(first ? QStringLiteral("asc") : QStringLiteral("desc"));
}

// "the recording holds an event of one of the kinds, at least as strong as asked": speeds
// are compared in km/h, whatever unit the event was kept in.
void appendEvents(const QList<SearchEventCondition>& events, SearchStatement& statement) {
    statement.sql += QStringLiteral("exists (select 1 from driving_event e where e.fname = file_info.fname and (");
    for (qsizetype i = 0; i < events.size(); ++i) {
        if (i > 0)
            statement.sql += QStringLiteral(" or ");
        statement.sql += QStringLiteral("(e.kind = ?");
        statement.values << SqlValue(DrivingEventNames::kindName(events[i].kind));
        if (events[i].min_peak) {
            statement.sql += QStringLiteral(" and (case when e.unit = 'mph' then e.peak * ? else e.peak end) >= ?");
            statement.values << SqlValue(SensorUnits::kKilometresPerMile) << SqlValue(*events[i].min_peak);
        }
        statement.sql += QLatin1Char(')');
    }
    statement.sql += QStringLiteral("))");
}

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
        appendWithin(QStringLiteral("d."), place.latitude_deg, place.longitude_deg, place.radius_m, statement);
        statement.sql += QStringLiteral("))");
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
    if (!criteria.events.isEmpty()) {
        conditions.open();
        appendEvents(criteria.events, statement);
        sql += QLatin1Char(')');
    }
    if (criteria.starts_or_ends_at) {
        conditions.open();
        appendEndIn(true, *criteria.starts_or_ends_at, statement);
        sql += QStringLiteral(" = 1 or ");
        appendEndIn(false, *criteria.starts_or_ends_at, statement);
        sql += QStringLiteral(" = 1)");
    }
    for (const NamedPlace& parked : criteria.not_parked_at) {
        conditions.open();
        sql += QStringLiteral("not (coalesce(");
        appendEndIn(true, parked, statement);
        sql += QStringLiteral(", 0) = 1 and coalesce(");
        appendEndIn(false, parked, statement);
        sql += QStringLiteral(", 0) = 1))");
    }
    sql += QLatin1Char(';');
    return statement;
}

SearchStatement SearchStatement::allRecordings() {
    return {QLatin1String(kSelectRecordings) + QLatin1Char(';'), {}};
}

} // namespace trevano
