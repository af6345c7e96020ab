#include "core/telemetry/readers/ExifToolTelemetryReader.h"

#include "core/telemetry/Mp4Movie.h"
#include "core/telemetry/TelemetryFile.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace trevano {

namespace {

// The tool gives the tags of each sample of an embedded stream as a document of its own
// ("Doc3"), and repeated tags within the file as numbered copies ("Copy12"): a key reads
// "Doc3:Copy12:GPSLatitude". A copy number counts one tag name through the whole file, so
// the latitude and longitude of one record share it while other tags count on their own.
struct DocumentId {
    int number = 0;
    int sub = 0; // "Doc3-2": a document inside a document

    bool operator<(const DocumentId& other) const {
        return std::pair(number, sub) < std::pair(other.number, other.sub);
    }
};

// Within a document the tool leaves the first document's last record without a copy
// number (later records took the copies): it sorts last.
constexpr int kNoCopy = std::numeric_limits<int>::max();

struct Record {
    std::optional<double> latitude_deg;
    std::optional<double> longitude_deg;
    std::optional<double> altitude_m;
    std::optional<double> speed;
    QString speed_ref;
    std::optional<double> speed_3d;
    std::optional<double> speed_x_mps;
    std::optional<double> speed_y_mps;
    std::optional<double> track_deg;
    QString date_time;
    QString accelerometer_g;   // "x y z [x y z ...]"
    QString acceleration_mps2; // "x y z"
    std::optional<double> accel_x_g;
    std::optional<double> accel_y_g;
    std::optional<double> accel_z_g;
};

struct Document {
    std::optional<double> sample_time_s;
    std::optional<double> sample_duration_s;
    std::map<int, Record> records; // by copy number
};

std::optional<double> numberOf(const QJsonValue& value) {
    double number = 0;
    if (value.isDouble()) {
        number = value.toDouble();
    } else if (value.isString()) {
        bool ok = false;
        number = value.toString().trimmed().toDouble(&ok);
        if (!ok)
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    return std::isfinite(number) ? std::optional<double>(number) : std::nullopt;
}

QString textOf(const QJsonValue& value) {
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 17);
    return {};
}

// Numbers separated by spaces (or commas); none when any part is not a number.
std::vector<double> numbersOf(const QString& text) {
    std::vector<double> numbers;
    static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
    for (const QString& part : text.split(separators, Qt::SkipEmptyParts)) {
        bool ok = false;
        const double value = part.toDouble(&ok);
        if (!ok || !std::isfinite(value))
            return {};
        numbers.push_back(value);
    }
    return numbers;
}

// "2017:04:17 19:27:58.28313", with "Z" or "+02:00" when the camera said; GPS time is UTC
// when it does not.
std::optional<qint64> utcMsOf(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral(
        "^(\\d{4}):(\\d{2}):(\\d{2}) (\\d{2}):(\\d{2}):(\\d{2})(?:\\.(\\d+))?\\s*(Z|[+-]\\d{2}:?\\d{2})?$"));
    const QRegularExpressionMatch m = pattern.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    qint64 ms = QDateTime(date, time, Qt::UTC).toMSecsSinceEpoch();
    if (const QString fraction = m.captured(7); !fraction.isEmpty())
        ms += (fraction + QStringLiteral("00")).left(3).toInt();
    if (const QString zone = m.captured(8); !zone.isEmpty() && zone != QLatin1String("Z")) {
        const QString digits = QString(zone).remove(QLatin1Char(':'));
        const int minutes = digits.mid(1, 2).toInt() * 60 + digits.mid(3, 2).toInt();
        ms -= qint64(zone.startsWith(QLatin1Char('-')) ? -minutes : minutes) * 60000;
    }
    return ms;
}

