#pragma once

#include <QStringList>

namespace trevano {

// The recorder's time zones, in the order of their stored index (0 = GMT −12:00,
// 12 = GMT, 24 = GMT +12:00).
class TimeZoneList {
public:
    static constexpr int kCount = 25;
    static const QStringList& names();
    // Empty when the index is outside the list.
    static QString nameAt(int index);
};

} // namespace trevano
