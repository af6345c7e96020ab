#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>

namespace trevano {

// Converts UTC date-times to the machine's local time with the zone's daylight-saving
// rule for that date, formatted "yy-mm-dd hh:nn:ss".
//
// Asking the system for every GPS fix costs a file-system check of the zone each time,
// so the offset is kept for the quarter hour it was asked for: zone offsets are whole
// quarter hours and change only at quarter-hour instants. One converter per decoding
// run, so a zone change between runs is seen.
class LocalTimeConverter {
public:
    QString localText(const QDateTime& utc);

private:
    static constexpr std::int64_t kBlockSeconds = 15 * 60;
    std::int64_t m_block = -1;
    int m_offset_seconds = 0;
};

} // namespace trevano
