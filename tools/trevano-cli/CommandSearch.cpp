#include "Commands.h"
#include "LibraryToRead.h"

#include "core/card/CardLayoutRegistry.h"
#include "core/common/DisplayName.h"
#include "core/library/DatabaseError.h"
#include "core/library/Library.h"
#include "core/library/LibraryMessages.h"
#include "core/events/DrivingEventNames.h"
#include "core/library/SearchCriteria.h"
#include "core/places/NamedPlaceStore.h"

#include <QDir>
#include <QTextStream>

#include <optional>

namespace trevano::cli {

namespace {

// A point in time the user typed: a date (YYYY-MM-DD) or a date-time (YYYY-MM-DDTHH:MM[:SS],
// with Z or an offset for UTC, else this computer's time).
struct TypedTime {
    QDate date;          // a date alone
    QDateTime date_time; // a date-time
    bool isDateOnly() const { return date.isValid() && !date_time.isValid(); }
};

std::optional<TypedTime> parseTime(const QString& text) {
    TypedTime typed;
    typed.date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (typed.date.isValid())
        return typed;
    typed.date_time = QDateTime::fromString(text, Qt::ISODate);
    if (!typed.date_time.isValid() || !text.contains(QLatin1Char('T')))
        return std::nullopt;
    return typed;
}

// Numbers separated by commas ("37.5,127.0"); none unless there are exactly count of them.
std::optional<QList<double>> parseNumbers(const QString& text, int count) {
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != count)
        return std::nullopt;
    QList<double> numbers;
    for (const QString& part : parts) {
        const std::optional<double> number = SearchCriteria::parseThreshold(part);
        if (!number)
            return std::nullopt;
        numbers << *number;
    }
    return numbers;
}

// "harsh-braking=2,jolt=1": the kinds a recording holds, in the kinds' order.
QString eventCountsText(const DrivingEventCounts& counts) {
    QStringList kinds;
    for (const DrivingEventKind kind : DrivingEventNames::allKinds())
        if (counts.of(kind) > 0)
            kinds << QStringLiteral("%1=%2").arg(DrivingEventNames::kindName(kind)).arg(counts.of(kind));
    return kinds.join(QLatin1Char(','));
}

constexpr const char* kUsage =
    "usage: trevano-cli search --db PATH|URL [--kinds normal,event,manual,parking] [--from T] [--to T] "
    "[--g X,Y,Z] [--speed S] [--layout NAME] [--views 1|2|3|4+] [--vehicle NAME]... [--near LAT,LON "
    "--radius-m R | --bbox SOUTH,WEST,NORTH,EAST] [--path-map LIBRARY_PREFIX=LOCAL_PREFIX]... [--event "
    "KIND[:MIN][,KIND[:MIN]]...] [--starts-or-ends-at PLACE] [--not-parked-at PLACE]...\n"
    "  T is a date YYYY-MM-DD (the recording's own date) or a date-time YYYY-MM-DDTHH:MM[:SS][Z] (GPS "
    "time: UTC with Z, else this computer's time)\n";

std::optional<SearchViewCount> viewCount(const QString& text) {
    if (text == QLatin1String("1"))
        return SearchViewCount::One;
    if (text == QLatin1String("2"))
        return SearchViewCount::Two;
    if (text == QLatin1String("3"))
        return SearchViewCount::Three;
    if (text == QLatin1String("4+"))
        return SearchViewCount::FourOrMore;
    return std::nullopt;
}

} // namespace

