#pragma once

#include "core/sensor/SensorSampleFormat.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace trevano {

// The samples of the open recording's data track, one slot per sample: the sensor track
// reader fills it, the decoder and the per-frame lookup read it. There are as many slots
// as the longest recording read into the store needed, so a recording of any length is
// held whole; a slot the reader does not write keeps what it held (zeros when new).
//
// The slots move when the store grows: the per-frame lookup must not run while a
// recording is being read into it (the players are stopped before a recording opens).
class SampleStore {
public:
    // The largest sample, a GPS text, fills a slot; a G-sensor sample its first 18 bytes.
    static constexpr std::size_t kSlotDataBytes = SensorSampleFormat::kGpsSampleBytes;

    struct Slot {
        std::uint32_t time_ms = 0;                       // start of the sample, ms from the recording's start
        std::array<std::uint8_t, kSlotDataBytes> data{}; // as stored in the file, kind byte first
    };

    std::uint32_t sampleCount() const { return m_sample_count; }
    // Sets the number of samples of the recording, adding zero-filled slots when there
    // are fewer. Slots past the count are kept: lowering the count never frees them.
    void setSampleCount(std::uint32_t count);

    // Slots that exist: at least sampleCount(). slot(index) needs index < slotCount().
    std::size_t slotCount() const { return m_slots.size(); }
    Slot& slot(std::size_t index) { return m_slots[index]; }
    const Slot& slot(std::size_t index) const { return m_slots[index]; }

    // Frees every slot and sets the sample count to 0.
    void clear();

private:
    std::vector<Slot> m_slots;
    std::uint32_t m_sample_count = 0;
};

} // namespace trevano
