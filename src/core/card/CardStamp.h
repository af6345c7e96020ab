#pragma once

#include <QDateTime>
#include <QRegularExpressionMatch>

namespace trevano {

// The local start time a camera writes into a name, from the fields its pattern captured.
class CardStamp {
public:
    // Captures first_group.. first_group+5 as year, month, day, hour, minute, second; an
    // invalid time when any is out of range (a name "2023_1399_…" is no recording's).
    static QDateTime fromMatch(const QRegularExpressionMatch& match, int first_group);
};

} // namespace trevano
