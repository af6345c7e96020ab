#include "core/telemetry/NmeaFixBuilder.h"

#include <algorithm>

namespace trevano {

namespace {

constexpr std::uint32_t kMsPerDay = 24u * 3600 * 1000;

} // namespace

bool NmeaFixBuilder::joinsPending(const NmeaSentence& sentence, std::uint32_t time_ms) const {
    const std::optional<NmeaSentence>& same_type = sentence.type == NmeaSentenceType::Rmc ? m_rmc : m_gga;
    const std::optional<NmeaSentence>& other = sentence.type == NmeaSentenceType::Rmc ? m_gga : m_rmc;
    if (same_type || !other)
        return false;
    // Sentences of one fix carry one UTC time; without a fix some receivers leave the time
    // empty, and then only the moment they were written ties them.
    if (other->time_of_day_ms || sentence.time_of_day_ms)
        return other->time_of_day_ms == sentence.time_of_day_ms;
    return m_time_ms == time_ms;
}

void NmeaFixBuilder::add(const NmeaSentence& sentence, std::uint32_t time_ms) {
    if (!joinsPending(sentence, time_ms)) {
        flush();
        m_time_ms = time_ms;
    }
    if (sentence.type == NmeaSentenceType::Rmc) {
        m_rmc = sentence;
        if (sentence.date && sentence.time_of_day_ms) {
            m_date = sentence.date;
            m_date_time_of_day_ms = *sentence.time_of_day_ms;
        }
    } else {
        m_gga = sentence;
    }
}

std::size_t NmeaFixBuilder::fixCount() const {
    return m_fixes.size() + (m_rmc || m_gga ? 1 : 0);
}

void NmeaFixBuilder::flush() {
    if (!m_rmc && !m_gga)
        return;
    GpsFix fix;
    fix.time_ms = m_time_ms;
    // RMC says whether the receiver had a fix; GGA decides only when it is alone.
    const NmeaSentence& main = m_rmc ? *m_rmc : *m_gga;
    fix.validity = main.validity;
    if (fix.isValid()) {
        fix.latitude_deg = *main.latitude_deg;
        fix.longitude_deg = *main.longitude_deg;
        fix.speed_mps = main.speed_mps;
        fix.course_deg = main.course_deg;
        if (m_gga && m_gga->isValid())
            fix.altitude_m = m_gga->altitude_m;
    }
    if (m_rmc) {
        fix.utc_ms = m_rmc->utcMs();
    } else if (m_date && m_gga->time_of_day_ms) {
        // A time of day well before the dated one is of the next day (past midnight).
        const std::uint32_t time = *m_gga->time_of_day_ms;
        const bool next_day = time + kMsPerDay / 2 < m_date_time_of_day_ms;
        NmeaSentence dated = *m_gga;
        dated.date = next_day ? m_date->addDays(1) : *m_date;
        fix.utc_ms = dated.utcMs();
    }
    m_fixes.push_back(fix);
    m_rmc.reset();
    m_gga.reset();
}

std::vector<GpsFix> NmeaFixBuilder::finish() {
    flush();
    std::stable_sort(m_fixes.begin(), m_fixes.end(),
                     [](const GpsFix& a, const GpsFix& b) { return a.time_ms < b.time_ms; });
    return std::move(m_fixes);
}

} // namespace trevano
