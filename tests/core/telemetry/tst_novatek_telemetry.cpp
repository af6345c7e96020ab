// Novatek freeGPS blocks: each layout's bytes to a fix, the 'gps ' index that lists them,
// damaged indexes and files.

#include "TelemetryFixtures.h"

#include "core/recording/MediaLibraryLog.h"
#include "core/recording/RecordingWriter.h"
#include "core/sensor/PositionedFile.h"
#include "core/telemetry/TelemetryReaderRegistry.h"
#include "core/telemetry/readers/NovatekGpsBlock.h"
#include "core/telemetry/readers/NovatekTelemetryReader.h"

#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>

#include <bit>
#include <cmath>

using namespace trevano;
using test::box;

namespace {

// A freeGPS block built field by field at the offsets a layout gives.
class Block {
public:
    // Builds a zero-filled block whose header makes it a freeGPS box: the big-endian total size at
    // 0, the eight signature bytes at 4, and the little-endian size less 0x10 at 0x0c. For the
    // default 0x100 bytes that is 00 00 01 00, then "freeGPS ", then F0 00 00 00. With no fields
    // set, such a block is what the tests use as a second without a fix.
    explicit Block(int size_bytes = 0x100)
        : m_bytes(size_bytes, '\0') {
        be32(0, std::uint32_t(size_bytes));
        text(4, "freeGPS ");
        le32(0x0c, std::uint32_t(size_bytes - 0x10));
    }

    // Writes the low byte first into bytes at..at+3. Writing through operator[] does not grow the
    // array, so every offset passed to the setters must leave four bytes inside the block. Each
    // setter returns the block so that table rows can chain them.
    Block& le32(int at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            m_bytes[at + i] = char((value >> (8 * i)) & 0xFF);
        return *this;
    }
    // Stores the two's-complement bit pattern, so a negative value such as -1234567 is written as
    // its unsigned form and read back signed by the decoder.
    Block& i32(int at, std::int32_t value) { return le32(at, static_cast<std::uint32_t>(value)); }
    // Writes the most significant byte first. In these tests it is used only for the box size in
    // the header.
    Block& be32(int at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            m_bytes[at + i] = char((value >> (24 - 8 * i)) & 0xFF);
        return *this;
    }
    // Stores the IEEE-754 bits of the float unchanged, little-endian, so 20.0f lands as its exact
    // four-byte pattern.
    Block& f32(int at, float value) { return le32(at, std::bit_cast<std::uint32_t>(value)); }
    // Writes the low 32 bits at `at` and the high 32 bits at at+4, which together give the eight
    // bytes of the double in little-endian order.
    Block& f64(int at, double value) {
        const auto bits = std::bit_cast<std::uint64_t>(value);
        le32(at, std::uint32_t(bits));
        return le32(at + 4, std::uint32_t(bits >> 32));
    }
    // Copies the bytes as given, without a terminator. Passing an explicit length, as in
    // QByteArrayView("V\0\0", 3), lets embedded NULs reach the block.
    Block& text(int at, QByteArrayView value) {
        for (qsizetype i = 0; i < value.size(); ++i)
            m_bytes[at + i] = value[i];
        return *this;
    }
    // Writes consecutive 32-bit words four bytes apart. For example, times(0x30, {12, 34, 56, 19,
    // 7, 14}) fills 0x30 through 0x47 and stops exactly where the status bytes go at 0x48.
    Block& times(int at, std::initializer_list<std::uint32_t> values) {
        for (std::uint32_t v : values) {
            le32(at, v);
            at += 4;
        }
        return *this;
    }

