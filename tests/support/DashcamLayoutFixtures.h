#pragma once

// Records of other dashcams' telemetry layouts, built as the cameras write them (from
// their public descriptions), for the reader tests, the fuzz corpus maker and the
// hardening corpus. Qt Core and the project's core only.

#include "TelemetryFixtures.h"

#include "core/sensor/PositionedFile.h"
#include "core/telemetry/TelemetryFile.h"
#include "core/telemetry/readers/ExifToolTelemetryReader.h"

#include <QByteArray>
#include <QDateTime>

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

namespace trevano::test {

// A date and time as the cameras write it, field by field.
struct CameraClock {
    int year = 2024;
    int month = 5;
    int day = 1;
    int hour = 10;
    int minute = 0;
    int second = 0;

    qint64 utcMs() const { return test::utcMs(year, month, day, hour, minute, second); }
    CameraClock plusSeconds(int seconds) const {
        const QDateTime t = QDateTime::fromMSecsSinceEpoch(utcMs(), Qt::UTC).addSecs(seconds);
        return {t.date().year(), t.date().month(),  t.date().day(),
                t.time().hour(), t.time().minute(), t.time().second()};
    }
    // yyyymmddhhmmss
    QByteArray digits() const {
        return QDateTime::fromMSecsSinceEpoch(utcMs(), Qt::UTC)
            .toString(QStringLiteral("yyyyMMddHHmmss"))
            .toLatin1();
    }
};

// Degrees as ddmm.mmmm (the minutes rounded to four places) and back.
inline double ddmm(double degrees) {
    const double whole = std::trunc(degrees);
    return whole * 100 + std::round((degrees - whole) * 60 * 1e4) / 1e4;
}
inline double fromDdmm(double value) {
    const double whole = std::trunc(value / 100);
    return whole + (value - whole * 100) / 60;
}

// --- Kenwood: text records in a top-level 'udta' box ---

struct KenwoodRecord {
    CameraClock clock;
    char north_south = 'N';
    QByteArray latitude = "47377053"; // ddmmmmmm: ddmm.mmmm without its point
    char east_west = 'W';
    QByteArray longitude = "122099014";
    QByteArray altitude = "+0058"; // sign and four digits; empty: the record ends after the position
    QByteArray speed_kmh = "042";
    std::vector<std::array<int, 3>> acceleration_thousandths_g;
};

inline QByteArray kenwoodRecordBytes(const KenwoodRecord& r) {
    QByteArray bytes("\xfe\xfe");
    bytes += r.clock.digits() + '.' + r.clock.plusSeconds(1).digits() + '\x03';
    bytes += r.north_south + r.latitude + r.east_west + r.longitude;
    if (!r.altitude.isEmpty()) {
        bytes += r.altitude + r.speed_kmh;
        for (const auto& t : r.acceleration_thousandths_g)
            for (int v : t)
                bytes += (v < 0 ? "-" : "+") + QByteArray::number(std::abs(v)).rightJustified(3, '0');
    }
    return bytes;
}

// The box's payload: the camera's mark, the records, padding.
inline QByteArray kenwoodBox(const QByteArray& records) {
    return box("udta", "VIDEO" + QByteArray(43, 'U') + records + QByteArray(16, '\0'));
}

// --- 'gps0' and 'gsen' boxes ---

struct Gps0Record {
    double latitude_ddmm = 4737.7053; // south negative
    double longitude_ddmm = -12209.9014;
    qint32 altitude_m = 58;
    quint16 speed_kmh = 42;
    CameraClock clock; // UTC
    quint8 course_halves = 45;
};

inline QByteArray gps0RecordBytes(const Gps0Record& r) {
    QByteArray bytes = littleEndian(r.latitude_ddmm) + littleEndian(r.longitude_ddmm) +
                       littleEndian(r.altitude_m) + littleEndian(r.speed_kmh);
    for (int v :
         {r.clock.year - 2000, r.clock.month, r.clock.day, r.clock.hour, r.clock.minute, r.clock.second})
        bytes.append(char(v));
    bytes.append(char(r.course_halves));
    bytes.append("\x01\x01\x00", 3);
    return bytes;
}

inline QByteArray gsenRecordBytes(qint8 x, qint8 y, qint8 z) {
    const char bytes[] = {char(x), char(y), char(z)};
    return QByteArray(bytes, 3);
}

// --- Auto-Vox: RIFF-style chunks after the last box ---

struct AutoVoxGpsRecord {
    double latitude_ddmm = 4737.7053; // positive; the hemisphere bytes say the side
    double longitude_ddmm = 12209.9014;
    quint16 speed_knots = 10;
    CameraClock clock; // UTC
    quint8 course_halves = 45;
    quint8 south = 1; // 2: south
    quint8 west = 2;  // 2: west
    quint32 time_ms = 0;
};

inline QByteArray autoVoxGpsRecordBytes(const AutoVoxGpsRecord& r) {
    QByteArray bytes = "AITG" + littleEndian(r.latitude_ddmm) + littleEndian(r.longitude_ddmm) +
                       QByteArray("\xff\xff\x00\x00", 4) + littleEndian(r.speed_knots);
    for (int v :
         {r.clock.year - 1900, r.clock.month, r.clock.day, r.clock.hour, r.clock.minute, r.clock.second})
        bytes.append(char(v));
    bytes.append(char(r.course_halves)).append(char(r.south)).append(char(r.west)).append('\x40');
    bytes += littleEndian(r.time_ms);
    return bytes;
}

inline QByteArray autoVoxGsenRecordBytes(qint8 x, qint8 y, qint8 z, quint32 time_ms) {
    const char bytes[] = {'A', 'I', 'T', 'S', char(x), char(y), char(z), '\xff'};
    return QByteArray(bytes, 8) + littleEndian(time_ms);
}

inline QByteArray riffChunk(const char* tag, const QByteArray& data) {
    return QByteArray(tag, 4) + littleEndian(quint32(data.size())) + data;
}

// The trailer the camera appends: settings chunks around the GPS and G-sensor chunks.
inline QByteArray autoVoxTrailer(const QByteArray& gps_records, const QByteArray& gsen_records) {
    return riffChunk("gpsa", QByteArray("\x01\x20\x00\x00\x08\x03\x02\x08", 8)) +
           riffChunk("gps0", gps_records) + riffChunk("gsen", gsen_records) +
           riffChunk("gsea", QByteArray(20, '\0'));
}

// --- Garmin: binary records in a text track ---

enum class GarminSizeWord { Absent, Present };

// One sample: the text length, optionally a size word, the record.
inline QByteArray garminSample(double latitude_deg, double longitude_deg, quint16 speed_mph,
                               GarminSizeWord size_word = GarminSizeWord::Absent) {
    const auto semicircles = [](double degrees) {
        return qint32(std::llround(degrees / 180.0 * 2147483648.0));
    };
    QByteArray record = "PNDM" + QByteArray(4, '\0') + bigEndian(speed_mph) + QByteArray(2, '\0') +
                        bigEndian(semicircles(latitude_deg)) + bigEndian(semicircles(longitude_deg)) +
                        QByteArray(8, '\0');
    if (size_word == GarminSizeWord::Present)
        record = bigEndian(quint32(record.size())) + record;
    return be16(quint16(record.size())) + record;
}

// A text track as the camera writes it, one sample a second.
inline MetadataTrackOptions textTrack(const std::vector<QByteArray>& samples, std::uint32_t step_ms = 1000) {
    MetadataTrackOptions track;
    track.sample_entry = sampleEntry("text", 51);
    track.handler = "text";
    track.media_header = MediaHeaderBox::Generic;
    for (std::size_t i = 0; i < samples.size(); ++i)
        track.samples.push_back({std::uint32_t(i) * step_ms, samples[i]});
    track.last_sample_duration_ms = step_ms;
    return track;
}

// --- Thinkware: one line per text sample ---

inline QByteArray thinkwareSample(const QByteArray& rmc_body,
                                  const QByteArray& gsensor = "4,512,-67,-12,100") {
    const QByteArray text =
        "gsensori," + gsensor + ';' + nmea(rmc_body).mid(1) + "\r\n;CAR,0,0,0,0.0,0,0,0,0,0,0,0,0";
    return be16(quint16(text.size())) + text;
}

// --- Vantrue: FMAS records in a 'gpmd' track ---

struct VantrueRecord {
    CameraClock clock;
    std::array<float, 3> acceleration_g{-1.082f, -0.0694f, -0.01075f};
    char status = 'A';
    char east_west = 'W';
    char north_south = 'N';
    quint8 longitude_degrees = 81;
    quint8 longitude_minutes = 22;
    quint16 longitude_sixthousandths = 417;
    quint8 latitude_degrees = 41;
    quint8 latitude_minutes = 38;
    quint16 latitude_sixthousandths = 3111;
    quint16 speed_mph = 75;
    quint16 course_deg = 73;
};

inline QByteArray vantrueSample(const VantrueRecord& r) {
    QByteArray b(160, '\0');
    b.replace(0, 8, QByteArray("FMAS\0\0\0\0", 8));
    b.replace(0x48, 12, "OFNIMMASSAMM");
    b[0x54] = 1;
    b.replace(0x60, 2, littleEndian(quint16(r.clock.year)));
    b[0x62] = char(r.clock.month);
    b[0x63] = char(r.clock.day);
    b[0x64] = char(r.clock.hour);
    b[0x65] = char(r.clock.minute);
    b[0x66] = char(r.clock.second);
    for (int i = 0; i < 3; ++i)
        b.replace(0x6c + 4 * i, 4, littleEndian(r.acceleration_g[std::size_t(i)]));
    b[0x78] = r.status;
    b[0x79] = r.east_west;
    b[0x7a] = r.north_south;
    b[0x7b] = char(r.longitude_degrees);
    b[0x7c] = char(r.longitude_minutes);
    b.replace(0x7e, 2, littleEndian(r.longitude_sixthousandths));
    b[0x80] = char(r.latitude_degrees);
    b[0x81] = char(r.latitude_minutes);
    b.replace(0x82, 2, littleEndian(r.latitude_sixthousandths));
    b.replace(0x84, 2, littleEndian(r.speed_mph));
    b.replace(0x86, 2, littleEndian(r.course_deg));
    return b;
}

inline MetadataTrackOptions vantrueTrack(const std::vector<QByteArray>& samples) {
    MetadataTrackOptions track;
    track.sample_entry = sampleEntry("gpmd");
    track.media_header = MediaHeaderBox::Null;
    for (std::size_t i = 0; i < samples.size(); ++i)
        track.samples.push_back({std::uint32_t(i) * 1000, samples[i]});
    return track;
}

// --- The cross-check ---

// What ExifTool (-ee -n) reads from a file, through our fallback reader; empty when the
// tool is not installed or reads nothing.
inline Telemetry exifToolReading(const QString& path) {
    if (ExifToolTelemetryReader::installedProgram().isEmpty())
        return {};
    PositionedFile bytes;
    if (!bytes.open(path))
        return {};
    TelemetryFile file(bytes, path);
    return ExifToolTelemetryReader().read(file).telemetry;
}

} // namespace trevano::test
