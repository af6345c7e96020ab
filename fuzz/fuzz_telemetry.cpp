// Feeds arbitrary files to every native telemetry reader through the registry, the way
// the library and the player ask for a recording's GPS and acceleration. The input is read
// from memory through the byte-source interface, so no run touches the disk and no
// process is started (the fallback tool is left out).

#include "core/sensor/MemoryByteSource.h"
#include "core/telemetry/TelemetryReaderRegistry.h"

#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace trevano;
    MemoryByteSource source(std::span<const std::uint8_t>(data, size));
    const TelemetryResult r = TelemetryReaderRegistry::nativeOnly().read(source);
    if (r.file_size != size || r.bytes_read != source.bytesRead())
        std::abort();
    if (r.bytes_read > 8 * (r.file_size + 1024))
        std::abort(); // reads must stay proportional to the file
    // Every fix and sample comes from bytes of the file: counts stay proportional to it.
    if (r.telemetry.fixes.size() + r.telemetry.acceleration.size() > size)
        std::abort();
    if (r.status == TelemetryStatus::Read && r.telemetry.empty())
        std::abort();
    for (std::size_t i = 1; i < r.telemetry.fixes.size(); ++i)
        if (r.telemetry.fixes[i].time_ms < r.telemetry.fixes[i - 1].time_ms)
            std::abort(); // fixes in time order
    for (std::size_t i = 1; i < r.telemetry.acceleration.size(); ++i)
        if (r.telemetry.acceleration[i].time_ms < r.telemetry.acceleration[i - 1].time_ms)
            std::abort(); // samples in time order
    for (const GpsFix& fix : r.telemetry.fixes)
        if (fix.isValid() && !(fix.latitude_deg >= -90 && fix.latitude_deg <= 90 &&
                               fix.longitude_deg >= -180 && fix.longitude_deg <= 180))
            std::abort(); // a valid fix lies on the globe
    return 0;
}