    QByteArray bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// Turns a ddmm.mmmm figure into decimal degrees. For 5130.5, whole is 51 and the minutes are 30.5,
// giving 51 + 30.5/60 = 51.508333…. The hemisphere sign is applied by the callers, so the input
// here is positive.
double nmea(double ddmm) {
    const double whole = std::trunc(ddmm / 100);
    return whole + (ddmm - whole * 100) / 60;
}

qint64 utc(int year, int month, int day, int hour, int minute, int second, int ms = 0) {
    return test::utcMs(year, month, day, hour, minute, second, ms);
}

// Metres per second in one knot, about 0.5144. Rows that store speed in knots expect it multiplied
// by this value.
constexpr double kKnot = 1852.0 / 3600.0;

// What a block should read as; a negative figure means "not given".
struct Expected {
    FixValidity validity = FixValidity::Valid;
    double latitude_deg = 0;
    double longitude_deg = 0;
    // A value of -1 means the fix must have no speed. compareFix tests presence with >= 0, so 0
    // means a speed that is present and zero.
    double speed_mps = -1;
    double course_deg = -1;
    double altitude_m = -1;
    // A value of -1 means the fix must carry no UTC time.
    qint64 utc_ms = -1;
    // Whether a G-sensor sample is expected. The three axes are compared only when this is true.
    bool acceleration = false;
    double x_g = 0, y_g = 0, z_g = 0;
};

Block floatFix(const char* status_and_hemispheres, float latitude, float longitude) {
    Block b;
    b.times(0x30, {12, 34, 56, 19, 7, 14}).text(0x48, QByteArrayView(status_and_hemispheres, 3));
    b.f32(0x4c, latitude).f32(0x50, longitude).f32(0x54, 20.0f).f32(0x58, 90.5f);
    return b;
}

// The 'gps ' index box: version, count, then (offset, size) of each block, big-endian.
QByteArray indexBox(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& places,
                    std::uint32_t declared_count) {
    // Each entry is two big-endian words, the block's offset in the file and its size.
    Mp4BoxWriter w;
    w.beginBox("gps ");
    w.u32(0x101);
    // The declared count is written independently of the entries that follow. This lets
    // damagedIndexes declare far more entries than the box holds.
    w.u32(declared_count);
    for (const auto& [offset, size] : places) {
        w.u32(offset);
        w.u32(size);
    }
    w.endBox();
    return w.data();
}

// InMovie places the index inside the movie box, and TopLevel appends it after the blocks. Only
// the first is expected to be claimed by the reader.
enum class IndexPlace { InMovie, TopLevel };

// Each block gives one second of telemetry in the order listed, so the fixes read from block i
// have time_ms i*1000.
struct Fixture {
    std::vector<QByteArray> blocks;
    IndexPlace index_place = IndexPlace::InMovie;
    std::uint32_t extra_declared = 0;                                  // count beyond the entries
    std::vector<std::pair<std::uint32_t, std::uint32_t>> extra_places; // appended after the blocks'
};

// Builds telemetry-only recording options whose camera_boxes callback supplies the blocks and
// their index when the file is written.
RecordingOptions optionsFor(const Fixture& fixture) {
    RecordingOptions options = test::telemetryOnly();
    // The fixture is captured by value, so the callback stays usable after the caller's Fixture is
    // gone. `first` is taken as the file offset where the top-level bytes begin.
    options.camera_boxes = [fixture](std::uint64_t first) {
        CameraBoxes boxes;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> places;
        for (const QByteArray& block : fixture.blocks) {
            // Each offset is first plus the bytes already appended. With first = 0x1000 and two
            // 0x100-byte blocks, the entries are (0x1000, 0x100) and (0x1100, 0x100). Both values
            // are cut to 32 bits, as the index stores them.
            places.emplace_back(std::uint32_t(first + std::uint64_t(boxes.top_level.size())),
                                std::uint32_t(block.size()));
            boxes.top_level += block;
        }
        // Broken entries come after all the real ones, so the real blocks are read before the
        // reader meets them.
        places.insert(places.end(), fixture.extra_places.begin(), fixture.extra_places.end());
        // The declared count is the number of written entries plus extra_declared. For example, 3
        // + 0xFFFFFFF0 gives 0xFFFFFFF3.
        const QByteArray index = indexBox(places, std::uint32_t(places.size()) + fixture.extra_declared);
        // A top-level index goes after the blocks, and the blocks' offsets computed above stay
        // unchanged.
        if (fixture.index_place == IndexPlace::InMovie)
            boxes.in_movie = index;
        else
            boxes.top_level += index;
        return boxes;
    };
    return options;
}

// Checks a decoded fix against an Expected. The acceleration sample is checked separately, because
// it is not part of GpsFix.
void compareFix(const GpsFix& fix, const Expected& e) {
    QCOMPARE(fix.validity, e.validity);
    // The UTC time is compared in both decoded and file-read paths, including fixes that are not
    // valid.
    if (e.utc_ms < 0)
        QVERIFY(!fix.utc_ms);
    else
        QCOMPARE(fix.utc_ms, std::optional<qint64>(e.utc_ms));
    // For a fix that is not valid, only the absence of a speed is checked; position, course and
    // altitude are not compared.
    if (e.validity == FixValidity::NotValid) {
        QVERIFY(!fix.speed_mps);
        return;
    }
    // The position must agree within 1e-9 degrees. On failure, the value is printed with nine
    // decimals.
    QVERIFY2(qAbs(fix.latitude_deg - e.latitude_deg) < 1e-9,
             qPrintable(QString::number(fix.latitude_deg, 'f', 9)));
    QVERIFY2(qAbs(fix.longitude_deg - e.longitude_deg) < 1e-9,
             qPrintable(QString::number(fix.longitude_deg, 'f', 9)));
    // Presence must match first. The value is then compared only when the fix has one, so a
    // missing optional is never dereferenced.
    QCOMPARE(bool(fix.speed_mps), e.speed_mps >= 0);
    if (fix.speed_mps)
        QVERIFY2(qAbs(*fix.speed_mps - e.speed_mps) < 1e-6, qPrintable(QString::number(*fix.speed_mps)));
    QCOMPARE(bool(fix.course_deg), e.course_deg >= 0);
    if (fix.course_deg)
        QVERIFY2(qAbs(*fix.course_deg - e.course_deg) < 1e-4, qPrintable(QString::number(*fix.course_deg)));
    QCOMPARE(bool(fix.altitude_m), e.altitude_m >= 0);
    if (fix.altitude_m)
        QVERIFY(qAbs(*fix.altitude_m - e.altitude_m) < 1e-6);
}

} // namespace

// These registrations let the structs and enums pass through QTest::addColumn and QFETCH in the
// data-driven tests.
Q_DECLARE_METATYPE(Expected)
Q_DECLARE_METATYPE(NovatekBlockLayout)
Q_DECLARE_METATYPE(NovatekBlockProblem)

class TestNovatekTelemetry : public QObject {
    Q_OBJECT

    test::FixtureFolder m_dir;

    // Writes a recording built from the fixture into the test folder and returns its path.
    QString write(const QString& name, const Fixture& fixture) {
        return m_dir.write(name, optionsFor(fixture));
    }

private slots:
    void initTestCase() {
        // Every test writes into this folder, so it must exist before any of them run.
        QVERIFY(m_dir.isValid());
        quietMediaLibraryLog();
    }

