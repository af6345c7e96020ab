/*
 * Formats a millisecond time as zero-padded hours, minutes and seconds: 3725000 ms gives
 * "01:02:05", and 100 hours gives "100:00:00".
 */
#include "core/playback/PlayTime.h"

namespace trevano {

QString PlayTime::format(std::uint32_t time_ms) {
    const std::uint32_t hours = time_ms / 3600000;
    const std::uint32_t minutes = time_ms / 60000 % 60;
    const std::uint32_t seconds = time_ms / 1000 % 60;
    return QStringLiteral("%1:%2:%3")
        .arg(hours, 2, 10, QLatin1Char('0'))
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds, 2, 10, QLatin1Char('0'));
}

} // namespace trevano
