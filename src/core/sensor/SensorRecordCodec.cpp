#include "core/sensor/SensorRecordCodec.h"

#include "core/sensor/GpsInfo.h"
#include "core/sensor/RecorderTextFields.h"
#include "core/sensor/SensorUnits.h"

namespace trevano {

namespace {

// The GPS text is what follows the kind byte, within the 128 bytes a GPS sample occupies.
constexpr qsizetype kGpsTextBytes = qsizetype(SensorSampleFormat::kGpsSampleBytes) - 1;

std::uint8_t byteAt(QByteArrayView record, std::size_t index) {
    return index < std::size_t(record.size()) && index < SensorSampleFormat::kGSensorSampleBytes
               ? static_cast<std::uint8_t>(record[qsizetype(index)])
               : std::uint8_t(0);
}

} // namespace

SensorRecordCodec::Kind SensorRecordCodec::kind(QByteArrayView record) {
    if (record.isEmpty())
        return Kind::Other;
    switch (static_cast<std::uint8_t>(record.front())) {
    case SensorSampleFormat::kGSensorKind:
        return Kind::GSensor;
    case SensorSampleFormat::kGpsKind:
        return Kind::Gps;
    default:
        return Kind::Other;
    }
}

std::array<std::uint8_t, 3> SensorRecordCodec::axisCounts(QByteArrayView record) {
    return {byteAt(record, SensorSampleFormat::kAxisXOffset),
            byteAt(record, SensorSampleFormat::kAxisYOffset),
            byteAt(record, SensorSampleFormat::kAxisZOffset)};
}

std::array<std::uint8_t, SensorSampleFormat::kRawBytes> SensorRecordCodec::rawBytes(QByteArrayView record) {
    std::array<std::uint8_t, SensorSampleFormat::kRawBytes> raw{};
    for (std::size_t i = 0; i < raw.size(); ++i)
        raw[i] = byteAt(record, SensorSampleFormat::kRawOffset + i);
    return raw;
}

QByteArrayView SensorRecordCodec::gpsText(QByteArrayView record) {
    if (record.isEmpty())
        return {};
    QByteArrayView text = record.sliced(1, std::min<qsizetype>(record.size() - 1, kGpsTextBytes));
    const qsizetype end = text.indexOf('\0');
    return end >= 0 ? text.first(end) : text;
}

std::vector<QByteArray> SensorRecordCodec::gpsFields(QByteArrayView record) {
    const QByteArrayView text = gpsText(record);
    return RecorderTextFields::split(text.data(), std::size_t(text.size()));
}

QList<QByteArray> SensorRecordCodec::gpsPieces(QByteArrayView record) {
    QList<QByteArray> pieces;
    QByteArray piece;
    for (char byte : gpsText(record)) {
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

SensorRecordCodec::CoordinateText SensorRecordCodec::coordinateText(const QByteArray& field, Axis axis) {
    const int degree_digits = axis == Axis::Latitude ? 2 : 3;
    return {field.left(degree_digits), field.mid(degree_digits, 7)};
}

char SensorRecordCodec::firstCharacter(const QByteArray& field) {
    return field.isEmpty() ? GpsInfo::kNoCharacter : field.at(0);
}

double SensorRecordCodec::signedDegrees(double degrees, double minutes, char hemisphere, Axis axis) {
    return SensorUnits::signedDegrees(degrees, minutes, hemisphere, axis == Axis::Latitude ? 'N' : 'E');
}

std::optional<SensorRecordCodec::PiecesFix> SensorRecordCodec::piecesFix(QByteArrayView record) {
    if (kind(record) != Kind::Gps)
        return std::nullopt;
    const QList<QByteArray> pieces = gpsPieces(record);
    if (pieces.size() <= kSpeedKnots || pieces[kStatus] != "A")
        return std::nullopt;
    const auto number = [](const QByteArray& text) -> std::optional<double> {
        bool ok = false;
        const double value = text.toDouble(&ok);
        return ok ? std::optional(value) : std::nullopt;
    };
    const auto latitude = coordinate(pieces[kLatitude], pieces[kLatHemisphere], Axis::Latitude, number);
    const auto longitude = coordinate(pieces[kLongitude], pieces[kLonHemisphere], Axis::Longitude, number);
    const auto knots = number(pieces[kSpeedKnots]);
    if (!latitude || !longitude || !knots)
        return std::nullopt;
    return PiecesFix{*latitude, *longitude, *knots};
}

} // namespace trevano