    // Each row pairs a block with the layout that decode must report and the fix that it must
    // give.
    void layoutsBecomeFixes_data() {
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<NovatekBlockLayout>("layout");
        QTest::addColumn<Expected>("expected");
        using L = NovatekBlockLayout;

        // North and east hemispheres leave both coordinates positive.
        QTest::newRow("floats, north-east")
            << floatFix("ANE", 5130.5f, 1945.25f).bytes() << L::FloatFix
            << Expected{FixValidity::Valid,          nmea(5130.5), nmea(1945.25), 20 * kKnot, 90.5, -1,
                        utc(2019, 7, 14, 12, 34, 56)};
        // South and west hemispheres make both coordinates negative.
        QTest::newRow("floats, south-west")
            << floatFix("ASW", 3345.75f, 15112.5f).bytes() << L::FloatFix
            << Expected{FixValidity::Valid,          -nmea(3345.75), -nmea(15112.5), 20 * kKnot, 90.5, -1,
                        utc(2019, 7, 14, 12, 34, 56)};
        // A 'V' status gives a fix that is not valid. The time words still yield a UTC time.
        QTest::newRow("floats, receiver searching")
            << floatFix("V\0\0", 0, 0).bytes() << L::FloatFix
            << Expected{FixValidity::NotValid, 0, 0, -1, -1, -1, utc(2019, 7, 14, 12, 34, 56)};
        // Zeroing the year, month and day words at 0x3c to 0x44 leaves no date, so no UTC time is
        // expected either.
        QTest::newRow("floats, no date yet") << floatFix("V\0\0", 0, 0).times(0x3c, {0, 0, 0}).bytes()
                                             << L::FloatFix << Expected{FixValidity::NotValid};
        // The doubles at 0x70 and 0x80 lie close to the floats, so the more precise doubles are
        // expected, together with the altitude at 0xa0.
        QTest::newRow("floats and doubles with altitude")
            << floatFix("ANE", 5130.5f, 1945.25f)
                   .f64(0x70, 5130.50012)
                   .f64(0x80, 1945.25034)
                   .f64(0xa0, 123.5)
                   .bytes()
            << L::FloatFix
            << Expected{
                   FixValidity::Valid,          nmea(5130.50012), nmea(1945.25034), 20 * kKnot, 90.5, 123.5,
                   utc(2019, 7, 14, 12, 34, 56)};
        // Doubles that disagree with the floats (1.0 and 2.0 against 5130.5 and 1945.25) leave the
        // float position in place, and the altitude at 0xa0 is then not reported.
        QTest::newRow("floats and other doubles: the floats stay")
            << floatFix("ANE", 5130.5f, 1945.25f).f64(0x70, 1.0).f64(0x80, 2.0).f64(0xa0, 123.5).bytes()
            << L::FloatFix
            << Expected{FixValidity::Valid,          nmea(5130.5), nmea(1945.25), 20 * kKnot, 90.5, -1,
                        utc(2019, 7, 14, 12, 34, 56)};
        // In the integer layout, the position is expected in decimal degrees times 1e7 rather than
        // ddmm, so 515083333 gives 51.5083333. The expected longitude, -0.1234567, follows the
        // integer's own sign. A speed of 1500 gives 15 m/s, and the time words give 2017-03-29
        // 16:05:09.
        QTest::newRow("integers (IQS)")
            << Block()
                   .text(0x10, "IQS_A7_20150417")
                   .times(0x30, {16, 5, 9, 17, 3, 29})
                   .text(0x48, "ANW")
                   .i32(0x4c, 515083333)
                   .i32(0x50, -1234567)
                   .i32(0x54, 1500)
                   .bytes()
            << L::IntegerFix
            << Expected{FixValidity::Valid, 51.5083333, -0.1234567, 15, -1, -1, utc(2017, 3, 29, 16, 5, 9)};
        // The compact layout starts its time words at 0x10, its status at 0x28 and its position at
        // 0x2c and 0x30, with speed and course at 0x34 and 0x38. The G-sensor integers at 0x3c are
        // read in 1/256 g, so 256, -128 and 512 give 1, -0.5 and 2.
        QTest::newRow("compact, with G-sensor") << Block()
                                                       .times(0x10, {5, 47, 3, 19, 9, 27})
                                                       .text(0x28, "ANW")
                                                       .f32(0x2c, 4530.25f)
                                                       .f32(0x30, 7330.5f)
                                                       .f32(0x34, 10)
                                                       .f32(0x38, 45)
                                                       .i32(0x3c, 256)
                                                       .i32(0x40, -128)
                                                       .i32(0x44, 512)
                                                       .bytes()
                                                << L::CompactFix
                                                << Expected{FixValidity::Valid,
                                                            nmea(4530.25),
                                                            -nmea(7330.5),
                                                            10 * kKnot,
                                                            45,
                                                            -1,
                                                            utc(2019, 9, 27, 5, 47, 3),
                                                            true,
                                                            1,
                                                            -0.5,
                                                            2};
        // A four-digit year in the date word (2019 instead of 19) is expected to yield no UTC
        // time. The speed and course of zero are still reported. With all zeros at 0x3c, no
        // acceleration is expected.
        QTest::newRow("compact, whole year is local time")
            << Block()
                   .times(0x10, {5, 47, 3, 2019, 9, 27})
                   .text(0x28, "ANE")
                   .f32(0x2c, 4530.25f)
                   .f32(0x30, 730.5f)
                   .f32(0x34, 0)
                   .f32(0x38, 0)
                   .bytes()
            << L::CompactFix << Expected{FixValidity::Valid, nmea(4530.25), nmea(730.5), 0, 0, -1, -1};
        // The counting byte pattern at 0x3c is expected to give no acceleration sample. A speed of
        // 1 knot becomes kKnot.
        QTest::newRow("compact, G-sensor counting placeholder")
            << Block()
                   .times(0x10, {5, 47, 3, 19, 9, 27})
                   .text(0x28, "ASE")
                   .f32(0x2c, 4530.25f)
                   .f32(0x30, 730.5f)
                   .f32(0x34, 1)
                   .f32(0x38, 359)
                   .text(0x3c, QByteArrayView("\1\0\2\0\3\0\4\0\5\0\6\0", 12))
                   .bytes()
            << L::CompactFix
            << Expected{FixValidity::Valid,        -nmea(4530.25), nmea(730.5), kKnot, 359, -1,
                        utc(2019, 9, 27, 5, 47, 3)};
        // The float latitude 38.7369 N (3844.2141) is the bytes "mCpE", the longitude
        // 9.1459 W (908.7529) "00cD": printable, and still a fix of a drive through Lisbon.
        QTest::newRow("compact, float position of printable bytes")
            << Block()
                   .times(0x10, {14, 5, 9, 25, 3, 11})
                   .text(0x28, "ANW")
                   .f32(0x2c, 3844.2141f)
                   .f32(0x30, 908.7529f)
                   .bytes()
            << L::CompactFix
            << Expected{
                   FixValidity::Valid,        nmea(double(3844.2141f)), -nmea(double(908.7529f)), 0, 0, -1,
                   utc(2025, 3, 11, 14, 5, 9)};
        // The same compact offsets can hold the position as text, with the latitude at 0x2c and
        // the longitude at 0x40. Speed and course then move to 0x54 and 0x58. The word at 0x5c is
        // not expected to appear as altitude or acceleration.
        QTest::newRow("compact, position as text")
            << Block()
                   .times(0x10, {8, 34, 1, 24, 8, 16})
                   .text(0x28, "ANE")
                   .text(0x2c, "4807.0381")
                   .text(0x40, "01131.0001")
                   .f32(0x54, 21.5f)
                   .f32(0x58, 157.25f)
                   .i32(0x5c, 299)
                   .bytes()
            << L::CompactTextFix
            << Expected{FixValidity::Valid,        nmea(4807.0381), nmea(1131.0001), 21.5 * kKnot, 157.25, -1,
                        utc(2024, 8, 16, 8, 34, 1)};
        // The status comes first at 0x40, followed by time words ordered year, month, day, hour,
        // minute, second. The longitude at 0x5c precedes the latitude at 0x60. The altitude is at
        // 0x6c, and the G-sensor integers are in thousandths of g, so 1000, 0 and -1000 give 1, 0
        // and -1.
        QTest::newRow("status first, with altitude") << Block()
                                                            .text(0x40, "ANE")
                                                            .times(0x44, {21, 3, 2, 1, 2, 3})
                                                            .f32(0x5c, 1030.5f)
                                                            .f32(0x60, 4015.25f)
                                                            .f32(0x64, 5)
                                                            .f32(0x68, 180)
                                                            .f32(0x6c, 250.5f)
                                                            .i32(0x70, 1000)
                                                            .i32(0x74, 0)
                                                            .i32(0x78, -1000)
                                                            .bytes()
                                                     << L::StatusFirstFix
                                                     << Expected{FixValidity::Valid,
                                                                 nmea(4015.25),
                                                                 nmea(1030.5),
                                                                 5 * kKnot,
                                                                 180,
                                                                 250.5,
                                                                 utc(2021, 3, 2, 1, 2, 3),
                                                                 true,
                                                                 1,
                                                                 0,
                                                                 -1};
        // Each value here has its own slot: hour, minute and second at 0x30, the status letter at
        // 0x3c, and each coordinate followed by its hemisphere letter. The speed is in km/h, so 36
        // gives 10 m/s. The date words at 0x58 hold a full year, and the G-sensor integers are
        // read in thousandths of g.
        QTest::newRow("slotted, km/h") << Block()
                                              .times(0x30, {18, 47, 25})
                                              .text(0x3c, "A")
                                              .f32(0x40, 3330.5f)
                                              .text(0x44, "N")
                                              .f32(0x48, 12045.25f)
                                              .text(0x4c, "E")
                                              .f32(0x50, 36)
                                              .f32(0x54, 270)
                                              .times(0x58, {2020, 1, 12})
                                              .i32(0x64, 500)
                                              .i32(0x68, -500)
                                              .i32(0x6c, 1000)
                                              .bytes()
                                       << L::SlottedFix
                                       << Expected{FixValidity::Valid,
                                                   nmea(3330.5),
                                                   nmea(12045.25),
                                                   10,
                                                   270,
                                                   -1,
                                                   utc(2020, 1, 12, 18, 47, 25),
                                                   true,
                                                   0.5,
                                                   -0.5,
                                                   1};
        // A stored course of 90 with a southern latitude is expected as 270. No acceleration
        // sample is expected for this row.
        QTest::newRow("slotted, course from the south")
            << Block()
                   .text(0x10, "x.xx")
                   .times(0x30, {18, 47, 25})
                   .text(0x3c, "A")
                   .f32(0x40, 3330.5f)
                   .text(0x44, "S")
                   .f32(0x48, 12045.25f)
                   .text(0x4c, "W")
                   .f32(0x50, 0)
                   .f32(0x54, 90)
                   .times(0x58, {2020, 1, 12})
                   .i32(0x64, 500)
                   .bytes()
            << L::SlottedFix
            << Expected{FixValidity::Valid,          -nmea(3330.5), -nmea(12045.25), 0, 270, -1,
                        utc(2020, 1, 12, 18, 47, 25)};
        // This layout mirrors the slotted one with eight-byte doubles. The speed is in knots, the
        // date at 0x70 has a two-digit year, and the G-sensor integers are thousandths of g (100
        // gives 0.1).
        QTest::newRow("doubles")
            << Block()
                   .times(0x30, {14, 3, 7})
                   .text(0x3c, "A")
                   .f64(0x40, 4807.038)
                   .text(0x48, "N")
                   .f64(0x50, 1131.0)
                   .text(0x58, "E")
                   .f64(0x60, 22.4)
                   .f64(0x68, 84.4)
                   .times(0x70, {23, 6, 10})
                   .i32(0x7c, 100)
                   .i32(0x80, 200)
                   .i32(0x84, -300)
                   .bytes()
            << L::DoubleFix
            << Expected{FixValidity::Valid,         nmea(4807.038), nmea(1131.0), 22.4 * kKnot, 84.4, -1,
                        utc(2023, 6, 10, 14, 3, 7), true,           0.1,          0.2,          -0.3};
        // This is the same double layout moved 0x20 earlier, with time at 0x10 and date at 0x50.
        // For example, -1036 gives -1.036 g.
        QTest::newRow("doubles, time first") << Block()
                                                    .times(0x10, {13, 22, 30})
                                                    .text(0x1c, "A")
                                                    .f64(0x20, 4721.35197)
                                                    .text(0x28, "N")
                                                    .f64(0x30, 830.80859)
                                                    .text(0x38, "E")
                                                    .f64(0x40, 22.519)
                                                    .f64(0x48, 199.88)
                                                    .times(0x50, {22, 12, 14})
                                                    .i32(0x5c, -1036)
                                                    .i32(0x60, 12)
                                                    .i32(0x64, 66)
                                                    .bytes()
                                             << L::DoubleFixTimeFirst
                                             << Expected{FixValidity::Valid,
                                                         nmea(4721.35197),
                                                         nmea(830.80859),
                                                         22.519 * kKnot,
                                                         199.88,
                                                         -1,
                                                         utc(2022, 12, 14, 13, 22, 30),
                                                         true,
                                                         -1.036,
                                                         0.012,
                                                         0.066};
        // The UTC time comes from the sentence's time and date fields, 080951.250 and 190918,
        // giving 2018-09-19 08:09:51.250, not from the digits at 0x34. The integers at 0x44 are
        // read in 1/256 g.
        QTest::newRow("NMEA text")
            << Block()
                   .text(0x34, "20180919100959")
                   .i32(0x44, 284)
                   .i32(0x48, 6)
                   .i32(0x4c, -17)
                   .text(0x50, " $GPRMC,080951.250,A,5207.9097,N,00505.5175,E,55.11,125.58,190918,,,A*59\r\n")
                   .bytes()
            << L::NmeaText
            << Expected{FixValidity::Valid,
                        nmea(5207.9097),
                        nmea(505.5175),
                        55.11 * kKnot,
                        125.58,
                        -1,
                        utc(2018, 9, 19, 8, 9, 51, 250),
                        true,
                        284 / 256.0,
                        6 / 256.0,
                        -17 / 256.0};
        // A 'V' sentence with empty position fields gives a fix that is not valid, but its time
        // and date still give a UTC time.
        QTest::newRow("NMEA text, receiver searching")
            << Block()
                   .text(0x34, "20180919100959")
                   .text(0x50, " $GPRMC,080951.000,V,,,,,,,190918,,,N*59\r\n")
                   .bytes()
            << L::NmeaText << Expected{FixValidity::NotValid, 0, 0, -1, -1, -1, utc(2018, 9, 19, 8, 9, 51)};
    }
    // Checks each row twice: once through decode on the raw block, and once inside a written file
    // read through its index.
    void layoutsBecomeFixes() {
        QFETCH(QByteArray, block);
        QFETCH(NovatekBlockLayout, layout);
        QFETCH(Expected, expected);
        const NovatekGpsBlock decoded = NovatekGpsBlock::decode(block);
        QCOMPARE(decoded.problem, NovatekBlockProblem::None);
        QCOMPARE(decoded.layout, std::optional<NovatekBlockLayout>(layout));
        compareFix(decoded.fix, expected);
        // compareFix's failed checks return only from compareFix. Stopping here keeps a bad decode
        // from piling up further failures.
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(bool(decoded.acceleration), expected.acceleration);
        if (decoded.acceleration) {
            // The acceleration must be nearly exact, because the stored integers divide evenly
            // into the expected g values.
            QVERIFY(qAbs(decoded.acceleration->x_g - expected.x_g) < 1e-12);
            QVERIFY(qAbs(decoded.acceleration->y_g - expected.y_g) < 1e-12);
            QVERIFY(qAbs(decoded.acceleration->z_g - expected.z_g) < 1e-12);
        }
        // The same block through a file's index, after a block of a second without a fix.
        Fixture fixture;
        // The empty block comes first, so the block under test sits in the second-long slot at
        // 1000 ms.
        fixture.blocks = {Block().bytes(), block};
        const TelemetryResult r =
            TelemetryReaderRegistry::nativeOnly().read(write(QStringLiteral("layout.mp4"), fixture));
        QCOMPARE(r.status, TelemetryStatus::Read);
        QCOMPARE(r.telemetry.format_name, NovatekTelemetryReader::kName);
        QVERIFY(!r.telemetry.defect);
        QCOMPARE(r.telemetry.fixes.size(), std::size_t(2));
        // The block without a fix still takes its slot, as a fix that is not valid at 0 ms.
        QVERIFY(!r.telemetry.fixes[0].isValid());
        QCOMPARE(r.telemetry.fixes[0].time_ms, 0u);
        QCOMPARE(r.telemetry.fixes[1].time_ms, 1000u);
        compareFix(r.telemetry.fixes[1], expected);
        // One acceleration sample is expected per block that gives one, at the same 1000 ms as its
        // fix.
        QCOMPARE(r.telemetry.acceleration.size(), std::size_t(expected.acceleration ? 1 : 0));
        if (expected.acceleration)
            QCOMPARE(r.telemetry.acceleration[0].time_ms, 1000u);
    }