// The tool gives speeds in km/h unless a reference letter says otherwise; GoPro's GPS5
// records (given with a 3-D speed beside) keep the camera's m/s.
std::optional<double> speedMpsOf(const Record& record) {
    if (record.speed) {
        const QString ref = record.speed_ref.trimmed().toUpper();
        if (ref == QLatin1String("M"))
            return *record.speed * 1609.344 / 3600.0;
        if (ref == QLatin1String("N"))
            return *record.speed * GpsFix::kMetresPerSecondPerKnot;
        if (ref.isEmpty() && record.speed_3d)
            return *record.speed;
        return *record.speed * GpsFix::kMetresPerSecondPerKmh;
    }
    // Velocity over ground as north and east parts (a drone's records).
    if (record.speed_x_mps && record.speed_y_mps)
        return std::hypot(*record.speed_x_mps, *record.speed_y_mps);
    return std::nullopt;
}

struct Parsed {
    std::map<DocumentId, Document> documents;
    std::optional<double> duration_s;
    bool approximated_utc = false;
};

void take(Record& record, const QString& name, const QJsonValue& value) {
    if (name == QLatin1String("GPSLatitude"))
        record.latitude_deg = numberOf(value);
    else if (name == QLatin1String("GPSLongitude"))
        record.longitude_deg = numberOf(value);
    else if (name == QLatin1String("GPSAltitude"))
        record.altitude_m = numberOf(value);
    else if (name == QLatin1String("GPSSpeed"))
        record.speed = numberOf(value);
    else if (name == QLatin1String("GPSSpeedRef"))
        record.speed_ref = textOf(value);
    else if (name == QLatin1String("GPSSpeed3D"))
        record.speed_3d = numberOf(value);
    else if (name == QLatin1String("GPSSpeedX"))
        record.speed_x_mps = numberOf(value);
    else if (name == QLatin1String("GPSSpeedY"))
        record.speed_y_mps = numberOf(value);
    else if (name == QLatin1String("GPSTrack"))
        record.track_deg = numberOf(value);
    else if (name == QLatin1String("GPSDateTime"))
        record.date_time = textOf(value);
    else if (name == QLatin1String("Accelerometer"))
        record.accelerometer_g = textOf(value);
    else if (name == QLatin1String("Acceleration"))
        record.acceleration_mps2 = textOf(value);
    else if (name == QLatin1String("AccelerometerX"))
        record.accel_x_g = numberOf(value);
    else if (name == QLatin1String("AccelerometerY"))
        record.accel_y_g = numberOf(value);
    else if (name == QLatin1String("AccelerometerZ"))
        record.accel_z_g = numberOf(value);
}

Parsed parse(const QJsonObject& object) {
    static const QRegularExpression doc_pattern(QStringLiteral("^Doc(\\d+)(?:-(\\d+))?$"));
    static const QRegularExpression copy_pattern(QStringLiteral("^Copy(\\d+)$"));
    Parsed parsed;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QStringList parts = it.key().split(QLatin1Char(':'));
        const QString& name = parts.last();
        std::optional<DocumentId> doc;
        int copy = kNoCopy;
        for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
            if (const auto m = doc_pattern.match(parts[i]); m.hasMatch())
                doc = DocumentId{m.captured(1).toInt(), m.captured(2).toInt()};
            else if (const auto c = copy_pattern.match(parts[i]); c.hasMatch())
                copy = c.captured(1).toInt();
        }
        const QJsonValue value = it.value();
        if (!doc) {
            // A location of the main document is where the file was made, not a track.
            if (name == QLatin1String("Duration") && copy == kNoCopy)
                parsed.duration_s = numberOf(value);
            continue;
        }
        Document& document = parsed.documents[*doc];
        if (name == QLatin1String("SampleTime")) {
            if (!document.sample_time_s)
                document.sample_time_s = numberOf(value);
        } else if (name == QLatin1String("SampleDuration")) {
            if (!document.sample_duration_s)
                document.sample_duration_s = numberOf(value);
        } else if (name == QLatin1String("Warning")) {
            // The camera wrote no date: the tool made one from the file's creation date,
            // which is the camera's local clock.
            if (textOf(value).contains(QLatin1String("Approximating GPSDateTime")))
                parsed.approximated_utc = true;
        } else {
            take(document.records[copy], name, value);
        }
    }
    return parsed;
}

struct PendingFix {
    GpsFix fix;
    std::optional<double> document_time_ms; // SampleTime plus its share of the sample
    std::optional<qint64> clock_ms;         // the record's date, approximated or not
};

