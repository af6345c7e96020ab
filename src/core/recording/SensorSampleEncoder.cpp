/*
 * Builds the data-track samples as byte arrays: a fixed-size 'M' record with three axis counts and
 * optional raw bytes, a fixed-size 'G' record holding NUL-padded text, and the RMC sentence text a
 * 'G' record can carry. Each record starts with its kind byte and is zero-filled first, so bytes
 * left unset read as zero; all sizes and offsets come from SensorSampleFormat.
 */
#include "core/recording/SensorSampleEncoder.h"

#include "core/sensor/SensorSampleFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace trevano {

QByteArray SensorSampleEncoder::gSensor(std::uint8_t x, std::uint8_t y, std::uint8_t z,
                                        const QByteArray& raw) {
    QByteArray sample(static_cast<qsizetype>(SensorSampleFormat::kGSensorSampleBytes), '\0');
    sample[0] = static_cast<char>(SensorSampleFormat::kGSensorKind);
    sample[SensorSampleFormat::kAxisXOffset] = static_cast<char>(x);
    sample[SensorSampleFormat::kAxisYOffset] = static_cast<char>(y);
    sample[SensorSampleFormat::kAxisZOffset] = static_cast<char>(z);
    // Copies at most kRawBytes of raw; a shorter raw leaves the remaining raw bytes zero and a
    // longer one is cut.
    for (qsizetype i = 0; i < std::min<qsizetype>(raw.size(), SensorSampleFormat::kRawBytes); ++i)
        sample[SensorSampleFormat::kRawOffset + i] = raw[i];
    return sample;
}

std::uint8_t SensorSampleEncoder::countForG(double g) {
    const double count = std::round(SensorSampleFormat::kZeroGCount + g * SensorSampleFormat::kCountsPerG);
    // Clamping before the cast keeps an out-of-range acceleration at 0 or 255 instead of wrapping
    // round in the uint8 conversion.
    return static_cast<std::uint8_t>(std::clamp(count, 0.0, 255.0));
}

QByteArray SensorSampleEncoder::gps(const QByteArray& sentence) {
    QByteArray sample(static_cast<qsizetype>(SensorSampleFormat::kGpsSampleBytes), '\0');
    sample[0] = static_cast<char>(SensorSampleFormat::kGpsKind);
    // Leaves room for the kind byte at the front and one last byte that stays NUL.
    const qsizetype length = std::min<qsizetype>(sentence.size(), SensorSampleFormat::kGpsSampleBytes - 2);
    for (qsizetype i = 0; i < length; ++i)
        sample[1 + i] = sentence[i];
    return sample;
}

QByteArray SensorSampleEncoder::rmcSentence(const QDateTime& utc, char status, double latitude,
                                            double longitude, double speed_knots, double course_degrees) {
    const QDateTime t = utc.toUTC();
    char position[96] = "";
    if (status == 'A') {
        const double lat = std::fabs(latitude);
        const double lon = std::fabs(longitude);
        const int lat_deg = static_cast<int>(lat);
        const int lon_deg = static_cast<int>(lon);
        // Degrees and decimal minutes as receivers write them: latitude -37.5 gives 37 and 30.0
        // minutes, printed 3730.0000,S; longitude 127.25 gives 12715.0000,E.
        std::snprintf(position, sizeof position, "%02d%07.4f,%c,%03d%07.4f,%c,%.1f,%.2f", lat_deg,
                      (lat - lat_deg) * 60.0, latitude >= 0 ? 'N' : 'S', lon_deg, (lon - lon_deg) * 60.0,
                      longitude >= 0 ? 'E' : 'W', speed_knots, course_degrees);
    } else {
        // Five commas keep the six latitude, hemisphere, longitude, hemisphere, speed and course
        // fields present but empty.
        std::snprintf(position, sizeof position, ",,,,,");
    }
    char body[128];
    // utc was converted with toUTC() above, so a local-time input still yields UTC time and date
    // fields; the year keeps only its last two digits.
    std::snprintf(body, sizeof body, "GPRMC,%02d%02d%02d.000,%c,%s,%02d%02d%02d,,,%c", t.time().hour(),
                  t.time().minute(), t.time().second(), status, position, t.date().day(), t.date().month(),
                  t.date().year() % 100, status == 'A' ? 'A' : 'N');
    // NMEA checksum: the XOR of every character between '$' and '*', which is exactly the body
    // text.
    std::uint8_t checksum = 0;
    for (const char* c = body; *c; ++c)
        checksum ^= static_cast<std::uint8_t>(*c);
    char sentence[140];
    std::snprintf(sentence, sizeof sentence, "$%s*%02X", body, checksum);
    return QByteArray(sentence);
}

} // namespace trevano