    // Each row pairs a block with the reason decode must give for yielding no fix.
    void blocksThatGiveNoFix_data() {
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<NovatekBlockProblem>("problem");
        using P = NovatekBlockProblem;
        // Replacing bytes 8 to 11 turns the signature into "freegps ". A signature that differs
        // only in case is rejected.
        QByteArray lower_case = floatFix("ANE", 5130.5f, 1945.25f).bytes();
        lower_case.replace(8, 4, "gps ");
        QTest::newRow("not a freeGPS box") << lower_case << P::NotFreeGps;
        // The explicit length of 8 keeps the embedded NULs. The header declares 12 bytes, but only
        // "free" of the signature is present.
        QTest::newRow("shorter than its signature") << QByteArray("\0\0\0\x0c"
                                                                  "free",
                                                                  8)
                                                    << P::NotFreeGps;
        // Bytes at offset 16 that decode is expected to class as scrambled rather than unknown.
        QTest::newRow("XOR-scrambled text")
            << Block()
                   .text(16, QByteArrayView("\x01\x03\xaa\xaa\xf2\xe1\xf0\xee\x54\x54\x98\x9a", 12))
                   .bytes()
            << P::Encrypted;
        // The LIGOGPSINFO marker at offset 16 alone makes the block count as encrypted.
        QTest::newRow("LIGOGPSINFO")
            << Block().text(16, QByteArrayView("LIGOGPSINFO\0\0\0\0\x05", 16)).bytes() << P::Encrypted;
        // Text at 60 that is expected to be classed as encrypted, not as an unknown layout.
        QTest::newRow("shifted RMC text") << Block().text(60, "4W`b]S<ADEAAB>@@<Q<E").bytes() << P::Encrypted;
        // The float layout's time and status are valid, but the double at 0x50 holds a tiny
        // 1.5e-14. This is expected to be classed as encrypted rather than as bad values.
        QTest::newRow("scrambled doubles after the status")
            << Block().times(0x30, {14, 39, 44, 2019, 5, 29}).text(0x48, "ANE").f64(0x50, 1.5e-14).bytes()
            << P::Encrypted;
        // These are the offsets of the text-position compact row, but the position fields hold
        // non-numeric text, so the block is expected to count as encrypted.
        QTest::newRow("compact with base64 positions") << Block()
                                                              .times(0x10, {8, 34, 1, 24, 8, 16})
                                                              .text(0x28, "ANE")
                                                              .text(0x2c, "gNiiZ8JTtHca6tw=")
                                                              .text(0x40, "htuiZMJSsXUX7No=")
                                                              .f32(0x54, 21.5f)
                                                              .bytes()
                                                       << P::Encrypted;
        // Sixty-four 'q' bytes match no layout and no scramble sign.
        QTest::newRow("unknown bytes") << Block().text(0x10, QByteArray(64, 'q')).bytes() << P::Unknown;
        // 9530.5 converts to about 95.5 degrees, beyond the pole, so the block gives bad values
        // rather than a fix.
        QTest::newRow("latitude beyond the pole")
            << floatFix("ANE", 9530.5f, 1945.25f).bytes() << P::BadValues;
        // A NaN coordinate is rejected as a bad value, not passed on as a fix.
        QTest::newRow("longitude not a number")
            << floatFix("ANE", 5130.5f, std::numeric_limits<float>::quiet_NaN()).bytes() << P::BadValues;
        // The status-first time words are year 21 and month 13. An out-of-range month rejects the
        // block.
        QTest::newRow("status first with month 13")
            << Block().text(0x40, "ANE").times(0x44, {21, 13, 2, 1, 2, 3}).bytes() << P::BadValues;
    }
    void blocksThatGiveNoFix() {
        QFETCH(QByteArray, block);
        QFETCH(NovatekBlockProblem, problem);
        QCOMPARE(NovatekGpsBlock::decode(block).problem, problem);
    }