struct PendingSample {
    AccelerationSample sample;
    std::optional<double> document_time_ms;
};

// A time in ms from the recording's start, held in 32 bits.
std::uint32_t clampedMs(double ms) {
    if (!(ms > 0))
        return 0;
    return ms >= double(std::numeric_limits<std::uint32_t>::max()) ? std::numeric_limits<std::uint32_t>::max()
                                                                   : std::uint32_t(ms);
}

std::optional<double> shareOfSample(const Document& document, std::size_t index, std::size_t count) {
    if (!document.sample_time_s)
        return std::nullopt;
    double ms = *document.sample_time_s * 1000.0;
    if (document.sample_duration_s && count > 0)
        ms += *document.sample_duration_s * 1000.0 * double(index) / double(count);
    return ms;
}

void collectFixes(const Parsed& parsed, std::vector<PendingFix>& fixes) {
    for (const auto& [id, document] : parsed.documents) {
        std::vector<std::pair<int, const Record*>> positions;
        QString lone_date;
        int dates = 0;
        for (const auto& [copy, record] : document.records) {
            if (!record.date_time.isEmpty()) {
                ++dates;
                lone_date = record.date_time;
            }
            if (record.latitude_deg && record.longitude_deg &&
                GpsFix::isOnTheGlobe(*record.latitude_deg, *record.longitude_deg))
                positions.emplace_back(copy, &record);
        }
        std::vector<PendingFix> own;
        bool every_dated = true;
        for (const auto& [copy, record] : positions) {
            PendingFix pending;
            GpsFix& fix = pending.fix;
            fix.latitude_deg = *record->latitude_deg;
            fix.longitude_deg = *record->longitude_deg;
            fix.altitude_m = record->altitude_m;
            fix.speed_mps = speedMpsOf(*record);
            fix.course_deg = record->track_deg;
            // Receivers write zeros while they search for satellites.
            if (fix.latitude_deg == 0 && fix.longitude_deg == 0)
                fix.validity = FixValidity::NotValid;
            pending.clock_ms = utcMsOf(record->date_time);
            every_dated = every_dated && pending.clock_ms.has_value();
            own.push_back(pending);
        }
        // A record stream with one date for several positions (a sample's first): the
        // date goes to the first position.
        if (!every_dated && dates == 1 && !own.empty()) {
            for (PendingFix& pending : own)
                pending.clock_ms.reset();
            own.front().clock_ms = utcMsOf(lone_date);
        }
        if (every_dated)
            std::stable_sort(own.begin(), own.end(), [](const PendingFix& a, const PendingFix& b) {
                return *a.clock_ms < *b.clock_ms;
            });
        for (std::size_t i = 0; i < own.size(); ++i) {
            own[i].document_time_ms = shareOfSample(document, i, own.size());
            if (!parsed.approximated_utc)
                own[i].fix.utc_ms = own[i].clock_ms;
            fixes.push_back(own[i]);
        }
    }
}

void appendTriples(const std::vector<double>& values, double scale, std::vector<AccelerationSample>& out) {
    for (std::size_t i = 0; i + 2 < values.size(); i += 3)
        out.push_back({0, values[i] * scale, values[i + 1] * scale, values[i + 2] * scale});
}

void collectAcceleration(const Parsed& parsed, std::vector<PendingSample>& samples) {
    for (const auto& [id, document] : parsed.documents) {
        std::vector<AccelerationSample> own;
        for (const auto& [copy, record] : document.records) {
            appendTriples(numbersOf(record.accelerometer_g), 1.0, own);
            appendTriples(numbersOf(record.acceleration_mps2),
                          1.0 / AccelerationSample::kMetresPerSecondSquaredPerG, own);
            if (record.accel_x_g && record.accel_y_g && record.accel_z_g)
                own.push_back({0, *record.accel_x_g, *record.accel_y_g, *record.accel_z_g});
        }
        for (std::size_t i = 0; i < own.size(); ++i)
            samples.push_back({own[i], shareOfSample(document, i, own.size())});
    }
}

