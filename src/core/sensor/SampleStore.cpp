#include "core/sensor/SampleStore.h"

#include <algorithm>

namespace trevano {

SampleStore::SampleStore()
    : m_slots(kCapacity) {}

void SampleStore::setSampleCount(std::uint32_t count) {
    m_sample_count = std::min<std::uint32_t>(count, kCapacity);
}

void SampleStore::clear() {
    std::fill(m_slots.begin(), m_slots.end(), Slot{});
    m_sample_count = 0;
}

} // namespace trevano