    // Every cut of a block decodes without reading past it.
    void cutBlocksNeverReadPastTheirEnd() {
        // The three blocks are the float layout with a double, a compact block with only time and
        // status, and an NMEA sentence that ends without a checksum.
        const QByteArray blocks[] = {
            floatFix("ANE", 5130.5f, 1945.25f).f64(0x70, 5130.5).bytes(),
            Block().times(0x10, {5, 47, 3, 19, 9, 27}).text(0x28, "ANW").bytes(),
            Block()
                .text(0x34, "20180919100959")
                .text(0x50, " $GPRMC,080951.000,A,5207.9097,N,00505.5175,E,1,2,190918")
                .bytes(),
        };
        // Sizes run from 0 through the full length inclusive, so both the empty block and the
        // whole block are decoded.
        for (const QByteArray& block : blocks)
            for (qsizetype size = 0; size <= block.size(); ++size) {
                // A copy of exactly that many bytes, so a sanitizer sees any read past it.
                const QByteArray cut(block.constData(), size);
                const NovatekGpsBlock decoded = NovatekGpsBlock::decode(cut);
                // A cut that still yields a valid fix must not give a latitude beyond the poles.
                if (decoded.ok() && decoded.fix.isValid())
                    QVERIFY(qAbs(decoded.fix.latitude_deg) <= 90);
            }
    }

