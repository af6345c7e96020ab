#include "core/telemetry/readers/GpmfPayloadDecoder.h"

#include "core/common/ByteOrder.h"
#include "core/sensor/IsoBox.h"

#include <QDate>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace trevano {

namespace {

constexpr std::uint32_t kDevc = IsoBox::fourcc("DEVC");
constexpr std::uint32_t kDvnm = IsoBox::fourcc("DVNM");
constexpr std::uint32_t kScal = IsoBox::fourcc("SCAL");
constexpr std::uint32_t kType = IsoBox::fourcc("TYPE");
constexpr std::uint32_t kOrin = IsoBox::fourcc("ORIN");
constexpr std::uint32_t kGpsf = IsoBox::fourcc("GPSF");
constexpr std::uint32_t kGpsu = IsoBox::fourcc("GPSU");
constexpr std::uint32_t kGps5 = IsoBox::fourcc("GPS5");
constexpr std::uint32_t kGps9 = IsoBox::fourcc("GPS9");
constexpr std::uint32_t kGlpi = IsoBox::fourcc("GLPI");
constexpr std::uint32_t kSyst = IsoBox::fourcc("SYST");
constexpr std::uint32_t kAccl = IsoBox::fourcc("ACCL");

constexpr qint64 kMsPerDay = 86400000;
// 2000-01-01T00:00:00Z, where GPS9 counts its days from.
constexpr qint64 kYear2000Ms = 946684800000;
// A receiver reports a 2D or 3D fix as 2 or 3; below that it has no position.
constexpr double kLeastFix = 2;

std::size_t typeBytes(char type) {
    switch (type) {
    case 'b':
    case 'B':
    case 'c':
        return 1;
    case 's':
    case 'S':
        return 2;
    case 'l':
    case 'L':
    case 'f':
    case 'F':
    case 'q':
        return 4;
    case 'd':
    case 'j':
    case 'J':
    case 'Q':
        return 8;
    default:
        return 0;
    }
}

// One element of a structure as a number. Characters and four-character codes inside a
// complex structure read as their unsigned value (they are skipped by every caller).
double element(const char* p, char type) {
    switch (type) {
    case 'b':
        return double(qint8(p[0]));
    case 'B':
    case 'c':
        return double(quint8(p[0]));
    case 's':
        return double(qint16(be16(p)));
    case 'S':
        return double(be16(p));
    case 'l':
        return double(qint32(be32(p)));
    case 'L':
    case 'F':
        return double(be32(p));
    case 'f':
        return double(beFloat32(p));
    case 'd':
        return beFloat64(p);
    case 'j':
        return double(qint64(be64(p)));
    case 'J':
        return double(be64(p));
    case 'q': // Q15.16 fixed point
        return double(qint32(be32(p))) / 65536.0;
    case 'Q': // Q31.32 fixed point
        return double(qint64(be64(p))) / 4294967296.0;
    default:
        return 0;
    }
}

// A TYPE text such as "lllllllSS" or "f[8]L" as one type character per element; empty
// when it does not read. A structure holds at most 255 bytes, so no more elements.
QByteArray expandType(QByteArrayView text) {
    QByteArray elements;
    for (qsizetype i = 0; i < text.size() && text[i] != '\0'; ++i) {
        const char c = text[i];
        if (c != '[') {
            if (typeBytes(c) == 0)
                return {};
            elements.append(c);
        } else {
            if (elements.isEmpty())
                return {};
            int count = 0;
            for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9' && count <= 255; ++i)
                count = count * 10 + (text[i] - '0');
            if (i >= text.size() || text[i] != ']' || count < 1)
                return {};
            elements.append(QByteArray(std::min(count, 256) - 1, elements.back()));
        }
        if (elements.size() > 255)
            return {};
    }
    return elements;
}

QString latin1Text(QByteArrayView data) {
    const qsizetype end = data.indexOf('\0');
    return QString::fromLatin1(end < 0 ? data : data.first(end)).trimmed();
}

// "yymmddhhmmss.sss" (years 2000 to 2099) as ms since 1970.
std::optional<qint64> gpsUtcMs(QByteArrayView text) {
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d\\d)(\\d\\d)(\\d\\d)(\\d\\d)(\\d\\d)(\\d\\d)(?:\\.(\\d{1,3}))?"));
    const QRegularExpressionMatch m =
        pattern.match(QString::fromLatin1(text.first(std::min<qsizetype>(text.size(), 16))));
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(2000 + m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const int hours = m.captured(4).toInt();
    const int minutes = m.captured(5).toInt();
    const int seconds = m.captured(6).toInt();
    if (!date.isValid() || hours > 23 || minutes > 59 || seconds > 60)
        return std::nullopt;
    const int ms = (m.captured(7) + QStringLiteral("00")).left(3).toInt();
    return (date.toJulianDay() - QDate(1970, 1, 1).toJulianDay()) * kMsPerDay +
           ((hours * 60 + minutes) * 60 + seconds) * qint64(1000) + ms;
}

bool isAxisOrder(const QByteArray& order) {
    if (order.size() != 3)
        return false;
    int seen = 0;
    for (const char c : order) {
        const char lower = char(c | 0x20);
        if (lower < 'x' || lower > 'z')
            return false;
        seen |= 1 << (lower - 'x');
    }
    return seen == 7;
}

// The order in which a camera stores its accelerometer's axes, when its stream does not
// say (ORIN): an upper-case letter is that axis of the camera, a lower-case one its
// opposite. The HERO5 generation (and the cameras that call themselves "Camera") stores
// Z, X, Y; Fusion -Y, X, Z; HERO6 and later Y, -X, Z.
QByteArray defaultAxisOrder(const QString& device_name) {
    if (device_name.contains(QLatin1String("Fusion"), Qt::CaseInsensitive))
        return "yXZ";
    static const QRegularExpression hero(QStringLiteral("HERO\\s*(\\d+)"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = hero.match(device_name);
    if ((m.hasMatch() && m.captured(1).toInt() >= 6) ||
        device_name.contains(QLatin1String("MAX"), Qt::CaseSensitive))
        return "YxZ";
    return "ZXY";
}

std::optional<double> finite(double value) {
    return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

} // namespace

struct GpmfPayloadDecoder::Record {
    std::uint32_t key = 0;
    char type = 0;
    std::uint8_t struct_bytes = 0;
    std::uint16_t repeat = 0;
    QByteArrayView data;
};

// What a device container tells about the records in it.
struct GpmfPayloadDecoder::Device {
    QString name;
    // Seconds to add to the drone's clock (seconds since it started) for UTC: the drone's
    // SYST stream pairs the two clocks.
    std::optional<double> utc_minus_boot_s;
    // Drone positions read in this device: their index and the drone's clock at each.
    std::vector<std::pair<std::size_t, double>> drone_fixes;
};

// What applies to the records of one container: properties stick until replaced.
struct GpmfPayloadDecoder::Level {
    std::vector<double> divisors; // SCAL
    QByteArray type_elements;     // TYPE, expanded
    QByteArray axis_order;        // ORIN
    std::optional<double> gps_fix;
    std::optional<qint64> gps_utc_ms;
    std::vector<std::size_t> gps5_fixes; // GPS5 fixes read in this container
};

namespace {

// The element types of a record's structure, or empty when it holds no numbers this
// decoder reads (text, or a complex structure whose TYPE does not fill it).
QByteArray elementTypes(char type, std::uint8_t struct_bytes, const QByteArray& type_elements) {
    if (type == '?') {
        std::size_t bytes = 0;
        for (const char c : type_elements)
            bytes += typeBytes(c);
        return bytes == struct_bytes && bytes > 0 ? type_elements : QByteArray();
    }
    if (type == 'c' || type == 'F')
        return {};
    const std::size_t size = typeBytes(type);
    if (size == 0 || struct_bytes == 0 || struct_bytes % size != 0)
        return {};
    return QByteArray(qsizetype(struct_bytes / size), type);
}

// Every element of every sample, in order, divided by its SCAL divisor (one for all, or
// one per element); empty when the record does not read or its divisors do not match.
std::vector<double> scaledValues(QByteArrayView data, std::uint16_t repeat, const QByteArray& elements,
                                 const std::vector<double>& divisors) {
    if (elements.isEmpty())
        return {};
    const auto n = std::size_t(elements.size());
    if (divisors.size() > 1 && divisors.size() < n)
        return {};
    std::vector<double> values;
    values.reserve(n * repeat);
    const char* p = data.data();
    for (std::uint16_t sample = 0; sample < repeat; ++sample) {
        for (std::size_t e = 0; e < n; ++e) {
            const double raw = element(p, elements[qsizetype(e)]);
            p += typeBytes(elements[qsizetype(e)]);
            const double divisor = divisors.empty() ? 1 : divisors.size() == 1 ? divisors[0] : divisors[e];
            // A zero divisor says nothing: the value is kept as stored rather than made infinite.
            values.push_back(divisor != 0 && std::isfinite(divisor) ? raw / divisor : raw);
        }
    }
    return values;
}

} // namespace

void GpmfPayloadDecoder::decode(QByteArrayView payload, std::uint32_t time_ms, std::uint32_t duration_ms) {
    m_time_ms = time_ms;
    m_duration_ms = duration_ms;
    m_payload_begin = payload.data();
    m_payload_size = payload.size();
    // Records outside any device container belong to an unnamed one.
    Device device;
    decodeLevel(payload, 0, device);
    finishDevice(device);
}

void GpmfPayloadDecoder::decodeLevel(QByteArrayView bytes, int depth, Device& device) {
    Level level;
    qsizetype position = 0;
    while (bytes.size() - position >= 8) {
        const char* header = bytes.data() + position;
        Record record;
        record.key = be32(header);
        // Zeros after the last record pad the payload.
        if (record.key == 0)
            break;
        record.type = header[4];
        record.struct_bytes = std::uint8_t(header[5]);
        record.repeat = be16(header + 6);
        const qsizetype length = qsizetype(record.struct_bytes) * record.repeat;
        const qsizetype room = bytes.size() - position - 8;
        if (length > room) {
            noteDefect(QStringLiteral("a GPMF record at byte %1 of the payload at %2 ms reaches past its end")
                           .arg(header - m_payload_begin)
                           .arg(m_time_ms));
            break;
        }
        record.data = bytes.sliced(position + 8, length);
        // The last record's padding may be missing.
        position += 8 + std::min(room, (length + 3) & ~qsizetype(3));
        if (record.type == '\0') {
            if (depth + 1 >= kMaxNesting)
                continue;
            if (record.key == kDevc) {
                Device inner;
                decodeLevel(record.data, depth + 1, inner);
                finishDevice(inner);
            } else {
                decodeLevel(record.data, depth + 1, device);
            }
            continue;
        }
        decodeData(record, level, device);
    }
    // Fewer bytes than a header that are not padding: a record cut short.
    const QByteArrayView rest = bytes.sliced(std::min(position, bytes.size()));
    if (rest.size() < 8 && std::any_of(rest.begin(), rest.end(), [](char c) { return c != '\0'; }))
        noteDefect(QStringLiteral("a GPMF record at byte %1 of the payload at %2 ms is cut short")
                       .arg(rest.data() - m_payload_begin)
                       .arg(m_time_ms));
    finishLevel(level);
}

void GpmfPayloadDecoder::decodeData(const Record& record, Level& level, Device& device) {
    const auto sampleTime = [this](std::size_t i, std::size_t n) {
        return m_time_ms + std::uint32_t(std::uint64_t(i) * m_duration_ms / n);
    };
    switch (record.key) {
    case kScal:
        level.divisors =
            scaledValues(record.data, record.repeat, elementTypes(record.type, record.struct_bytes, {}), {});
        return;
    case kType:
        level.type_elements = expandType(record.data);
        return;
    case kOrin:
        level.axis_order = latin1Text(record.data).toLatin1();
        return;
    case kDvnm:
        device.name = latin1Text(record.data);
        return;
    case kGpsf: {
        // The fix is a count, never scaled.
        const auto values =
            scaledValues(record.data, record.repeat, elementTypes(record.type, record.struct_bytes, {}), {});
        if (!values.empty())
            level.gps_fix = values.front();
        return;
    }
    case kGpsu:
        level.gps_utc_ms = gpsUtcMs(record.data);
        return;
    default:
        break;
    }

    const QByteArray elements = elementTypes(record.type, record.struct_bytes, level.type_elements);
    const std::vector<double> v = scaledValues(record.data, record.repeat, elements, level.divisors);
    if (v.empty())
        return;
    const auto n = std::size_t(elements.size());
    const std::size_t samples = record.repeat;

    switch (record.key) {
    case kGps5:
    case kGps9: {
        const bool gps9 = record.key == kGps9;
        if (n < (gps9 ? 9u : 5u))
            return;
        auto& fixes = m_fixes[std::size_t(gps9 ? GpmfPositionSource::Gps9 : GpmfPositionSource::Gps5)];
        for (std::size_t i = 0; i < samples; ++i) {
            const double* s = v.data() + i * n;
            GpsFix fix;
            fix.time_ms = sampleTime(i, samples);
            fix.latitude_deg = s[0];
            fix.longitude_deg = s[1];
            fix.altitude_m = finite(s[2]);
            fix.speed_mps = finite(s[3]); // over ground; s[4] is the speed in three dimensions
            if (!GpsFix::isOnTheGlobe(s[0], s[1]))
                fix.validity = FixValidity::NotValid;
            if (gps9) {
                // Days since 2000 and seconds since midnight, both UTC.
                const double ms = (s[5] * 86400.0 + s[6]) * 1000.0;
                if (std::isfinite(ms) && ms >= 0 && ms < 1e14)
                    fix.utc_ms = kYear2000Ms + std::llround(ms);
                if (s[8] < kLeastFix)
                    fix.validity = FixValidity::NotValid;
            } else {
                level.gps5_fixes.push_back(fixes.size());
            }
            fixes.push_back(fix);
        }
        return;
    }
    case kGlpi: {
        // The drone's fused position: its clock (s), latitude, longitude, altitude above
        // sea level, altitude above its take-off point, velocity north, east and down (m/s),
        // heading (degrees; 655.35 when it has none).
        if (n < 9)
            return;
        auto& fixes = m_fixes[std::size_t(GpmfPositionSource::DronePosition)];
        for (std::size_t i = 0; i < samples; ++i) {
            const double* s = v.data() + i * n;
            GpsFix fix;
            fix.time_ms = sampleTime(i, samples);
            fix.latitude_deg = s[1];
            fix.longitude_deg = s[2];
            fix.altitude_m = finite(s[3]);
            fix.speed_mps = finite(std::hypot(s[5], s[6]));
            if (s[8] >= 0 && s[8] < 360)
                fix.course_deg = s[8];
            // The drone reports no fix quality: a position at 0, 0 is one it never had.
            if (!GpsFix::isOnTheGlobe(s[1], s[2]) || (s[1] == 0 && s[2] == 0))
                fix.validity = FixValidity::NotValid;
            device.drone_fixes.emplace_back(fixes.size(), s[0]);
            fixes.push_back(fix);
        }
        return;
    }
    case kSyst:
        // The drone's clock and UTC (both in seconds) at one moment.
        if (n >= 2 && samples > 0 && v[1] > 0 && std::isfinite(v[1] - v[0]))
            device.utc_minus_boot_s = v[1] - v[0];
        return;
    case kAccl: {
        if (n < 3)
            return;
        const QByteArray order =
            isAxisOrder(level.axis_order) ? level.axis_order : defaultAxisOrder(device.name);
        for (std::size_t i = 0; i < samples; ++i) {
            double g[3] = {0, 0, 0};
            for (int k = 0; k < 3; ++k) {
                const char c = order[k];
                const double sign = (c >= 'a') ? -1.0 : 1.0;
                g[(c | 0x20) - 'x'] =
                    sign * v[i * n + std::size_t(k)] / AccelerationSample::kMetresPerSecondSquaredPerG;
            }
            m_acceleration.push_back({sampleTime(i, samples), g[0], g[1], g[2]});
        }
        return;
    }
    default:
        return;
    }
}

void GpmfPayloadDecoder::finishLevel(Level& level) {
    auto& fixes = m_fixes[std::size_t(GpmfPositionSource::Gps5)];
    for (const std::size_t index : level.gps5_fixes) {
        GpsFix& fix = fixes[index];
        if (level.gps_fix && *level.gps_fix < kLeastFix)
            fix.validity = FixValidity::NotValid;
        // GPSU is the time of the payload's first position.
        if (level.gps_utc_ms)
            fix.utc_ms = *level.gps_utc_ms + (fix.time_ms - m_time_ms);
    }
}

void GpmfPayloadDecoder::finishDevice(Device& device) {
    if (device.utc_minus_boot_s) {
        auto& fixes = m_fixes[std::size_t(GpmfPositionSource::DronePosition)];
        for (const auto& [index, boot_s] : device.drone_fixes) {
            const double utc_ms = (boot_s + *device.utc_minus_boot_s) * 1000.0;
            if (std::isfinite(utc_ms) && utc_ms > 0 && utc_ms < 1e15)
                fixes[index].utc_ms = std::llround(utc_ms);
        }
    }
    if (!device.name.isEmpty() && !m_device_names.contains(device.name))
        m_device_names << device.name;
}

void GpmfPayloadDecoder::noteDefect(const QString& message) {
    if (m_defect)
        return;
    PendingDefect defect;
    defect.message = message;
    for (std::size_t s = 0; s < kSources; ++s)
        defect.fixes_before[s] = m_fixes[s].size();
    defect.acceleration_before = m_acceleration.size();
    m_defect = defect;
}

Telemetry GpmfPayloadDecoder::takeTelemetry() {
    Telemetry telemetry;
    std::size_t source = 0;
    while (source + 1 < kSources && m_fixes[source].empty())
        ++source;
    telemetry.fixes = std::move(m_fixes[source]);
    telemetry.acceleration = std::move(m_acceleration);
    const auto byTime = [](const auto& a, const auto& b) { return a.time_ms < b.time_ms; };
    std::stable_sort(telemetry.fixes.begin(), telemetry.fixes.end(), byTime);
    std::stable_sort(telemetry.acceleration.begin(), telemetry.acceleration.end(), byTime);
    telemetry.camera = m_device_names.join(QStringLiteral(", "));
    if (m_defect)
        telemetry.defect =
            TelemetryDefect{m_defect->message, m_defect->fixes_before[source], m_defect->acceleration_before};
    *this = GpmfPayloadDecoder();
    return telemetry;
}

} // namespace trevano
