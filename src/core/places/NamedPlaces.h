#pragma once

#include "core/places/NamedPlace.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace trevano {

// The user's named places: names are unique whatever their case ("home" is "Home"), kept
// in the order they were added.
class NamedPlaces {
public:
    const std::vector<NamedPlace>& places() const { return m_places; }
    bool empty() const { return m_places.empty(); }

    // Adds a place (its name trimmed); empty when added, else why not: the place does not
    // make sense (problemWith) or its name is taken.
    QString add(NamedPlace place);
    // Puts the place (its name trimmed) where the place of that name (whatever its case)
    // was, in the same row of the list: empty when done, else why not (no such place, the
    // new place does not make sense, or its name is another place's).
    QString replace(const QString& name, NamedPlace place);
    // Removes the place of that name (whatever its case); false when there is none.
    bool remove(const QString& name);
    const NamedPlace* find(const QString& name) const;
    // The place a point lies in: of the circles that hold it the smallest (Home inside Town
    // is Home), of equal ones the one whose centre is nearest. Null when none holds it or
    // the point is not on the globe.
    const NamedPlace* placeAt(double latitude_deg, double longitude_deg) const;

    // Why a place cannot be kept, empty when it can: a name empty or longer than
    // NamedPlace::kLongestName, a centre off the globe, a radius outside 1 m to 100 km.
    static QString problemWith(const NamedPlace& place);

    // The places as the file keeps them: {"places": [{"name", "latitude", "longitude",
    // "radius_m"}, …]} in UTF-8.
    QByteArray toJson() const;
    // Nothing, with *error set, when the bytes are not such a document or a place in it
    // does not make sense.
    static std::optional<NamedPlaces> fromJson(const QByteArray& bytes, QString* error);

private:
    std::vector<NamedPlace> m_places;
};

} // namespace trevano
