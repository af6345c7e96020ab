#pragma once

#include "core/events/DrivingEvent.h"

#include <QList>
#include <QString>

#include <optional>

namespace trevano {

// One kind of driving event a searched recording must hold, at least as strong as a
// minimum where one is given: g for braking, acceleration, turns and jolts, seconds for
// stops and GPS outages, km/h for speeding (whatever unit the event was kept in).
struct SearchEventCondition {
    DrivingEventKind kind = DrivingEventKind::HarshBraking;
    std::optional<double> min_peak;

    bool operator==(const SearchEventCondition&) const = default;

    // "harsh-braking", "harsh-braking:0.45", "jolt,stop:120", "speeding:75mph": kinds as the
    // events command names them, each with an optional minimum (a speed in km/h unless
    // followed by mph). Nothing, with *error set to a sentence, when the text is not such
    // a list.
    static std::optional<QList<SearchEventCondition>> parseList(const QString& text, QString* error);
    // The list as parseList reads it (speeds in km/h).
    static QString listText(const QList<SearchEventCondition>& conditions);
};

} // namespace trevano
