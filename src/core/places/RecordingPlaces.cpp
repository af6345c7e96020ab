/*
 * Finds the named place a recording starts in and the one it ends in, from its first and last
 * usable fixes. It then answers whether a given name is at either end or at both. Names are
 * compared trimmed and without regard to case, as NamedPlaces does.
 */
#include "core/places/RecordingPlaces.h"

#include "core/places/NamedPlaces.h"

namespace trevano {

namespace {

// Places that come from NamedPlaces were stored trimmed, so only the name asked for is trimmed
// here.
bool named(const std::optional<NamedPlace>& place, const QString& name) {
    return place && place->name.compare(name.trimmed(), Qt::CaseInsensitive) == 0;
}

bool usable(const GpsFix& fix) {
    return fix.isValid() && GpsFix::isOnTheGlobe(fix.latitude_deg, fix.longitude_deg);
}

// Copies the place so the result does not point into a list that may change later.
std::optional<NamedPlace> placeOf(const GpsFix& fix, const NamedPlaces& places) {
    if (const NamedPlace* place = places.placeAt(fix.latitude_deg, fix.longitude_deg))
        return *place;
    return std::nullopt;
}

} // namespace

bool RecordingPlaces::startsOrEndsAt(const QString& name) const {
    return named(starts_at, name) || named(ends_at, name);
}

bool RecordingPlaces::staysAt(const QString& name) const {
    return named(starts_at, name) && named(ends_at, name);
}

RecordingPlaces RecordingPlaces::of(const std::vector<GpsFix>& fixes, const NamedPlaces& places) {
    RecordingPlaces result;
    // With no places, both ends stay empty and the fixes are not scanned.
    if (places.empty())
        return result;
    // Fixes come in time order: the first and last valid ones are the recording's ends.
    for (const GpsFix& fix : fixes) {
        if (usable(fix)) {
            result.starts_at = placeOf(fix, places);
            break;
        }
    }
    // Scanning back from the end finds the last usable fix. With no usable fix both ends stay
    // empty; with one usable fix, that fix decides both ends.
    for (auto it = fixes.rbegin(); it != fixes.rend(); ++it) {
        if (usable(*it)) {
            result.ends_at = placeOf(*it, places);
            break;
        }
    }
    return result;
}

} // namespace trevano
