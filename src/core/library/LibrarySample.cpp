#include "core/library/LibrarySample.h"

#include "core/sensor/SensorRecordCodec.h"
#include "core/sensor/SensorUnits.h"
#include "core/sensor/TelemetryLists.h"
#include "core/telemetry/Telemetry.h"

#include <QByteArray>

#include <array>
#include <cmath>

namespace trevano {

double LibrarySample::acceleration(unsigned char count) {
    // The stored value is the four-decimal text of the acceleration read back; there are
    // only 256 counts, so each is converted once.
    static const std::array<double, 256> kStored = [] {
        std::array<double, 256> table{};
        for (int b = 0; b < 256; ++b)
            table[std::size_t(b)] =
                QByteArray::number(SensorUnits::gFromCount(static_cast<std::uint8_t>(b)), 'f', 4).toDouble();
        return table;
    }();
    return kStored[count];
}

double LibrarySample::speedMph(double knots) {
    // The same conversion as the information panel, so the library and the panel agree.
    const std::optional<std::int32_t> mph = SensorUnits::mphFromKnots(knots);
    return mph ? double(*mph) : std::trunc(knots * 1.151);
}

double LibrarySample::storedCoordinate(double degrees) {
    return QByteArray::number(degrees, 'g', 15).toDouble();
}

LibrarySample LibrarySample::fromAcceleration(const AccelerationSample& a) {
    LibrarySample sample;
    sample.type = SampleType::GSensor;
    // Four decimals, as the recorder's counts are stored.
    const auto stored = [](double g) {
        return std::isfinite(g) ? QByteArray::number(g, 'f', 4).toDouble() : 0.0;
    };
    sample.gx = stored(a.x_g);
    sample.gy = stored(a.y_g);
    sample.gz = stored(a.z_g);
    return sample;
}

std::optional<LibrarySample> LibrarySample::fromFix(const GpsFix& fix) {
    if (!fix.isValid() || !std::isfinite(fix.latitude_deg) || !std::isfinite(fix.longitude_deg))
        return std::nullopt;
    LibrarySample sample;
    sample.type = SampleType::Gps;
    sample.speed_mph = fix.speed_mps ? double(TelemetryLists::milesPerHour(*fix.speed_mps)) : 0.0;
    sample.latitude = storedCoordinate(fix.latitude_deg);
    sample.longitude = storedCoordinate(fix.longitude_deg);
    return sample;
}

std::vector<std::optional<LibrarySample>> LibrarySample::rowsOf(const Telemetry& telemetry) {
    std::vector<std::optional<LibrarySample>> rows;
    rows.reserve(telemetry.fixes.size() + telemetry.acceleration.size());
    std::size_t f = 0;
    std::size_t a = 0;
    while (f < telemetry.fixes.size() || a < telemetry.acceleration.size()) {
        if (a == telemetry.acceleration.size() ||
            (f < telemetry.fixes.size() && telemetry.fixes[f].time_ms <= telemetry.acceleration[a].time_ms)) {
            std::optional<LibrarySample> row = fromFix(telemetry.fixes[f]);
            if (row)
                row->time_ms = telemetry.fixes[f].time_ms;
            rows.push_back(row);
            ++f;
        } else {
            LibrarySample row = fromAcceleration(telemetry.acceleration[a]);
            row.time_ms = telemetry.acceleration[a].time_ms;
            rows.emplace_back(row);
            ++a;
        }
    }
    return rows;
}

std::optional<LibrarySample> LibrarySample::fromRecord(QByteArrayView record) {
    using Codec = SensorRecordCodec;
    LibrarySample sample;
    switch (Codec::kind(record)) {
    case Codec::Kind::GSensor: {
        const auto counts = Codec::axisCounts(record);
        sample.type = SampleType::GSensor;
        sample.gx = acceleration(counts[0]);
        sample.gy = acceleration(counts[1]);
        sample.gz = acceleration(counts[2]);
        return sample;
    }
    case Codec::Kind::Gps:
        break;
    case Codec::Kind::Other:
        return std::nullopt;
    }
    const std::optional<Codec::PiecesFix> fix = Codec::piecesFix(record);
    if (!fix)
        return std::nullopt;
    sample.type = SampleType::Gps;
    sample.speed_mph = speedMph(fix->knots);
    sample.latitude = storedCoordinate(fix->latitude_deg);
    sample.longitude = storedCoordinate(fix->longitude_deg);
    return sample;
}

} // namespace trevano
