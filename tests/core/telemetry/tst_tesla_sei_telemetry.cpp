// Tesla clips: the car's telemetry in an SEI unit in front of each picture, read into
// fixes, acceleration and the car's own signals; clips without it, damaged and hostile
// messages, and how little of a clip is read.

#include "TeslaSeiFixtures.h"

#include "core/recording/MediaLibraryLog.h"
#include "core/recording/RecordingWriter.h"
#include "core/sensor/PositionedFile.h"
#include "core/telemetry/TelemetryReaderRegistry.h"
#include "core/telemetry/readers/TeslaSeiMessage.h"
#include "core/telemetry/readers/TeslaSeiTelemetryReader.h"

#include <QRandomGenerator>
#include <QTest>

#include <cmath>

using namespace trevano;
using test::ProtobufWriter;
using test::TeslaPicture;

namespace {

using Pictures = std::vector<TeslaPicture>;
using Times = QList<quint32>;

// Standard gravity. The expected g values are the message's m/s² divided by this.
constexpr double kG = 9.80665;

// Where picture i shows: 30 a second in a 90 kHz track, rounded down to the millisecond.
std::uint32_t pictureTime(std::size_t i) {
    // i × 3000 ticks converted to ms with integer division. For example, i = 1 gives 3000000 /
    // 90000 = 33, and i = 29 gives 966.
    return std::uint32_t(i * 90000 / 30 * 1000 / 90000);
}

// A drive through San Francisco: moving north-east, faster each picture, the left blinker
// on for a third of a second, the brake at the end.
Pictures drive(int count) {
    // Every field changes from picture to picture, so each reading can be traced back to the
    // picture it came from.
    Pictures pictures;
    for (int i = 0; i < count; ++i) {
        TeslaPicture p;
        p.sequence_number = 5000 + std::uint64_t(i);
        p.speed_mps = 10.0f + 0.5f * float(i);
        p.accelerator_pedal = 0.25f + 0.01f * float(i);
        p.steering_wheel_deg = -12.5f + float(i);
        // The left blinker is on for pictures 10 to 19, and the brake from picture 25 on.
        p.blinker_left = i >= 10 && i < 20;
        p.brake_applied = i >= 25;
        p.autopilot = 2;
        p.latitude_deg = 37.7749 + i * 1e-5;
        p.longitude_deg = -122.4194 + i * 1e-5;
        p.heading_deg = 45.0 + i;
        // 1.0 is six zero bytes and two others: the unit needs emulation prevention.
        p.acceleration_x_mps2 = 1.0;
        p.acceleration_y_mps2 = -0.5 * i;
        p.acceleration_z_mps2 = 0.25;
        pictures.push_back(p);
    }
    return pictures;
}

// The expected gear: numbers 0 to 3 map to Park, Drive, Reverse and Neutral, and any other number
// maps to Unknown.
VehicleGear gearOf(std::uint32_t gear) {
    const VehicleGear gears[] = {VehicleGear::Park, VehicleGear::Drive, VehicleGear::Reverse,
                                 VehicleGear::Neutral};
    return gear < 4 ? gears[gear] : VehicleGear::Unknown;
}

// The expected autopilot state, with the same bounds check as gearOf.
AutopilotState autopilotOf(std::uint32_t state) {
    const AutopilotState states[] = {AutopilotState::None, AutopilotState::SelfDriving,
                                     AutopilotState::Autosteer, AutopilotState::TrafficAwareCruise};
    return state < 4 ? states[state] : AutopilotState::Unknown;
}

// Both blinkers together are expected as Both, not as Left.
BlinkerState blinkerOf(const TeslaPicture& p) {
    if (p.blinker_left && p.blinker_right)
        return BlinkerState::Both;
    return p.blinker_left ? BlinkerState::Left : p.blinker_right ? BlinkerState::Right : BlinkerState::Off;
}

// The picture a fix or sample of this time came from.
std::size_t pictureAt(std::uint32_t time_ms, std::size_t count) {
    // A linear search by pictureTime. It returns count when no picture has that time, which the
    // caller treats as a failure.
    for (std::size_t i = 0; i < count; ++i)
        if (pictureTime(i) == time_ms)
            return i;
    return count;
}

// Absolute tolerance, set by default for values that are copied or scaled once.
bool near(double a, double b, double tolerance = 1e-9) {
    return std::abs(a - b) <= tolerance;
}

} // namespace

