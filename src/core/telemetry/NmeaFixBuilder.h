#pragma once

#include "core/telemetry/GpsFix.h"
#include "core/telemetry/NmeaSentence.h"

#include <QDate>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace trevano {

// Fixes from a stream of RMC and GGA sentences. A receiver writes both for every fix with
// the same UTC time: they make one fix, its position, speed, course and date from RMC and
// its altitude from GGA. A GGA sentence alone makes a fix too, dated by the last RMC date.
//
//     NmeaFixBuilder builder;
//     for (const auto& [text, time_ms] : lines)
//         if (const auto s = NmeaSentence::parse(text)) builder.add(*s, time_ms);
//     telemetry.fixes = builder.finish();
class NmeaFixBuilder {
public:
    // time_ms: when the sentence was written, from the recording's start. The fix takes
    // the time of its first sentence.
    void add(const NmeaSentence& sentence, std::uint32_t time_ms);
    // Fixes made so far, the one being assembled included.
    std::size_t fixCount() const;
    // Every fix, in time order (sentences written out of order are sorted, stably).
    std::vector<GpsFix> finish();

private:
    bool joinsPending(const NmeaSentence& sentence, std::uint32_t time_ms) const;
    void flush();

    std::optional<NmeaSentence> m_rmc;
    std::optional<NmeaSentence> m_gga;
    std::uint32_t m_time_ms = 0;
    // The last date an RMC sentence gave, and its time of day, to date GGA-only fixes.
    std::optional<QDate> m_date;
    std::uint32_t m_date_time_of_day_ms = 0;
    std::vector<GpsFix> m_fixes;
};

} // namespace trevano
