#include "core/library/LibrarySample.h"

#include "core/sensor/SensorRecordCodec.h"
#include "core/sensor/SensorUnits.h"

#include <QByteArray>

#include <array>
#include <cmath>

namespace trevano {

namespace {

// A valid fix has at least the pieces up to its speed.
constexpr int kPiecesOfValidFix = SensorRecordCodec::kSpeedKnots + 1;

std::optional<double> number(const QByteArray& text) {
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

} // namespace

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
    const QList<QByteArray> pieces = Codec::gpsPieces(record);
    if (pieces.size() < kPiecesOfValidFix || pieces[Codec::kStatus] != "A")
        return std::nullopt;
    const auto latitude = Codec::coordinate(pieces[Codec::kLatitude], pieces[Codec::kLatHemisphere],
                                            Codec::Axis::Latitude, number);
    const auto longitude = Codec::coordinate(pieces[Codec::kLongitude], pieces[Codec::kLonHemisphere],
                                             Codec::Axis::Longitude, number);
    const auto knots = number(pieces[Codec::kSpeedKnots]);
    if (!latitude || !longitude || !knots)
        return std::nullopt;
    sample.type = SampleType::Gps;
    sample.speed_mph = speedMph(*knots);
    sample.latitude = storedCoordinate(*latitude);
    sample.longitude = storedCoordinate(*longitude);
    return sample;
}

} // namespace trevano
