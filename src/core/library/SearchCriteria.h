#pragma once

#include <QDate>

namespace trevano {

// What the search form asks for; each filter applies only when enabled.
struct SearchCriteria {
    bool kind_filter = false;
    bool all_kinds = false;
    bool normal = false; // "Const", evttype 0
    bool event = false;  // "Event", evttype 1
    bool manual = false; // "Manual", evttype 3

    bool date_filter = false;
    QDate from;
    QDate to;

    // One G-sensor sample above all three thresholds at once (g, signed, strictly above).
    bool gsensor_filter = false;
    double gx_above = 0, gy_above = 0, gz_above = 0;

    // Any valid GPS sample faster than this (miles per hour).
    bool speed_filter = false;
    double speed_above_mph = 0;
};

} // namespace trevano