    // Four files whose 'gps ' boxes the reader must not claim.
    void onlyTheIndexInTheMovieBoxIsClaimed_data() {
        QTest::addColumn<int>("case_number");
        QTest::newRow("index at the top level") << 0;
        QTest::newRow("index pointing at a block without the signature") << 1;
        QTest::newRow("index with no entries") << 2;
        QTest::newRow("a top-level free box holding a 'gps ' box") << 3;
    }
    void onlyTheIndexInTheMovieBoxIsClaimed() {
        QFETCH(int, case_number);
        Fixture fixture;
        fixture.blocks = {floatFix("ANE", 5130.5f, 1945.25f).bytes()};
        // Each case builds the options from the fixture, and the last two cases then replace the
        // callback.
        RecordingOptions options;
        switch (case_number) {
        case 0:
            // The index lies at the top level after the block instead of inside the movie box.
            fixture.index_place = IndexPlace::TopLevel;
            options = optionsFor(fixture);
            break;
        case 1:
            // Overwriting bytes 4 to 7 leaves the indexed block with the signature "skipGPS ".
            fixture.blocks[0].replace(4, 4, "skip");
            options = optionsFor(fixture);
            break;
        case 2:
            options = optionsFor(fixture);
            // Nothing is placed at the top level, and an index declaring zero entries goes into
            // the movie box.
            options.camera_boxes = [](std::uint64_t) { return CameraBoxes{{}, indexBox({}, 0)}; };
            break;
        default:
            options = optionsFor(fixture);
            // The block sits at the top level, wrapped together with a one-entry 'gps ' index that
            // points at it inside a top-level "free" box. An index found there is not to be used.
            options.camera_boxes = [](std::uint64_t first) {
                const QByteArray block = floatFix("ANE", 5130.5f, 1945.25f).bytes();
                return CameraBoxes{
                    block + box("free", indexBox({{std::uint32_t(first), std::uint32_t(block.size())}}, 1)),
                    {}};
            };
            break;
        }
        const QString path = m_dir.write(QStringLiteral("unclaimed.mp4"), options);
        const TelemetryResult r = TelemetryReaderRegistry::nativeOnly().read(path);
        // Another reader may claim the file, but no GPS may come out of it.
        QVERIFY(r.telemetry.format_name != NovatekTelemetryReader::kName);
        QVERIFY(!r.telemetry.hasGps());
    }

