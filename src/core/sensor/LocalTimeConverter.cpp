#include "core/sensor/LocalTimeConverter.h"

#include <cstdio>

namespace trevano {

QString LocalTimeConverter::localText(const QDateTime& utc) {
    const std::int64_t seconds = utc.toSecsSinceEpoch();
    const std::int64_t block =
        seconds >= 0 ? seconds / kBlockSeconds : (seconds - kBlockSeconds + 1) / kBlockSeconds;
    if (block != m_block || m_block < 0) {
        m_offset_seconds = utc.toLocalTime().offsetFromUtc();
        m_block = block;
    }
    const QDateTime local = utc.addSecs(m_offset_seconds);
    const QDate d = local.date();
    const QTime t = local.time();
    char text[32];
    std::snprintf(text, sizeof text, "%02d-%02d-%02d %02d:%02d:%02d", d.year() % 100, d.month(), d.day(),
                  t.hour(), t.minute(), t.second());
    return QString::fromLatin1(text);
}

} // namespace trevano
