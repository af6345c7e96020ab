#pragma once

#include "core/recording/Mp4BoxWriter.h"
#include "core/recording/RecordingWriter.h"
#include "core/sensor/MemoryByteSource.h"
#include "core/telemetry/TelemetryReaderRegistry.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

// What the telemetry reader tests, the telemetry benchmark and the fuzz corpus maker build
// their files from: boxes, numbers in either byte order, NMEA sentences, recordings that
// hold only a camera's metadata, and a folder to write them into. Qt Core only, so the
// benchmark and the corpus maker need not link Qt Test.
namespace trevano::test {

inline QByteArray box(const char* type, const QByteArray& payload) {
    Mp4BoxWriter w;
    w.beginBox(type);
    w.bytes(payload);
    w.endBox();
    return w.data();
}

// A sample entry of the given type: six reserved bytes and data reference index 1, then
// `trailing_zero_bytes` of fields the readers do not look at.
inline QByteArray sampleEntry(const char* type, int trailing_zero_bytes = 0) {
    Mp4BoxWriter w;
    w.beginBox(type);
    w.zeros(6);
    w.u16(1);
    if (trailing_zero_bytes > 0)
        w.zeros(trailing_zero_bytes);
    w.endBox();
    return w.data();
}

// The bits of an integer or an IEEE 754 number, as an integer of its size.
template <typename T> auto bitsOf(T value) {
    if constexpr (std::is_floating_point_v<T>)
        return std::bit_cast<std::conditional_t<sizeof(T) == 4, quint32, quint64>>(value);
    else
        return value;
}

// The bytes of an integer or an IEEE 754 number, in either byte order.
template <typename T> QByteArray bigEndian(T value) {
    char bytes[sizeof(T)];
    qToBigEndian(bitsOf(value), bytes);
    return QByteArray(bytes, sizeof(T));
}

template <typename T> QByteArray littleEndian(T value) {
    char bytes[sizeof(T)];
    qToLittleEndian(bitsOf(value), bytes);
    return QByteArray(bytes, sizeof(T));
}

inline QByteArray be16(std::uint16_t value) {
    return bigEndian(value);
}
inline QByteArray be32(std::uint32_t value) {
    return bigEndian(value);
}
inline QByteArray be64(std::uint64_t value) {
    return bigEndian(value);
}

inline void appendBe32(QByteArray& out, std::uint32_t value) {
    out += bigEndian(value);
}
inline void appendLe32(QByteArray& out, std::uint32_t value) {
    out += littleEndian(value);
}

// "$" + body + "*" + the XOR of the body's bytes in two upper-case hexadecimal digits.
inline QByteArray nmea(const QByteArray& body) {
    std::uint8_t sum = 0;
    for (char c : body)
        sum ^= std::uint8_t(c);
    return '$' + body + '*' + QByteArray::number(sum, 16).rightJustified(2, '0').toUpper();
}

// One GPMF key-length-value record: key, type, size of one item, item count (big-endian),
// then the data padded to four bytes. A container has type 0, item size 1 and its byte
// count as item count.
inline QByteArray gpmfRecord(const char* key, char type, int item_bytes, int repeat, const QByteArray& data) {
    QByteArray out(key, 4);
    out.append(type).append(char(item_bytes)).append(char(repeat >> 8)).append(char(repeat & 0xFF));
    out.append(data);
    while (out.size() % 4)
        out.append('\0');
    return out;
}

inline qint64 utcMs(int year, int month, int day, int hours, int minutes, int seconds, int ms = 0) {
    return QDateTime(QDate(year, month, day), QTime(hours, minutes, seconds, ms), Qt::UTC)
        .toMSecsSinceEpoch();
}

// A recording with no video and without the recorder's own data track: only what a test
// adds (metadata tracks, camera boxes).
inline RecordingOptions telemetryOnly() {
    RecordingOptions options;
    options.video_tracks.clear();
    options.sensor_track = SensorTrack::Absent;
    return options;
}

inline RecordingOptions withMetadataTrack(MetadataTrackOptions track) {
    RecordingOptions options = telemetryOnly();
    options.metadata_tracks.push_back(std::move(track));
    return options;
}

// A camera's own boxes: at the top level (before the movie box) and inside the movie box.
inline RecordingOptions withCameraBoxes(const QByteArray& top_level, const QByteArray& in_movie = {}) {
    RecordingOptions options = telemetryOnly();
    options.camera_boxes = [top_level, in_movie](std::uint64_t) { return CameraBoxes{top_level, in_movie}; };
    return options;
}

// A temporary folder the fixtures are written into; a fixture that cannot be written
// stops the test program, as nothing after it would mean anything.
class FixtureFolder : public QTemporaryDir {
public:
    QString write(const QString& name, const RecordingOptions& options) const {
        const QString path = filePath(name);
        QString error;
        if (!RecordingWriter::writeFile(path, options, &error))
            qFatal("%s", qPrintable(error));
        return path;
    }
};

// A whole file's bytes, empty when it does not open.
inline QByteArray readWholeFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Bytes held in memory as a MemoryByteSource takes them.
inline std::span<const std::uint8_t> byteSpan(const QByteArray& bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())};
}

