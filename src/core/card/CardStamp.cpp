#include "core/card/CardStamp.h"

namespace trevano {

QDateTime CardStamp::fromMatch(const QRegularExpressionMatch& match, int first_group) {
    const auto field = [&](int offset) { return match.captured(first_group + offset).toInt(); };
    const QDate date(field(0), field(1), field(2));
    const QTime clock(field(3), field(4), field(5));
    if (!date.isValid() || !clock.isValid())
        return {};
    return QDateTime(date, clock);
}

} // namespace trevano