    // Blocks of 4 KiB of which only the start is read.
    void onlyTheStartOfEachBlockIsRead() {
        Fixture fixture;
        // Thirty blocks of 4096 bytes each, one per second. The longitude steps by 1/8 of a minute
        // per block, a step a float holds exactly.
        for (int i = 0; i < 30; ++i) {
            Block b(4096);
            b.times(0x30, {12, 0, std::uint32_t(i), 19, 7, 14})
                .text(0x48, "ANE")
                .f32(0x4c, 5130.5f)
                .f32(0x50, 1945.25f + float(i) / 8);
            fixture.blocks.push_back(b.bytes());
        }
        const QString path = write(QStringLiteral("many.mp4"), fixture);
        // Reading through an opened PositionedFile lets the result report how many bytes were
        // actually read.
        PositionedFile file;
        QVERIFY(file.open(path));
        const TelemetryResult r = TelemetryReaderRegistry::nativeOnly().read(file, path);
        QCOMPARE(r.telemetry.fixes.size(), std::size_t(30));
        for (int i = 0; i < 30; ++i) {
            const GpsFix& fix = r.telemetry.fixes[std::size_t(i)];
            QCOMPARE(fix.time_ms, std::uint32_t(i) * 1000);
            QCOMPARE(fix.utc_ms, std::optional<qint64>(utc(2019, 7, 14, 12, 0, i)));
            QVERIFY(qAbs(fix.longitude_deg - nmea(1945.25 + i / 8.0)) < 1e-9);
        }
        // The blocks alone take 30 × 4096 = 122880 bytes. Staying under a quarter of the file
        // leaves roughly 1 KiB read per block.
        QVERIFY2(r.bytes_read < r.file_size / 4,
                 qPrintable(QStringLiteral("%1 of %2").arg(r.bytes_read).arg(r.file_size)));
    }

    // Entries pointing past the end of the file, counts beyond what the index holds:
    // the blocks that are there are read, the first missing one is named.
    void damagedIndexes_data() {
        QTest::addColumn<int>("blocks");
        QTest::addColumn<std::uint32_t>("extra_declared");
        QTest::addColumn<std::uint32_t>("past_the_end_offset");
        QTest::addColumn<std::uint32_t>("past_the_end_size");
        QTest::addColumn<int>("expected_fixes");
        QTest::addColumn<bool>("defect");
        // A count 0xFFFFFFF0 beyond the three entries is not a defect. The entries end with the
        // box, and all three blocks are read.
        QTest::newRow("count beyond the entries") << 3 << 0xFFFFFFF0u << 0u << 0u << 3 << false;
        // The added entry starts at 0x7FFFFFF0, far past the end of the small file.
        QTest::newRow("entry past the end") << 3 << 0u << 0x7FFFFFF0u << 0x100u << 3 << true;
        // The added entry starts inside the file at 0x20, but its size of 0x7FFFFFFF runs past the
        // end.
        QTest::newRow("entry running past the end") << 3 << 0u << 0x20u << 0x7FFFFFFFu << 3 << true;
        // The offset and the size are both 0xFFFFFFFF. Their 32-bit sum wraps to 0xFFFFFFFE, so
        // the entry must still be judged past the end rather than short.
        QTest::newRow("entry wrapping the offset range")
            << 2 << 0u << 0xFFFFFFFFu << 0xFFFFFFFFu << 2 << true;
    }
    void damagedIndexes() {
        QFETCH(int, blocks);
        QFETCH(std::uint32_t, extra_declared);
        QFETCH(std::uint32_t, past_the_end_offset);
        QFETCH(std::uint32_t, past_the_end_size);
        QFETCH(int, expected_fixes);
        QFETCH(bool, defect);
        Fixture fixture;
        for (int i = 0; i < blocks; ++i)
            fixture.blocks.push_back(floatFix("ANE", 5130.5f + float(i), 1945.25f).bytes());
        fixture.extra_declared = extra_declared;
        // An offset of zero means no broken entry is added, as in the first row.
        if (past_the_end_offset)
            fixture.extra_places = {{past_the_end_offset, past_the_end_size}};
        const TelemetryResult r =
            TelemetryReaderRegistry::nativeOnly().read(write(QStringLiteral("index.mp4"), fixture));
        QCOMPARE(r.status, TelemetryStatus::Read);
        QCOMPARE(r.telemetry.format_name, NovatekTelemetryReader::kName);
        QCOMPARE(int(r.telemetry.fixes.size()), expected_fixes);
        // Block i stores latitude 5130.5 + i. With three blocks, the last fix must be 5132.5,
        // which is 51 + 32.5/60 degrees. This proves the final fix comes from the last real block.
        QVERIFY(qAbs(r.telemetry.fixes.back().latitude_deg - nmea(5130.5 + expected_fixes - 1)) < 1e-9);
        QCOMPARE(bool(r.telemetry.defect), defect);
        if (defect) {
            // The defect records how many fixes were read before the bad entry.
            QCOMPARE(r.telemetry.defect->fixes_before, std::size_t(expected_fixes));
            QVERIFY2(r.telemetry.defect->message.contains(QLatin1String("past the end")),
                     qPrintable(r.telemetry.defect->message));
        }
    }

