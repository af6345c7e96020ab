#pragma once

#include "core/library/SearchEventCondition.h"
#include "core/library/SearchPlace.h"
#include "core/places/NamedPlace.h"
#include "core/sensor/SensorUnits.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace trevano {

// How many views (cameras) of one recording the search asks for.
enum class SearchViewCount { Any, One, Two, Three, FourOrMore };

// What the search form asks for; each filter applies only when enabled.
struct SearchCriteria {
    bool kind_filter = false;
    bool all_kinds = false;
    bool normal = false; // "Const", evttype 0
    bool event = false;  // "Event", evttype 1
    bool manual = false; // "Manual", evttype 3
    // A camera's parking recording: stored as evttype 0, told apart from "Const" by the
    // name or folder its camera gives it. "Const" keeps them (it is all of evttype 0);
    // Parking without "Const" is those alone.
    bool parking = false;

    bool date_filter = false;
    QDate from;
    QDate to;

    // One G-sensor sample above all three thresholds at once (g, signed, strictly above).
    bool gsensor_filter = false;
    double gx_above = 0, gy_above = 0, gz_above = 0;

    // Any valid GPS sample faster than this (miles per hour).
    bool speed_filter = false;
    double speed_above_mph = 0;

    // The camera layout whose names the recording carries: a layout rule's short name
    // ("novatek", "tesla", …); empty for any.
    QString layout;
    // The number of views the layout rules join into the recording in its folder.
    SearchViewCount views = SearchViewCount::Any;

    // Recordings of these vehicles only (names as the library holds them); empty for every
    // vehicle.
    QStringList vehicles;

    // Recordings whose time overlaps [from_time, to_time]: the GPS time (UTC) where the
    // camera gave one, else the camera's own clock read in this computer's time zone.
    bool time_filter = false;
    QDateTime from_time;
    QDateTime to_time;

    // Recordings with a valid fix inside the place.
    SearchPlace place;

    // Recordings holding a driving event of one of these kinds (each with its least peak,
    // where given), as the build detected them; empty for any.
    QList<SearchEventCondition> events;

    // Recordings whose first or last valid fix lies in this place (one of the user's named
    // places): those that start or end there.
    std::optional<NamedPlace> starts_or_ends_at;
    // Recordings that did not stay in any of these places: a recording whose first and last
    // valid fixes both lie in one of them (parked at home all along) is left out. One with
    // no valid fix is kept (nothing says where it was).
    QList<NamedPlace> not_parked_at;

    // Whether a condition needs what only the vehicle, time and place facts of a library
    // hold (a file built by an older Trevano has none).
    bool needsRecordingFacts() const { return !vehicles.isEmpty() || time_filter || place.isSet(); }
    // Whether a condition needs the events a library keeps (a file built before Trevano
    // found events has none).
    bool needsDrivingEvents() const { return !events.isEmpty(); }

    // A threshold as typed in the search form ("." as decimal point; blanks around it
    // allowed); none when it is not a number.
    static std::optional<double> parseThreshold(const QString& text);
    // A speed threshold typed in the unit the user reads speeds in, in the unit the
    // library stores (miles per hour): 100 km/h search above 62.137... mph.
    static double speedThresholdMph(double typed, SpeedUnit unit);
};

} // namespace trevano
