/*
 * Keeps the user's list of named places, checks each place, and converts the list to and from the
 * JSON of the places file. find, remove and the duplicate checks compare names trimmed and without
 * regard to case, so at most one place answers to a name. add and replace trim the stored name and
 * run problemWith before keeping a place. placeAt picks one place among the circles that hold a
 * point. fromJson rebuilds a list by calling add on each entry, so a file obeys the same rules as
 * typed places.
 */
#include "core/places/NamedPlaces.h"

#include "core/common/DisplayName.h"
#include "core/telemetry/GpsFix.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <cmath>

namespace trevano {

namespace {

const QString kPlaces = QStringLiteral("places");
const QString kName = QStringLiteral("name");
const QString kLatitude = QStringLiteral("latitude");
const QString kLongitude = QStringLiteral("longitude");
const QString kRadius = QStringLiteral("radius_m");

} // namespace

// The name is trimmed before checking, so a name of only spaces counts as empty. The length limit
// applies to what add stores.
QString NamedPlaces::problemWith(const NamedPlace& place) {
    const QString name = place.name.trimmed();
    if (name.isEmpty())
        return QStringLiteral("a place needs a name");
    if (name.size() > NamedPlace::kLongestName)
        return QStringLiteral("a place's name may be at most %1 characters long")
            .arg(NamedPlace::kLongestName);
    if (!GpsFix::isOnTheGlobe(place.latitude_deg, place.longitude_deg))
        return QStringLiteral(
            "a place's centre needs a latitude from -90 to 90 and a longitude from -180 to 180");
    // isfinite catches NaN, which fromJson gives for a missing or non-numeric radius and which
    // would pass both comparisons. A radius of 0.5 m or 150000 m is refused.
    if (!std::isfinite(place.radius_m) || place.radius_m < NamedPlace::kLeastRadiusM ||
        place.radius_m > NamedPlace::kGreatestRadiusM)
        return QStringLiteral("a place's radius must be from %1 to %2 m")
            .arg(NamedPlace::kLeastRadiusM)
            .arg(NamedPlace::kGreatestRadiusM);
    return {};
}

QString NamedPlaces::add(NamedPlace place) {
    place.name = place.name.trimmed();
    if (const QString problem = problemWith(place); !problem.isEmpty())
        return problem;
    // find ignores case, so adding "home" while "Home" exists is refused. The message shows the
    // stored spelling.
    if (const NamedPlace* taken = find(place.name))
        return QStringLiteral("there is already a place named \"%1\"")
            .arg(DisplayName::singleLine(taken->name));
    m_places.push_back(std::move(place));
    return {};
}

QString NamedPlaces::replace(const QString& name, NamedPlace place) {
    const NamedPlace* old = find(name);
    if (!old)
        return QStringLiteral("there is no place named \"%1\"").arg(DisplayName::singleLine(name.trimmed()));
    place.name = place.name.trimmed();
    if (const QString problem = problemWith(place); !problem.isEmpty())
        return problem;
    // A match on the old place itself is allowed. This lets a place change its name's case ("home"
    // to "Home"), or keep its name while its circle changes.
    const NamedPlace* taken = find(place.name);
    if (taken && taken != old)
        return QStringLiteral("there is already a place named \"%1\"")
            .arg(DisplayName::singleLine(taken->name));
    // The row is the pointer's offset into the vector. The pointer is still valid because nothing
    // has been added or removed since find, so the new place keeps the old one's row.
    m_places[std::size_t(old - m_places.data())] = std::move(place);
    return {};
}

bool NamedPlaces::remove(const QString& name) {
    const QString wanted = name.trimmed();
    // Names are unique whatever their case, so the first match is the only one and the loop stops
    // there.
    for (auto it = m_places.begin(); it != m_places.end(); ++it) {
        if (it->name.compare(wanted, Qt::CaseInsensitive) == 0) {
            m_places.erase(it);
            return true;
        }
    }
    return false;
}

const NamedPlace* NamedPlaces::find(const QString& name) const {
    const QString wanted = name.trimmed();
    for (const NamedPlace& place : m_places)
        if (place.name.compare(wanted, Qt::CaseInsensitive) == 0)
            return &place;
    return nullptr;
}

const NamedPlace* NamedPlaces::placeAt(double latitude_deg, double longitude_deg) const {
    if (!GpsFix::isOnTheGlobe(latitude_deg, longitude_deg))
        return nullptr;
    const NamedPlace* best = nullptr;
    double best_distance_m = INFINITY;
    for (const NamedPlace& place : m_places) {
        const double distance_m = place.distanceM(latitude_deg, longitude_deg);
        if (distance_m > place.radius_m)
            continue;
        // Example: a point 50 m from Home (radius 100 m) and 2 km from Town (radius 5000 m) lies
        // in both, and Home wins as the smaller circle. Of equal circles the nearer centre wins,
        // and an exact tie keeps the earlier place in the list.
        if (!best || place.radius_m < best->radius_m ||
            (place.radius_m == best->radius_m && distance_m < best_distance_m)) {
            best = &place;
            best_distance_m = distance_m;
        }
    }
    return best;
}

QByteArray NamedPlaces::toJson() const {
    QJsonArray array;
    for (const NamedPlace& place : m_places)
        array.append(QJsonObject{{kName, place.name},
                                 {kLatitude, place.latitude_deg},
                                 {kLongitude, place.longitude_deg},
                                 {kRadius, place.radius_m}});
    // Indented output keeps the file readable and editable by hand; QJsonDocument writes it as
    // UTF-8.
    return QJsonDocument(QJsonObject{{kPlaces, array}}).toJson(QJsonDocument::Indented);
}

std::optional<NamedPlaces> NamedPlaces::fromJson(const QByteArray& bytes, QString* error) {
    QJsonParseError parse;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parse);
    // The message carries Qt's description of the parse error and the byte offset where it was
    // found.
    if (parse.error != QJsonParseError::NoError) {
        *error = QStringLiteral("it is not a list of places (%1 at byte %2)")
                     .arg(parse.errorString())
                     .arg(parse.offset);
        return std::nullopt;
    }
    // Valid JSON that is not an object with a "places" array, such as a bare array, is refused.
    if (!document.isObject() || !document.object().value(kPlaces).isArray()) {
        *error = QStringLiteral("it is not a list of places (no \"places\" array)");
        return std::nullopt;
    }
    NamedPlaces places;
    const QJsonArray array = document.object().value(kPlaces).toArray();
    for (qsizetype i = 0; i < array.size(); ++i) {
        // An element that is not an object reads as an empty object. It then fails for lacking a
        // name instead of being skipped.
        const QJsonObject object = array.at(i).toObject();
        const auto number = [&](const QString& key) {
            const QJsonValue value = object.value(key);
            // A missing or non-numeric coordinate or radius becomes NaN, so problemWith refuses it
            // instead of reading it as 0.
            return value.isDouble() ? value.toDouble() : NAN;
        };
        NamedPlace place;
        place.name = object.value(kName).toString();
        place.latitude_deg = number(kLatitude);
        place.longitude_deg = number(kLongitude);
        place.radius_m = number(kRadius);
        // A duplicate name or an invalid value refuses the whole file. The place is counted from
        // 1, so array index 2 is reported as "place 3 of the list".
        if (const QString problem = places.add(place); !problem.isEmpty()) {
            *error = QStringLiteral("place %1 of the list does not read: %2").arg(i + 1).arg(problem);
            return std::nullopt;
        }
    }
    return places;
}

} // namespace trevano