    // The file ends inside the index at the end of the movie box: the whole entries
    // before the cut are read.
    void aTruncatedFileKeepsTheBlocksBeforeTheCut() {
        Fixture fixture;
        for (int i = 0; i < 4; ++i)
            fixture.blocks.push_back(floatFix("ANE", 5130.5f + float(i), 1945.25f).bytes());
        const QString path = write(QStringLiteral("cut.mp4"), fixture);
        QFile file(path);
        // Each entry is 8 bytes, so cutting 12 leaves entries 0 and 1 whole and half of entry 2.
        QVERIFY(file.resize(file.size() - 12)); // the last entry and half of the one before
        const TelemetryResult r = TelemetryReaderRegistry::nativeOnly().read(path);
        QCOMPARE(r.status, TelemetryStatus::Read);
        QCOMPARE(r.telemetry.format_name, NovatekTelemetryReader::kName);
        // Only the two whole entries give fixes, and the half entry is dropped.
        QCOMPARE(r.telemetry.fixes.size(), std::size_t(2));
        QCOMPARE(r.telemetry.fixes[1].time_ms, 1000u);
    }

    // A file whose every block is scrambled: claimed, nothing read, and it says why.
    void scrambledBlocksAreNamed() {
        Fixture fixture;
        // Both blocks carry the LIGOGPSINFO marker, so no block gives a fix.
        fixture.blocks = {Block().text(16, QByteArrayView("LIGOGPSINFO\0", 12)).bytes(),
                          Block().text(16, QByteArrayView("LIGOGPSINFO\0", 12)).bytes()};
        const TelemetryResult r =
            TelemetryReaderRegistry::nativeOnly().read(write(QStringLiteral("scrambled.mp4"), fixture));
        // The file is claimed by this reader yet reported unreadable, with the reason in the error
        // text.
        QCOMPARE(r.status, TelemetryStatus::Unreadable);
        QCOMPARE(r.telemetry.format_name, NovatekTelemetryReader::kName);
        QVERIFY2(r.error.contains(QLatin1String("scrambles")), qPrintable(r.error));
    }

    // Mixed good and bad blocks: the bad one is named, the ones after it still read.
    void aBadBlockIsNamedAndTheRestRead() {
        Fixture fixture;
        // The middle block of 'q' bytes matches no layout and sits between two good fixes.
        fixture.blocks = {floatFix("ANE", 5130.5f, 1945.25f).bytes(),
                          Block().text(0x10, QByteArray(64, 'q')).bytes(),
                          floatFix("ANE", 5131.5f, 1945.25f).bytes()};
        const TelemetryResult r =
            TelemetryReaderRegistry::nativeOnly().read(write(QStringLiteral("mixed.mp4"), fixture));
        QCOMPARE(r.telemetry.fixes.size(), std::size_t(2));
        // The third block keeps its own slot at 2000 ms. Times follow the block's place in the
        // index, not the number of fixes read.
        QCOMPARE(r.telemetry.fixes[1].time_ms, 2000u);
        QVERIFY(r.telemetry.defect);
        // One fix was read before the bad block. The message numbers blocks from one, so the
        // second block is named "block 2".
        QCOMPARE(r.telemetry.defect->fixes_before, std::size_t(1));
        QVERIFY2(r.telemetry.defect->message.contains(QLatin1String("block 2")),
                 qPrintable(r.telemetry.defect->message));
    }

    // Files with bytes changed at random and cut at random places: never a crash, reads
    // and fixes stay proportional to the file.
    void damagedFilesStayBounded() {
        Fixture fixture;
        // The four blocks use the float, compact, status-first and NMEA layouts, so damage reaches
        // each layout's decoding.
        fixture.blocks = {
            floatFix("ANE", 5130.5f, 1945.25f).bytes(),
            Block().times(0x10, {5, 47, 3, 19, 9, 27}).text(0x28, "ANW").bytes(),
            Block().text(0x40, "ANE").times(0x44, {21, 3, 2, 1, 2, 3}).bytes(),
            Block().text(0x34, "20180919100959").text(0x50, " $GPRMC,1,A,1,N,1,E,1,2,190918").bytes()};
        const QByteArray original = test::readWholeFile(write(QStringLiteral("random.mp4"), fixture));
        QVERIFY(!original.isEmpty());
        // A fixed seed makes all 4000 rounds repeat identically on every run.
        QRandomGenerator random(20261213);
        // Counts the rounds in which this reader still claimed the damaged file.
        int claimed = 0;
        // The index and the movie box lie at the end: most changes go there.
        const auto mostlyAtTheEnd = [](QRandomGenerator& random, qsizetype size) {
            // The tail is at most 256 bytes, or the whole file when it is smaller.
            const qsizetype tail = std::min<qsizetype>(size, 256);
            // One position in four is uniform over the file, and the rest fall in the last `tail`
            // bytes. For a 2000-byte file, three quarters of the picks land in bytes 1744 to 1999.
            return random.bounded(4) == 0 ? qsizetype(random.bounded(int(size)))
                                          : size - 1 - qsizetype(random.bounded(int(tail)));
        };
        for (int round = 0; round < 4000; ++round) {
            const QByteArray bytes = test::damagedCopy(original, random, mostlyAtTheEnd);
            const TelemetryResult r = test::readNative(bytes);
            claimed += r.telemetry.format_name == NovatekTelemetryReader::kName;
            // However the index is damaged, the bytes read stay within 80 times the file size plus
            // 1 KiB.
            QVERIFY(r.bytes_read <= 80 * (r.file_size + 1024));
            // There is at most one fix per 8 bytes of file, so huge declared counts cannot inflate
            // the result.
            QVERIFY(r.telemetry.fixes.size() <= std::size_t(bytes.size()) / 8);
            // Fixes must stay in time order even when entries are damaged.
            QVERIFY(test::inTimeOrder(r.telemetry.fixes));
        }
        QVERIFY(claimed > 1000); // the changes left many files readable
    }
};

// Runs the tests without a GUI application. The .moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestNovatekTelemetry)
#include "tst_novatek_telemetry.moc"
