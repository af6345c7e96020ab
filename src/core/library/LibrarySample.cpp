#include "core/library/LibrarySample.h"

#include "core/sensor/SensorUnits.h"

#include <QByteArray>
#include <QList>

#include <array>
#include <cmath>

namespace trevano {

namespace {

constexpr int kGSensorRecordBytes = 18;
constexpr int kGpsRecordBytes = 128;

// Pieces of a GPS record's text, split at commas, CR and LF; empty pieces do not count.
enum GpsPiece {
    kStatus = 2,
    kLatitude = 3,
    kLatitudeHemisphere = 4,
    kLongitude = 5,
    kLongitudeHemisphere = 6,
    kSpeedKnots = 7,
    kPieceCount = 8
};

QList<QByteArray> gpsPieces(QByteArrayView record) {
    QByteArrayView text = record.sliced(1, std::min<qsizetype>(record.size() - 1, kGpsRecordBytes - 1));
    const qsizetype end = text.indexOf('\0');
    if (end >= 0)
        text = text.first(end);
    QList<QByteArray> pieces;
    QByteArray piece;
    for (char byte : text) {
        if (byte == ',' || byte == '\r' || byte == '\n') {
            if (!piece.isEmpty())
                pieces << piece;
            piece.clear();
        } else {
            piece += byte;
        }
    }
    if (!piece.isEmpty())
        pieces << piece;
    return pieces;
}

// Degrees and minutes from their character ranges, as the recorder writes them
// ("ddmm.mmmm" / "dddmm.mmmm"); none when either part is not a number.
std::optional<double> coordinate(const QByteArray& piece, int degree_digits, char positive_hemisphere,
                                 const QByteArray& hemisphere) {
    bool degrees_ok = false;
    bool minutes_ok = false;
    const double degrees = piece.left(degree_digits).toDouble(&degrees_ok);
    const double minutes = piece.mid(degree_digits, 7).toDouble(&minutes_ok);
    if (!degrees_ok || !minutes_ok)
        return std::nullopt;
    const double value = degrees + minutes / 60.0;
    return hemisphere.startsWith(positive_hemisphere) ? value : -value;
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
    if (record.isEmpty())
        return std::nullopt;
    LibrarySample sample;
    if (record.front() == char(SampleType::GSensor)) {
        // Bytes past a short record read as 0, as if copied into a zero-filled buffer.
        const auto count = [&record](int index) {
            return index < record.size() && index < kGSensorRecordBytes
                       ? static_cast<unsigned char>(record[index])
                       : static_cast<unsigned char>(0);
        };
        sample.type = SampleType::GSensor;
        sample.gx = acceleration(count(1));
        sample.gy = acceleration(count(2));
        sample.gz = acceleration(count(3));
        return sample;
    }
    if (record.front() != char(SampleType::Gps))
        return std::nullopt;

    const QList<QByteArray> pieces = gpsPieces(record);
    if (pieces.size() < kPieceCount || pieces[kStatus] != "A")
        return std::nullopt;
    const auto latitude = coordinate(pieces[kLatitude], 2, 'N', pieces[kLatitudeHemisphere]);
    const auto longitude = coordinate(pieces[kLongitude], 3, 'E', pieces[kLongitudeHemisphere]);
    bool speed_ok = false;
    const double knots = pieces[kSpeedKnots].toDouble(&speed_ok);
    if (!latitude || !longitude || !speed_ok)
        return std::nullopt;
    sample.type = SampleType::Gps;
    sample.speed_mph = speedMph(knots);
    sample.latitude = storedCoordinate(*latitude);
    sample.longitude = storedCoordinate(*longitude);
    return sample;
}

} // namespace trevano