// These declarations let both types serve as QTest data columns.
Q_DECLARE_METATYPE(Pictures)
Q_DECLARE_METATYPE(FixValidity)

class TestTeslaSeiTelemetry : public QObject {
    Q_OBJECT

    test::FixtureFolder m_dir;

    // Writes a clip built from the options into the fixture folder and returns its path.
    QString write(const RecordingOptions& options, const QString& name = QStringLiteral("clip.mp4")) {
        return m_dir.write(name, options);
    }

private slots:
    // quietMediaLibraryLog() is called once, before any test reads a clip.
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        quietMediaLibraryLog();
    }

    // Fixes are thinned to one per 100 ms, and the last picture's fix is also kept. With 30
    // pictures, 100 and 200 fall on pictures 3 and 6, and the last one adds 966. With 5 pictures
    // the list is 0, 100 and 133. With 4, the last is already 100.
    void picturesBecomeTelemetry_data() {
        QTest::addColumn<Pictures>("pictures");
        QTest::addColumn<Times>("fix_times");
        QTest::addColumn<FixValidity>("validity");
        QTest::addColumn<double>("pedal_to_percent");

        QTest::newRow("a drive: a fix each 100 ms, the last kept")
            << drive(30) << Times{0, 100, 200, 300, 400, 500, 600, 700, 800, 900, 966} << FixValidity::Valid
            << 100.0;
        // A zero latitude and longitude means no position yet. Such fixes are expected to be
        // NotValid, with no speed.
        Pictures garage = drive(5);
        for (TeslaPicture& p : garage)
            p.latitude_deg = p.longitude_deg = 0;
        QTest::newRow("no position yet") << garage << Times{0, 100, 133} << FixValidity::NotValid << 100.0;
        // Raw values above 1 are expected as percent unchanged (factor 1), while drive()'s
        // fractions 0.25 to 0.54 are expected multiplied by 100.
        Pictures percent = drive(4);
        for (std::size_t i = 0; i < percent.size(); ++i)
            percent[i].accelerator_pedal = 12.5f * float(i); // 0, 12.5, 25, 37.5
        QTest::newRow("pedal given in percent") << percent << Times{0, 100} << FixValidity::Valid << 1.0;
        // Gear 2 maps to Reverse, both blinkers to Both, and autopilot 3 to TrafficAwareCruise.
        // The fix speed is the magnitude 1.5. Heading −90 gives a course of fmod(270, 360) = 270.
        Pictures reversing = drive(3);
        for (TeslaPicture& p : reversing) {
            p.gear = 2;
            p.blinker_left = p.blinker_right = true;
            p.autopilot = 3;
            p.speed_mps = -1.5f;
            p.heading_deg = -90;
        }
        // Picture 1 is in Park. Picture 2's gear 7 and autopilot 9 are out of range and map to
        // Unknown.
        reversing[1].gear = 0;
        reversing[2].gear = 7; // a gear later firmware may add
        reversing[2].autopilot = 9;
        QTest::newRow("reversing with the hazard lights, cruise control")
            << reversing << Times{0, 66} << FixValidity::Valid << 100.0;
        Pictures later = drive(3);
        // Unknown field numbers of each wire type, up to 536870911, the largest a protobuf key
        // allows. None of them may change the known fields.
        later[0].later_fields = ProtobufWriter().varint(17, 300).fixed32(18, 1.5f).data();
        later[1].later_fields = ProtobufWriter()
                                    .bytes(40, "a text of later firmware")
                                    .fixed64(1000, 2.5)
                                    .varint(536870911, 1)
                                    .data();
        QTest::newRow("fields of later firmware are skipped")
            << later << Times{0, 66} << FixValidity::Valid << 100.0;
        // Default messages still give one sample and one signal per picture, and fixes at 0 and
        // 33, all of them NotValid.
        Pictures empty(2);
        QTest::newRow("messages with every field at its default")
            << empty << Times{0, 33} << FixValidity::NotValid << 100.0;
    }
    void picturesBecomeTelemetry() {
        QFETCH(Pictures, pictures);
        QFETCH(Times, fix_times);
        QFETCH(FixValidity, validity);
        QFETCH(double, pedal_to_percent);
        const TelemetryResult r =
            TelemetryReaderRegistry::nativeOnly().read(write(test::teslaClip(pictures)));
        QCOMPARE(r.status, TelemetryStatus::Read);
        QCOMPARE(r.telemetry.format_name, TeslaSeiTelemetryReader::kName);
        QVERIFY(!r.telemetry.defect);

        Times times;
        for (const GpsFix& fix : r.telemetry.fixes)
            times << fix.time_ms;
        QCOMPARE(times, fix_times);
        for (const GpsFix& fix : r.telemetry.fixes) {
            const std::size_t i = pictureAt(fix.time_ms, pictures.size());
            QVERIFY(i < pictures.size());
            const TeslaPicture& p = pictures[i];
            QCOMPARE(fix.validity, validity);
            // Fixes from this format carry neither UTC nor altitude.
            QVERIFY(!fix.utc_ms);
            QVERIFY(!fix.altitude_m);
            if (validity == FixValidity::NotValid) {
                QVERIFY(!fix.speed_mps);
                continue;
            }
            QCOMPARE(fix.latitude_deg, p.latitude_deg);
            QCOMPARE(fix.longitude_deg, p.longitude_deg);
            // Speed is the magnitude of the car's speed, and the course is the heading brought
            // into [0, 360).
            QVERIFY(fix.speed_mps && near(*fix.speed_mps, std::abs(double(p.speed_mps))));
            QVERIFY(fix.course_deg && near(*fix.course_deg, std::fmod(p.heading_deg + 360, 360)));
        }

        // Samples and signals are not thinned, so there is one of each per picture, at that
        // picture's time.
        QCOMPARE(r.telemetry.acceleration.size(), pictures.size());
        QCOMPARE(r.telemetry.vehicle_signals.size(), pictures.size());
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            const TeslaPicture& p = pictures[i];
            const AccelerationSample& a = r.telemetry.acceleration[i];
            QCOMPARE(a.time_ms, pictureTime(i));
            QVERIFY(near(a.x_g, p.acceleration_x_mps2 / kG));
            QVERIFY(near(a.y_g, p.acceleration_y_mps2 / kG));
            QVERIFY(near(a.z_g, p.acceleration_z_mps2 / kG));
            const VehicleSignalSample& s = r.telemetry.vehicle_signals[i];
            QCOMPARE(s.time_ms, pictureTime(i));
            QVERIFY(s.speed_mps && near(*s.speed_mps, p.speed_mps));
            QVERIFY(s.accelerator_percent &&
                    near(*s.accelerator_percent, p.accelerator_pedal * pedal_to_percent, 1e-6));
            QVERIFY(s.steering_deg && near(*s.steering_deg, p.steering_wheel_deg));
            QCOMPARE(s.brake, p.brake_applied ? BrakeState::Applied : BrakeState::Released);
            QCOMPARE(s.blinker, blinkerOf(p));
            QCOMPARE(s.gear, gearOf(p.gear));
            QCOMPARE(s.autopilot, autopilotOf(p.autopilot));
        }
    }

    // The fixture's units really carry emulation prevention: the reader's stripping is tried.
    void theUnitsOfTheDriveNeedEmulationPrevention() {
        // drive(1)[0] has an acceleration of 1.0, whose encoding holds a run of zero bytes, so the
        // wrapped unit must contain the escape sequence 0x00 0x00 0x03.
        const QByteArray unit = test::teslaSeiUnit(test::teslaMessage(drive(1)[0]));
        QVERIFY(unit.contains(QByteArray("\0\0\x03", 3)));
        const TeslaSeiUnit found = TeslaSeiMessage::fromNalUnit(unit);
        QCOMPARE(found.kind, TeslaSeiUnitKind::Message);
        QCOMPARE(found.message.acceleration_x_mps2, 1.0);
        QCOMPARE(found.message.picture_sequence_number, 5000u);
    }

    // Access unit delimiters, other SEI messages and other programs' user data in front of
    // the car's unit are stepped over; so is a unit of user data after it.
    void otherUnitsAroundTheMessageAreSteppedOver() {
        const QByteArray delimiter("\x09\xf0", 2);
        const QByteArray picture_timing("\x06\x01\x02\x12\x34\x80", 6);
        QByteArray other_user_data("\x06\x05\x14", 3);
        other_user_data += QByteArray::fromHex("dc45e9bde6d948b7962cd820d923eeef") + "x264" + char(0x80);
        // Each picture gets five units, and only the fourth is the car's. The reader must find it
        // among the others.
        const Pictures pictures = drive(4);
        const auto units = [&](std::int64_t i) {
            const QByteArray ours =
                test::teslaSeiUnit(test::teslaMessage(pictures[std::size_t(i)]), 1 + int(i));
            return std::vector<QByteArray>{delimiter, picture_timing, other_user_data, ours, other_user_data};
        };
        const TelemetryResult r =
            TelemetryReaderRegistry::nativeOnly().read(write(test::teslaClip(4, units)));
        QCOMPARE(r.telemetry.format_name, TeslaSeiTelemetryReader::kName);
        QVERIFY(!r.telemetry.defect);
        // All four pictures are read, up to the last one's position.
        QCOMPARE(r.telemetry.vehicle_signals.size(), std::size_t(4));
        QCOMPARE(r.telemetry.fixes.back().latitude_deg, pictures[3].latitude_deg);
    }

    // A picture whose message does not read is named; the others are read, and the panel
    // stops where the damage is.
    void damagedMessagesAreNamed_data() {
        QTest::addColumn<QByteArray>("unit");
        QTest::addColumn<QString>("problem");
        // Wraps raw protobuf bytes in a unit, so each row can break one rule of the wire format.
        const auto message = [](const ProtobufWriter& w) { return test::teslaSeiUnit(w.data()); };
        const QByteArray whole = test::teslaMessage(drive(3)[2]);
        QTest::newRow("a known field of another wire type")
            << message(ProtobufWriter().varint(1, 1).varint(11, 37))
            << QStringLiteral("field 11 is varint, not 64-bit");
        QTest::newRow("a float field given as 64 bits")
            << message(ProtobufWriter().fixed64(4, 12.5)) << QStringLiteral("field 4 is 64-bit, not 32-bit");
        // A length-delimited field claims 200 bytes, but only three follow.
        QTest::newRow("a length past the end")
            << message(ProtobufWriter().varint(1, 1).key(20, 2).raw(200).append("abc"))
            << QStringLiteral("claims 200 bytes");
        QTest::newRow("a length of 2^63")
            << message(ProtobufWriter().key(20, 2).raw(std::uint64_t(1) << 63).append("abc"))
            << QStringLiteral("more than the message holds");
        // Ten 0xff bytes continue the number past 64 bits before the final byte ends it.
        QTest::newRow("a number longer than 64 bits")
            << message(ProtobufWriter().key(3, 0).append(QByteArray(10, char(0xff)) + char(1)))
            << QStringLiteral("longer than 64 bits");
        // The full message loses its last three bytes and is expected to end inside field 16, a
        // double.
        QTest::newRow("cut inside a double") << message(ProtobufWriter().append(whole.left(whole.size() - 3)))
                                             << QStringLiteral("ends inside field 16");
        QTest::newRow("cut inside a key")
            << message(ProtobufWriter().varint(1, 1).append(QByteArray(1, char(0x80))))
            << QStringLiteral("ends inside a number");
        // Wire types 3 and 4, the group start and end, are refused.
        QTest::newRow("a group") << message(ProtobufWriter().key(20, 3).varint(1, 1).key(20, 4))
                                 << QStringLiteral("group");
        QTest::newRow("field number 0")
            << message(ProtobufWriter().key(0, 0).raw(1)) << QStringLiteral("number 0");
        QTest::newRow("wire type 7") << message(ProtobufWriter().key(20, 7).raw(1))
                                     << QStringLiteral("wire type 7");
        // The last byte of the unit is the stop bit, and chop(1) removes it.
        QByteArray no_stop_bit = test::teslaSeiUnit(whole);
        no_stop_bit.chop(1);
        QTest::newRow("no stop bit") << no_stop_bit << QStringLiteral("does not end");
        QTest::newRow("nothing after the mark")
            << QByteArray("\x06\x05\x04\x42\x42\x42\x69", 7) << QStringLiteral("does not end");
    }
    void damagedMessagesAreNamed() {
        QFETCH(QByteArray, unit);
        QFETCH(QString, problem);
        // Picture index 2 gets the damaged unit. The defect message names it "picture 3", so
        // pictures are counted from 1 in messages.
        const Pictures pictures = drive(6);
        const auto units = [&](std::int64_t i) {
            return std::vector<QByteArray>{
                i == 2 ? unit : test::teslaSeiUnit(test::teslaMessage(pictures[std::size_t(i)]))};
        };
        const TelemetryResult r =
            TelemetryReaderRegistry::nativeOnly().read(write(test::teslaClip(6, units)));
        QCOMPARE(r.status, TelemetryStatus::Read);
        QCOMPARE(r.telemetry.format_name, TeslaSeiTelemetryReader::kName);
        QVERIFY(r.telemetry.defect);
        QVERIFY2(r.telemetry.defect->message.startsWith(QLatin1String("picture 3: ")),
                 qPrintable(r.telemetry.defect->message));
        QVERIFY2(r.telemetry.defect->message.contains(problem), qPrintable(r.telemetry.defect->message));
        // Only the damaged picture is lost. Two samples and two signals, from pictures 0 and 1,
        // come before the defect.
        QCOMPARE(r.telemetry.vehicle_signals.size(), std::size_t(5));
        QCOMPARE(r.telemetry.acceleration.size(), std::size_t(5));
        QCOMPARE(r.telemetry.defect->vehicle_signals_before, std::size_t(2));
        QCOMPARE(r.telemetry.defect->acceleration_before, std::size_t(2));
        QCOMPARE(r.telemetry.defect->fixes_before, std::size_t(1)); // 0 ms; 33 ms is thinned out
        // The signal at index 2 now comes from picture index 3, the one after the damage.
        QCOMPARE(r.telemetry.vehicle_signals[2].time_ms, pictureTime(3));
    }

    // The NAL units' lengths are the file's: one that runs past its picture ends that
    // picture's reading, and the others are read.
    void aUnitRunningPastItsPictureIsNamed() {
        const Pictures pictures = drive(3);
        const QString path = write(test::teslaClip(pictures));
        QByteArray bytes = test::readWholeFile(path);
        // The second picture's car unit: its length's high byte made huge.
        const QByteArray second = test::teslaSeiUnit(test::teslaMessage(pictures[1]));
        // The 4 bytes before the unit are its length, so at must be past them.
        const qsizetype at = bytes.indexOf(second);
        QVERIFY(at > 4);
        bytes[at - 4] = char(0x7f);
        // Reading from the edited bytes, only picture 2's reading ends, and the other two pictures
        // still give signals.
        const TelemetryResult r = test::readNative(bytes);
        QCOMPARE(r.telemetry.format_name, TeslaSeiTelemetryReader::kName);
        QVERIFY(r.telemetry.defect);
        QVERIFY2(r.telemetry.defect->message.contains(QLatin1String("picture 2: NAL unit 1 runs past")),
                 qPrintable(r.telemetry.defect->message));
        QCOMPARE(r.telemetry.vehicle_signals.size(), std::size_t(2));
    }

    // A clip of older firmware (or a parked car) carries no message: the car's clip says it
    // holds none; another file of the same bytes is no Tesla clip at all.
    void aClipWithoutMessages_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("claimed");
        QTest::newRow("named as the car names it") << QStringLiteral("2025-11-20_10-15-00-front.mp4") << true;
        QTest::newRow("a repeater's clip") << QStringLiteral("2025-11-20_10-15-00-left_repeater.mp4") << true;
        QTest::newRow("another name") << QStringLiteral("2025-11-20_10-15-00-dashboard.mp4") << false;
        QTest::newRow("any name") << QStringLiteral("clip.mp4") << false;
    }
    void aClipWithoutMessages() {
        QFETCH(QString, name);
        QFETCH(bool, claimed);
        // Ten pictures with no units at all in front of them.
        const QString path =
            write(test::teslaClip(10, [](std::int64_t) { return std::vector<QByteArray>{}; }), name);
        const TelemetryResult r = TelemetryReaderRegistry::nativeOnly().read(path);
        QVERIFY(r.telemetry.empty());
        // Only names that follow the car's camera naming are claimed, and then the result is
        // Unreadable with a reason. With any other name, no reader finds telemetry.
        if (claimed) {
            QCOMPARE(r.status, TelemetryStatus::Unreadable);
            QCOMPARE(r.telemetry.format_name, TeslaSeiTelemetryReader::kName);
            QVERIFY2(r.error.contains(QLatin1String("carry none of the car's telemetry")),
                     qPrintable(r.error));
        } else {
            QCOMPARE(r.status, TelemetryStatus::NoTelemetry);
            QVERIFY(r.telemetry.format_name != TeslaSeiTelemetryReader::kName);
        }
    }

    // Pictures of several kilobytes: only their first bytes are read, and no picture is
    // read whole.
    void onlyThePicturesLeadingBytesAreRead() {
        // Sixty pictures at 320×240 with noise make each picture several kilobytes, so the reads
        // can be measured against the file size.
        RecordingOptions options = test::teslaClip(drive(60));
        options.video_tracks[0].width = 320;
        options.video_tracks[0].height = 240;
        options.picture_noise_level = 24;
        const QString path = write(options);
        PositionedFile file;
        QVERIFY(file.open(path));
        const TelemetryResult r = TelemetryReaderRegistry::nativeOnly().read(file, path);
        QCOMPARE(r.telemetry.vehicle_signals.size(), std::size_t(60));
        // Less than a quarter of the file may be read, which requires skipping the bulk of each
        // picture.
        QVERIFY2(r.bytes_read < r.file_size / 4,
                 qPrintable(QStringLiteral("%1 of %2").arg(r.bytes_read).arg(r.file_size)));
    }

    // Files with bytes changed at random and cut at random places: never a crash, reads
    // and what is read stay proportional to the file.
    void damagedFilesStayBounded() {
        // Twelve pictures give one car unit each. The two bytes searched for occur once per unit
        // in this clip, as the count of 12 checks.
        const QByteArray original = test::readWholeFile(write(test::teslaClip(drive(12))));
        QVERIFY(!original.isEmpty());
        // The units lie in front of each picture; the movie box at the end.
        QList<qsizetype> units;
        for (qsizetype at = original.indexOf(QByteArray("\x42\x69", 2)); at >= 0;
             at = original.indexOf(QByteArray("\x42\x69", 2), at + 1))
            units << at;
        QCOMPARE(units.size(), 12);
        // A fixed seed makes any failing round repeatable.
        QRandomGenerator random(20251120);
        int claimed = 0;
        // A damage position is picked in one of three ways: anywhere in the file, from 8 bytes
        // before to 51 bytes after a unit (capped at the last byte), or within the last 600 bytes,
        // where the movie box lies.
        const auto place = [&units](QRandomGenerator& random, qsizetype size) {
            switch (random.bounded(3)) {
            case 0:
                return qsizetype(random.bounded(int(size)));
            case 1:
                return std::min(size - 1,
                                units[random.bounded(int(units.size()))] + qsizetype(random.bounded(60)) - 8);
            default:
                return size - 1 - qsizetype(random.bounded(int(std::min<qsizetype>(size, 600))));
            }
        };
        for (int round = 0; round < 3000; ++round) {
            const QByteArray bytes = test::damagedCopy(original, random, place);
            const TelemetryResult r = test::readNative(bytes);
            claimed += r.telemetry.format_name == TeslaSeiTelemetryReader::kName;
            // Every damaged copy must keep these bounds: bytes read at most 4 × (size + 4096), at
            // most one signal per 8 bytes, no more fixes than signals, times in order, and every
            // valid fix on the globe.
            QVERIFY(r.bytes_read <= 4 * (r.file_size + 4096));
            QVERIFY(r.telemetry.vehicle_signals.size() <= std::size_t(bytes.size()) / 8);
            QVERIFY(r.telemetry.fixes.size() <= r.telemetry.vehicle_signals.size());
            QVERIFY(test::inTimeOrder(r.telemetry.fixes));
            QVERIFY(test::inTimeOrder(r.telemetry.vehicle_signals));
            for (const GpsFix& fix : r.telemetry.fixes)
                QVERIFY(!fix.isValid() || GpsFix::isOnTheGlobe(fix.latitude_deg, fix.longitude_deg));
        }
        // More than 1000 of the 3000 copies must still be recognised as this format, so the bounds
        // are checked on real reads and not only on files no reader claims.
        QVERIFY(claimed > 1000);
    }
};

QTEST_GUILESS_MAIN(TestTeslaSeiTelemetry)
#include "tst_tesla_sei_telemetry.moc"
