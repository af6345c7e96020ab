// Feeds arbitrary sample bytes to the decoder: the input is cut into slots of up to 128
// bytes (the first byte of each choosing 'M', 'G' or raw), decoded in both decimal modes,
// and the GPS timeline built; also the field splitter on the raw text.

#include "core/sensor/GpsTimeline.h"
#include "core/sensor/RecorderTextFields.h"
#include "core/sensor/SensorSampleDecoder.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace trevano;
    // A store of its own for every input; each slot takes at least one input byte.
    const auto store = std::make_unique<SampleStore>();
    std::size_t slot = 0;
    std::size_t at = 0;
    std::uint32_t time_ms = 0;
    while (at < size) {
        const std::uint8_t selector = data[at++];
        const std::size_t length = std::min<std::size_t>(size - at, 1 + selector % 128);
        store->setSampleCount(static_cast<std::uint32_t>(slot + 1));
        auto& s = store->slot(slot++);
        std::memcpy(s.data.data(), data + at, length);
        s.data[0] = selector < 100 ? 'M' : selector < 220 ? 'G' : s.data[0];
        time_ms += selector * 37u;
        s.time_ms = time_ms;
        at += length;
    }
    store->setSampleCount(static_cast<std::uint32_t>(slot));
    for (DecimalCommaMode mode : {DecimalCommaMode::Point, DecimalCommaMode::Comma}) {
        GSensorList g;
        GpsList gps;
        const SensorDecodeResult r = SensorSampleDecoder::decode(*store, mode, g, gps);
        if (!r.ok() && r.failed_slot >= slot)
            std::abort();
        GpsTimeline timeline;
        timeline.build(gps);
        for (const GpsInfo& info : gps)
            for (std::size_t second : {info.time_ms / 1000u, info.time_ms / 1000u + 1})
                (void)timeline.at(second, gps).status;
        (void)timeline.at(timeline.placedSeconds(), gps).status;
    }
    RecorderTextFields::split(reinterpret_cast<const char*>(data), size);
    return 0;
}