// The native readers' view of bytes held in memory (a damaged copy of a fixture).
inline TelemetryResult readNative(const QByteArray& bytes) {
    MemoryByteSource source(byteSpan(bytes));
    return TelemetryReaderRegistry::nativeOnly().read(source);
}

// Whether fixes or acceleration samples come in time order (equal times allowed).
template <typename Timed> bool inTimeOrder(const std::vector<Timed>& items) {
    return std::is_sorted(items.begin(), items.end(),
                          [](const Timed& a, const Timed& b) { return a.time_ms < b.time_ms; });
}

// Where a damaged copy's next changed byte goes, drawn from random: for a file of
// size bytes, an offset below size.
using DamagePlace = std::function<qsizetype(QRandomGenerator& random, qsizetype size)>;

// A copy of original with one to most_changes bytes changed at random (each at an offset
// from place, anywhere when there is none) and, one time in four, cut at a random length.
// The draws come in the same order for the same seed, so a run can be repeated.
inline QByteArray damagedCopy(const QByteArray& original, QRandomGenerator& random,
                              const DamagePlace& place = {}, int most_changes = 8) {
    QByteArray bytes = original;
    const int changes = 1 + int(random.bounded(most_changes));
    for (int i = 0; i < changes; ++i) {
        if (place) {
            const qsizetype at = place(random, bytes.size());
            bytes[at] = char(random.bounded(256));
        } else {
            // The new value is drawn before the offset (the right of '=' comes first).
            bytes[qsizetype(random.bounded(quint32(bytes.size())))] = char(random.bounded(256));
        }
    }
    if (random.bounded(4) == 0)
        bytes.truncate(qsizetype(random.bounded(quint32(bytes.size()))));
    return bytes;
}

// A place for damage: three times in four inside [at, at + size) (the bytes a reader
// looks at), else anywhere in the file.
inline DamagePlace mostlyWithin(qsizetype at, qsizetype size) {
    return [at, size](QRandomGenerator& random, qsizetype file_size) {
        return random.bounded(4) == 0 ? qsizetype(random.bounded(int(file_size)))
                                      : at + qsizetype(random.bounded(int(size)));
    };
}

// What the native readers promise for any bytes: they read at most eight times the file,
// give at most a fix per bytes_per_fix and a sample per bytes_per_sample of it (not
// checked when 0), and give them in time order.
struct DamageBounds {
    std::size_t bytes_per_fix = 1;
    std::size_t bytes_per_sample = 0;
};

struct DamagedReads {
    int claimed = 0; // copies the named reader still read
    QString broken;  // the first promise broken, with its round; empty when none was
};

// The native readers on rounds damaged copies of original (seeded, so a run repeats).
inline DamagedReads readDamagedCopies(const QByteArray& original, quint32 seed, const QString& reader,
                                      const DamageBounds& bounds, const DamagePlace& place = {},
                                      int rounds = 3000) {
    QRandomGenerator random(seed);
    DamagedReads result;
    for (int round = 0; round < rounds && result.broken.isEmpty(); ++round) {
        const QByteArray bytes = damagedCopy(original, random, place);
        const TelemetryResult r = readNative(bytes);
        result.claimed += r.telemetry.format_name == reader;
        const std::size_t size = std::size_t(bytes.size());
        if (r.bytes_read > 8 * (r.file_size + 1024))
            result.broken = QStringLiteral("read %1 bytes of %2").arg(r.bytes_read).arg(r.file_size);
        else if (r.telemetry.fixes.size() > size / bounds.bytes_per_fix)
            result.broken = QStringLiteral("%1 fixes from %2 bytes").arg(r.telemetry.fixes.size()).arg(size);
        else if (bounds.bytes_per_sample && r.telemetry.acceleration.size() > size / bounds.bytes_per_sample)
            result.broken =
                QStringLiteral("%1 samples from %2 bytes").arg(r.telemetry.acceleration.size()).arg(size);
        else if (!inTimeOrder(r.telemetry.fixes) || !inTimeOrder(r.telemetry.acceleration))
            result.broken = QStringLiteral("readings out of time order");
        if (!result.broken.isEmpty())
            result.broken += QStringLiteral(" (round %1)").arg(round);
    }
    return result;
}

} // namespace trevano::test