// search --db PATH [--kinds normal,event,manual,parking] [--from YYYY-MM-DD] [--to YYYY-MM-DD]
//        [--g X,Y,Z] [--speed S] [--layout NAME] [--views 1|2|3|4+]: one fname per line, in
//        the order the library returns them. The layout and the views are read from each
//        recording's path and the folder it lies in.
// A name holding a line break, an escape or a direction override is printed with those
// characters escaped, so each line is one recording and reads as what the name holds.
int runSearch(const QStringList& arguments) {
    QTextStream err(stderr);
    QTextStream out(stdout);
    QString database_path;
    SearchCriteria criteria;
    std::optional<TypedTime> from, to;
    std::optional<QList<double>> near, bbox;
    std::optional<double> radius_m;
    LibraryPathMap path_map;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& option = arguments[i];
        if (i + 1 >= arguments.size()) {
            err << "trevano-cli search: '" << option << "' needs a value\n";
            return 2;
        }
        const QString value = arguments[++i];
        if (option == QLatin1String("--db")) {
            database_path = value;
        } else if (option == QLatin1String("--kinds")) {
            criteria.kind_filter = true;
            for (const QString& kind : value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                if (kind == QLatin1String("normal"))
                    criteria.normal = true;
                else if (kind == QLatin1String("event"))
                    criteria.event = true;
                else if (kind == QLatin1String("manual"))
                    criteria.manual = true;
                else if (kind == QLatin1String("parking"))
                    criteria.parking = true;
                else {
                    err << "trevano-cli search: unknown kind '" << DisplayName::singleLine(kind)
                        << "' (normal, event, manual, parking)\n";
                    return 2;
                }
            }
        } else if (option == QLatin1String("--layout")) {
            const QStringList layouts = CardLayoutRegistry::standard().names();
            if (!layouts.contains(value)) {
                err << "trevano-cli search: unknown layout '" << DisplayName::singleLine(value) << "' ("
                    << layouts.join(QStringLiteral(", ")) << ")\n";
                return 2;
            }
            criteria.layout = value;
        } else if (option == QLatin1String("--views")) {
            const std::optional<SearchViewCount> views = viewCount(value);
            if (!views) {
                err << "trevano-cli search: --views needs 1, 2, 3 or 4+, not '"
                    << DisplayName::singleLine(value) << "'\n";
                return 2;
            }
            criteria.views = *views;
        } else if (option == QLatin1String("--from") || option == QLatin1String("--to")) {
            const std::optional<TypedTime> typed = parseTime(value);
            if (!typed) {
                err << "trevano-cli search: " << option
                    << " needs a date YYYY-MM-DD or a date-time YYYY-MM-DDTHH:MM[:SS][Z], not '"
                    << DisplayName::singleLine(value) << "'\n";
                return 2;
            }
            (option == QLatin1String("--from") ? from : to) = typed;
        } else if (option == QLatin1String("--vehicle")) {
            if (value.trimmed().isEmpty()) {
                err << "trevano-cli search: --vehicle needs a name\n";
                return 2;
            }
            criteria.vehicles << value;
        } else if (option == QLatin1String("--near")) {
            near = parseNumbers(value, 2);
            if (!near) {
                err << "trevano-cli search: --near needs LATITUDE,LONGITUDE in degrees, not '"
                    << DisplayName::singleLine(value) << "'\n";
                return 2;
            }
        } else if (option == QLatin1String("--radius-m")) {
            radius_m = SearchCriteria::parseThreshold(value);
            if (!radius_m || *radius_m <= 0) {
                err << "trevano-cli search: --radius-m needs a distance in metres greater than 0, not '"
                    << DisplayName::singleLine(value) << "'\n";
                return 2;
            }
        } else if (option == QLatin1String("--bbox")) {
            bbox = parseNumbers(value, 4);
            if (!bbox) {
                err << "trevano-cli search: --bbox needs SOUTH,WEST,NORTH,EAST in degrees, not '"
                    << DisplayName::singleLine(value) << "'\n";
                return 2;
            }
        } else if (option == QLatin1String("--path-map")) {
            const std::optional<LibraryPathMap::Rule> rule = LibraryPathMap::parseRule(value);
            if (!rule) {
                err << "trevano-cli search: --path-map takes LIBRARY_PREFIX=LOCAL_PREFIX, e.g. "
                       "/srv/fleet/=/mnt/fleet/\n";
                return 2;
            }
            path_map.add(*rule);
        } else if (option == QLatin1String("--event")) {
            QString problem;
            const std::optional<QList<SearchEventCondition>> events =
                SearchEventCondition::parseList(value, &problem);
            if (!events) {
                err << "trevano-cli search: --event: " << problem << "\n";
                return 2;
            }
            criteria.events << *events;
        } else if (option == QLatin1String("--starts-or-ends-at") || option == QLatin1String("--not-parked-at")) {
            const NamedPlacesLoad places = NamedPlaceStore().load();
            if (!places.ok()) {
                err << "trevano-cli search: " << DisplayName::singleLine(places.error) << "\n";
                return 1;
            }
            const NamedPlace* place = places.places.find(value);
            if (!place) {
                err << "trevano-cli search: " << option << ": no place is named '" << DisplayName::singleLine(value)
                    << "' (trevano-cli places list shows them)\n";
                return 2;
            }
            if (option == QLatin1String("--starts-or-ends-at"))
                criteria.starts_or_ends_at = *place;
            else
                criteria.not_parked_at << *place;
        } else if (option == QLatin1String("--g")) {
            const QStringList parts = value.split(QLatin1Char(','));
            std::optional<double> x, y, z;
            if (parts.size() == 3) {
                x = SearchCriteria::parseThreshold(parts[0]);
                y = SearchCriteria::parseThreshold(parts[1]);
                z = SearchCriteria::parseThreshold(parts[2]);
            }
            if (!x || !y || !z) {
                err << "trevano-cli search: --g needs three numbers X,Y,Z in g, not '" << value << "'\n";
                return 2;
            }
            criteria.gsensor_filter = true;
            criteria.gx_above = *x;
            criteria.gy_above = *y;
            criteria.gz_above = *z;
        } else if (option == QLatin1String("--speed")) {
            const auto speed = SearchCriteria::parseThreshold(value);
            if (!speed) {
                err << "trevano-cli search: --speed needs a number of miles per hour, not '" << value
                    << "'\n";
                return 2;
            }
            criteria.speed_filter = true;
            criteria.speed_above_mph = *speed;
        } else {
            err << "trevano-cli search: unknown option '" << option << "'\n";
            return 2;
        }
    }
    if (database_path.isEmpty()) {
        err << kUsage;
        return 2;
    }
    if (near.has_value() != radius_m.has_value()) {
        err << "trevano-cli search: --near and --radius-m go together (a point and a distance)\n";
        return 2;
    }
    if (near && bbox) {
        err << "trevano-cli search: search near a point or inside a box, not both\n";
        return 2;
    }
    if (near)
        criteria.place = SearchPlace::circle((*near)[0], (*near)[1], *radius_m);
    if (bbox)
        criteria.place = SearchPlace::rectangle(GeoBox{(*bbox)[0], (*bbox)[1], (*bbox)[2], (*bbox)[3]});
    if (const QString problem = criteria.place.problem(); !problem.isEmpty()) {
        err << "trevano-cli search: " << problem << "\n";
        return 2;
    }
    if ((from && from->isDateOnly() && (!to || to->isDateOnly())) || (!from && to && to->isDateOnly())) {
        // Dates alone: the recordings' own dates, as the search form's date range.
        criteria.date_filter = true;
        // An open end of the range reaches as far as any recording can.
        criteria.from = from ? from->date : QDate(1899, 12, 30);
        criteria.to = to ? to->date : QDate(9999, 12, 31);
        if (criteria.to < criteria.from) {
            err << "Check to Start and End Time.\n";
            return 2;
        }
    } else if (from || to) {
        // A date-time: the GPS time; a date beside it is the whole day, on this computer's clock.
        criteria.time_filter = true;
        criteria.from_time = !from                ? QDateTime::fromMSecsSinceEpoch(0, Qt::UTC)
                             : from->isDateOnly() ? QDateTime(from->date, QTime(0, 0))
                                                  : from->date_time;
        criteria.to_time = !to ? QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC)
                           : to->isDateOnly() ? QDateTime(to->date, QTime(23, 59, 59, 999))
                                              : to->date_time;
        if (criteria.to_time < criteria.from_time) {
            err << "Check to Start and End Time.\n";
            return 2;
        }
    }
    try {
        std::optional<Library> library = openLibraryToRead(database_path, err);
        if (!library)
            return 1;
        if (!library->requireLibraryTables()) {
            err << LibraryMessages::noRows() << " (" << library->address().displayText()
                << " holds no table yet)\n";
            return 1;
        }
        library->setPathMap(path_map);
        const bool names_vehicles = library->address().isServer();
        for (const auto& recording : library->search(criteria)) {
            if (!path_map.isEmpty()) {
                const RecordingLocation location = library->locate(recording);
                if (!location.reachable)
                    err << DisplayName::singleLine(location.problem) << "\n";
            }
            if (!names_vehicles) {
                out << DisplayName::singleLine(recording.fname);
            } else {
                out << DisplayName::singleLine(recording.vehicle) << '\t'
                    << DisplayName::singleLine(QDir::toNativeSeparators(path_map.localPath(recording.filePath())))
                    << '\t'
                    << QDateTime::fromMSecsSinceEpoch(recording.start_utc_ms, Qt::UTC).toString(Qt::ISODateWithMs);
            }
            if (criteria.needsDrivingEvents())
                out << '\t' << eventCountsText(recording.event_counts.value_or(DrivingEventCounts{}));
            out << "\n";
        }
        return 0;
    } catch (const DatabaseError& error) {
        err << "trevano-cli search: " << error.message() << "\n";
        return 1;
    }
}

} // namespace trevano::cli