// Spreads items without a time of their own evenly over the recording (a second apart
// when the file gives no duration).
double spreadMs(std::size_t index, std::size_t count, const std::optional<double>& duration_s) {
    if (duration_s && *duration_s > 0 && count > 0)
        return *duration_s * 1000.0 * double(index) / double(count);
    return double(index) * 1000.0;
}

} // namespace

ExifToolTelemetryReader::ExifToolTelemetryReader(QString program, std::chrono::milliseconds time_limit,
                                                 qint64 max_output_bytes)
    : m_program(std::move(program))
    , m_time_limit(time_limit)
    , m_max_output_bytes(max_output_bytes) {}

QString ExifToolTelemetryReader::name() const {
    return kName;
}

const QString& ExifToolTelemetryReader::installedProgram() {
    static const QString program = QStandardPaths::findExecutable(QStringLiteral("exiftool"));
    return program;
}

QStringList ExifToolTelemetryReader::arguments() {
    // -ee: the samples of embedded streams; -n: numbers, not texts for people; -j: JSON;
    // -G3:4: each tag named with its document and copy; -a: repeated tags kept. Only the
    // tags read here are asked for, which keeps the output small.
    return {QStringLiteral("-ee"),
            QStringLiteral("-n"),
            QStringLiteral("-j"),
            QStringLiteral("-G3:4"),
            QStringLiteral("-a"),
            QStringLiteral("-api"),
            QStringLiteral("LargeFileSupport=1"),
            QStringLiteral("-GPSLatitude"),
            QStringLiteral("-GPSLongitude"),
            QStringLiteral("-GPSAltitude"),
            QStringLiteral("-GPSSpeed"),
            QStringLiteral("-GPSSpeedRef"),
            QStringLiteral("-GPSSpeed3D"),
            QStringLiteral("-GPSSpeedX"),
            QStringLiteral("-GPSSpeedY"),
            QStringLiteral("-GPSTrack"),
            QStringLiteral("-GPSDateTime"),
            QStringLiteral("-SampleTime"),
            QStringLiteral("-SampleDuration"),
            QStringLiteral("-Accelerometer"),
            QStringLiteral("-AccelerometerX"),
            QStringLiteral("-AccelerometerY"),
            QStringLiteral("-AccelerometerZ"),
            QStringLiteral("-Acceleration"),
            QStringLiteral("-Duration"),
            QStringLiteral("-Warning")};
}

bool ExifToolTelemetryReader::hasUnexplainedBoxes(const Mp4Movie& movie) {
    if (!movie.has_moov && !movie.topLevel(IsoBox::fourcc("ftyp")))
        return false;
    for (const IsoBox& box : movie.top_level) {
        switch (box.type) {
        case IsoBox::fourcc("ftyp"):
        case IsoBox::fourcc("mdat"):
        case IsoBox::fourcc("moov"):
        case IsoBox::fourcc("free"):
        case IsoBox::fourcc("skip"):
        case IsoBox::fourcc("wide"):
        case IsoBox::fourcc("uuid"):
        case IsoBox::fourcc("pnot"):
            break;
        default:
            return true;
        }
    }
    for (const Mp4Track& track : movie.tracks) {
        const bool picture_or_sound =
            track.handler == IsoBox::fourcc("vide") || track.handler == IsoBox::fourcc("soun");
        const bool data_header = track.media_header == Mp4MediaHeader::Null ||
                                 track.media_header == Mp4MediaHeader::Generic ||
                                 track.media_header == Mp4MediaHeader::Subtitle;
        if (!picture_or_sound || data_header)
            return true;
    }
    return false;
}

bool ExifToolTelemetryReader::claims(TelemetryFile& file) const {
    // Bytes in memory have no file to hand to the tool.
    if (file.path().isEmpty())
        return false;
    if (m_program.isEmpty() && installedProgram().isEmpty())
        return false;
    return hasUnexplainedBoxes(file.movie());
}

