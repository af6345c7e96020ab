#include "core/sensor/SampleStore.h"

namespace trevano {

void SampleStore::setSampleCount(std::uint32_t count) {
    if (count > m_slots.size())
        m_slots.resize(count);
    m_sample_count = count;
}

void SampleStore::clear() {
    std::vector<Slot>().swap(m_slots);
    m_sample_count = 0;
}

} // namespace trevano
