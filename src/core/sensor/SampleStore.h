#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace trevano {

// The samples of the open recording's data track, one fixed slot per sample: the sensor
// track reader fills it, the decoder and the per-frame lookup read it, and the player's
// text-track read may refill it. Slots are allocated once; nothing is allocated per sample.
class SampleStore {
public:
    static constexpr std::size_t kCapacity = 11200;
    static constexpr std::size_t kSlotDataBytes = 1024;

    struct Slot {
        std::uint32_t time_ms = 0;                       // start of the sample, ms from the recording's start
        std::array<std::uint8_t, kSlotDataBytes> data{}; // as stored in the file, kind byte first
    };

    SampleStore();

    std::uint32_t sampleCount() const { return m_sample_count; }
    // Clamped to the capacity.
    void setSampleCount(std::uint32_t count);

    Slot& slot(std::size_t index) { return m_slots[index]; }
    const Slot& slot(std::size_t index) const { return m_slots[index]; }

    // Zero-fills every slot and sets the sample count to 0.
    void clear();

private:
    std::vector<Slot> m_slots;
    std::uint32_t m_sample_count = 0;
};

} // namespace trevano