TelemetryReadResult ExifToolTelemetryReader::read(TelemetryFile& file) const {
    TelemetryReadResult result;
    const QString program = m_program.isEmpty() ? installedProgram() : m_program;
    if (program.isEmpty() || file.path().isEmpty()) {
        result.error = QStringLiteral("ExifTool is not installed");
        return result;
    }
    QProcess process;
    process.setStandardErrorFile(QProcess::nullDevice());
    // An absolute path never begins with '-', so the tool cannot take it for an option.
    process.start(program, arguments() << QFileInfo(file.path()).absoluteFilePath());
    QElapsedTimer timer;
    timer.start();
    const auto stop = [&process] {
        process.kill();
        process.waitForFinished(5000);
    };
    if (!process.waitForStarted(int(m_time_limit.count()))) {
        stop();
        result.error = QStringLiteral("ExifTool could not be started");
        return result;
    }
    QByteArray output;
    while (process.state() != QProcess::NotRunning) {
        const qint64 remaining_ms = m_time_limit.count() - timer.elapsed();
        if (remaining_ms <= 0) {
            stop();
            result.error = QStringLiteral("ExifTool took too long");
            return result;
        }
        process.waitForReadyRead(int(std::min<qint64>(remaining_ms, 1000)));
        output += process.readAllStandardOutput();
        if (output.size() > m_max_output_bytes) {
            stop();
            result.error = QStringLiteral("ExifTool wrote more than %1 MB").arg(m_max_output_bytes >> 20);
            return result;
        }
    }
    output += process.readAllStandardOutput();
    if (output.size() > m_max_output_bytes) {
        result.error = QStringLiteral("ExifTool wrote more than %1 MB").arg(m_max_output_bytes >> 20);
        return result;
    }
    if (process.exitStatus() != QProcess::NormalExit) {
        result.error = QStringLiteral("ExifTool stopped unexpectedly");
        return result;
    }
    return fromJson(output);
}

TelemetryReadResult ExifToolTelemetryReader::fromJson(const QByteArray& json) {
    TelemetryReadResult result;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().isEmpty() ||
        !document.array().first().isObject()) {
        result.error = QStringLiteral("ExifTool's output does not read");
        return result;
    }
    const Parsed parsed = parse(document.array().first().toObject());

    std::vector<PendingFix> fixes;
    collectFixes(parsed, fixes);
    // Times: the sample's time in the stream where every record has one, else the
    // distance from the first record's date, else spread over the recording.
    const bool sample_times = std::all_of(fixes.begin(), fixes.end(),
                                          [](const PendingFix& f) { return f.document_time_ms.has_value(); });
    const bool clock_times =
        std::all_of(fixes.begin(), fixes.end(), [](const PendingFix& f) { return f.clock_ms.has_value(); });
    qint64 first_clock_ms = std::numeric_limits<qint64>::max();
    if (clock_times)
        for (const PendingFix& f : fixes)
            first_clock_ms = std::min(first_clock_ms, *f.clock_ms);
    for (std::size_t i = 0; i < fixes.size(); ++i) {
        double ms = 0;
        if (sample_times)
            ms = *fixes[i].document_time_ms;
        else if (clock_times)
            ms = double(*fixes[i].clock_ms - first_clock_ms);
        else
            ms = spreadMs(i, fixes.size(), parsed.duration_s);
        fixes[i].fix.time_ms = clampedMs(ms);
        result.telemetry.fixes.push_back(fixes[i].fix);
    }

    std::vector<PendingSample> samples;
    collectAcceleration(parsed, samples);
    const bool sample_times_g = std::all_of(samples.begin(), samples.end(), [](const PendingSample& s) {
        return s.document_time_ms.has_value();
    });
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i].sample.time_ms = clampedMs(
            sample_times_g ? *samples[i].document_time_ms : spreadMs(i, samples.size(), parsed.duration_s));
        result.telemetry.acceleration.push_back(samples[i].sample);
    }

    std::stable_sort(result.telemetry.fixes.begin(), result.telemetry.fixes.end(),
                     [](const GpsFix& a, const GpsFix& b) { return a.time_ms < b.time_ms; });
    std::stable_sort(
        result.telemetry.acceleration.begin(), result.telemetry.acceleration.end(),
        [](const AccelerationSample& a, const AccelerationSample& b) { return a.time_ms < b.time_ms; });
    result.telemetry.format_name = kName;
    return result;
}

} // namespace trevano
