#include "core/sensor/SensorSampleDecoder.h"

#include "core/sensor/LocalTimeConverter.h"
#include "core/sensor/SensorRecordCodec.h"
#include "core/sensor/SensorUnits.h"

#include <charconv>
#include <cmath>

namespace trevano {

namespace {

using Codec = SensorRecordCodec;

// Fields a GPS text needs: any text its status, a valid fix everything up to its date.
constexpr std::size_t kFieldsOfAnyFix = Codec::kStatus + 1;
constexpr std::size_t kFieldsOfValidFix = Codec::kDate + 1;

// Characters first..last (1-based, inclusive) of a field; shorter when the field is.
QByteArray characters(const QByteArray& field, int first, int last) {
    return field.mid(first - 1, last - first + 1);
}

QByteArrayView slotBytes(const SampleStore::Slot& slot) {
    return QByteArrayView(reinterpret_cast<const char*>(slot.data.data()), qsizetype(slot.data.size()));
}

class DecodeFailure {
public:
    QString message;
};

double requireNumber(const QByteArray& text, DecimalCommaMode mode, const char* what) {
    const std::optional<double> value = SensorSampleDecoder::parseNumber(text, mode);
    if (!value)
        throw DecodeFailure{QStringLiteral("'%1' is not a valid number (%2)")
                                .arg(QString::fromLatin1(text), QLatin1String(what))};
    return *value;
}

GpsInfo decodeGps(const SampleStore::Slot& slot, std::uint32_t index, DecimalCommaMode mode,
                  LocalTimeConverter& local_time) {
    const std::vector<QByteArray> fields = Codec::gpsFields(slotBytes(slot));
    if (fields.size() < kFieldsOfAnyFix)
        throw DecodeFailure{QStringLiteral("the GPS text has %1 fields, at least %2 are needed")
                                .arg(fields.size())
                                .arg(int(kFieldsOfAnyFix))};
    GpsInfo info;
    info.time_ms = slot.time_ms;
    info.slot = index;
    info.sentence = QString::fromLatin1(fields[Codec::kSentence]);
    info.utc_time = QString::fromLatin1(fields[Codec::kUtcTime]);
    info.status = Codec::firstCharacter(fields[Codec::kStatus]);
    if (info.status != GpsInfo::kValidFix) {
        info.date_time = SensorSampleDecoder::kDataNotValid;
        return info;
    }
    if (fields.size() < kFieldsOfValidFix)
        throw DecodeFailure{QStringLiteral("the GPS text has %1 fields, a valid fix needs %2")
                                .arg(fields.size())
                                .arg(int(kFieldsOfValidFix))};

    const auto lat = Codec::coordinateText(fields[Codec::kLatitude], Codec::Axis::Latitude);
    const auto lon = Codec::coordinateText(fields[Codec::kLongitude], Codec::Axis::Longitude);
    info.lat_hemisphere = Codec::firstCharacter(fields[Codec::kLatHemisphere]);
    info.latitude = Codec::signedDegrees(requireNumber(lat.degrees, mode, "latitude degrees"),
                                         requireNumber(lat.minutes, mode, "latitude minutes"),
                                         info.lat_hemisphere, Codec::Axis::Latitude);
    info.lon_hemisphere = Codec::firstCharacter(fields[Codec::kLonHemisphere]);
    info.longitude = Codec::signedDegrees(requireNumber(lon.degrees, mode, "longitude degrees"),
                                          requireNumber(lon.minutes, mode, "longitude minutes"),
                                          info.lon_hemisphere, Codec::Axis::Longitude);
    const double knots = requireNumber(fields[Codec::kSpeedKnots], mode, "speed");
    const std::optional<std::int32_t> mph = SensorUnits::mphFromKnots(knots);
    if (!mph)
        throw DecodeFailure{QStringLiteral("'%1' is out of range (speed)")
                                .arg(QString::fromLatin1(fields[Codec::kSpeedKnots]))};
    info.speed = *mph;
    info.speed_knots = knots;
    const std::optional<double> course = SensorSampleDecoder::parseNumber(fields[Codec::kCourse], mode);
    info.course = course && std::isfinite(static_cast<float>(*course)) ? static_cast<float>(*course) : 0.0f;

    const QByteArray& date = fields[Codec::kDate];
    const QByteArray& time = fields[Codec::kUtcTime];
    const QString text = QString::fromLatin1(characters(date, 5, 6) + '-' + characters(date, 3, 4) + '-' +
                                             characters(date, 1, 2) + ' ' + characters(time, 1, 2) + ':' +
                                             characters(time, 3, 4) + ':' + characters(time, 5, 6));
    const QDateTime utc = SensorSampleDecoder::parseUtcDateTime(text);
    if (!utc.isValid())
        throw DecodeFailure{QStringLiteral("'%1' is not a valid date and time").arg(text)};
    info.date_time = local_time.localText(utc);
    return info;
}

GSensorRecord decodeGSensor(const SampleStore::Slot& slot) {
    GSensorRecord record;
    record.time_ms = slot.time_ms;
    const auto counts = Codec::axisCounts(slotBytes(slot));
    record.gx = static_cast<float>(SensorUnits::gFromCount(counts[0]));
    record.gy = static_cast<float>(SensorUnits::gFromCount(counts[1]));
    record.gz = static_cast<float>(SensorUnits::gFromCount(counts[2]));
    record.raw = Codec::rawBytes(slotBytes(slot));
    return record;
}

// Strict unsigned decimal of one or two digits (the pieces are cut to fixed widths).
int smallNumber(const QString& text, bool* ok) {
    *ok = !text.isEmpty() && text.size() <= 2;
    int value = 0;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            *ok = false;
            return 0;
        }
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

} // namespace

std::optional<double> SensorSampleDecoder::parseNumber(const QByteArray& text, DecimalCommaMode mode) {
    // The recorder writes '.'; in decimal-comma mode the text is swapped to ',' and read
    // with ',' as the separator, so both modes give the same number.
    const char separator = mode == DecimalCommaMode::Comma ? ',' : '.';
    char buffer[64];
    if (text.isEmpty() || text.size() >= qsizetype(sizeof buffer))
        return std::nullopt;
    qsizetype length = 0;
    for (char c : text) {
        // The recorder never writes ','; a ',' (possible only inside a quoted field) is not
        // a number in either mode, so the mode never changes what a text means.
        if (c == ',')
            return std::nullopt;
        if (mode == DecimalCommaMode::Comma && c == '.')
            c = ',';
        buffer[length++] = c == separator ? '.' : c;
    }
    const char* begin = buffer;
    const char* end = buffer + length;
    if (*begin == '+' && length > 1 && begin[1] != '-' && begin[1] != '+')
        ++begin; // an explicit plus sign is accepted like a minus
    double value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value);
    if (error != std::errc() || stop != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QDateTime SensorSampleDecoder::parseUtcDateTime(const QString& text) {
    // yy-mm-dd hh:nn:ss, fixed separators, independent of the user's formats.
    const QStringList halves = text.split(QLatin1Char(' '));
    if (halves.size() != 2)
        return {};
    const QStringList date = halves[0].split(QLatin1Char('-'));
    const QStringList time = halves[1].split(QLatin1Char(':'));
    if (date.size() != 3 || time.size() != 3)
        return {};
    bool ok[6];
    const int yy = smallNumber(date[0], &ok[0]);
    const int month = smallNumber(date[1], &ok[1]);
    const int day = smallNumber(date[2], &ok[2]);
    const int hour = smallNumber(time[0], &ok[3]);
    const int minute = smallNumber(time[1], &ok[4]);
    const int second = smallNumber(time[2], &ok[5]);
    for (bool b : ok)
        if (!b)
            return {};
    // Asked once: reading the clock consults the time zone files every time.
    static const int century = QDate::currentDate().year() / 100 * 100;
    const QDate d(century + yy, month, day);
    const QTime t(hour, minute, second);
    if (!d.isValid() || !t.isValid())
        return {};
    return QDateTime(d, t, Qt::UTC);
}

SensorDecodeResult SensorSampleDecoder::decode(const SampleStore& store, DecimalCommaMode mode,
                                               GSensorList& gsensor, GpsList& gps, std::uint32_t first_slot) {
    SensorDecodeResult result;
    LocalTimeConverter local_time;
    const std::uint32_t count = store.sampleCount();
    for (std::uint32_t i = first_slot; i < count; ++i) {
        const SampleStore::Slot& slot = store.slot(i);
        const Codec::Kind kind = Codec::kind(slotBytes(slot));
        if (kind == Codec::Kind::GSensor) {
            gsensor.push_back(decodeGSensor(slot));
        } else if (kind == Codec::Kind::Gps) {
            try {
                gps.push_back(decodeGps(slot, i, mode, local_time));
            } catch (const DecodeFailure& failure) {
                result.error = QStringLiteral("GPS sample %1 at %2 ms: %3")
                                   .arg(i)
                                   .arg(slot.time_ms)
                                   .arg(failure.message);
                result.failed_slot = i;
                return result;
            }
        }
    }
    return result;
}

} // namespace trevano
