/*
 * Tests for turning telemetry into the overlay's text readouts at a given clip time. Each readout
 * field takes the latest sample at or before the time, keeps it for kHold_ms after that sample,
 * and otherwise shows kMissing. The tests check speed units and truncation, hemisphere letters,
 * where the clock comes from, invalid and hostile fixes, the track of valid places, and the two
 * vehicle-signal lines. One test checks that a long-lived ClipOverlayReadings gives the same
 * answers as a fresh one however the times jump.
 */
#include "export/ClipOverlayReadings.h"

#include <QtTest>

#include <limits>

using namespace trevano;

namespace {

// 2026-12-13 10:00:00 UTC.
constexpr qint64 kFirstUtc_ms = 1797156000000LL;

// Builds a fix with only time, place, speed and optional UTC set; validity keeps its default.
GpsFix fix(std::uint32_t time_ms, double latitude_deg, double longitude_deg, double speed_mps,
           std::optional<qint64> utc_ms = std::nullopt) {
    GpsFix made;
    made.time_ms = time_ms;
    made.latitude_deg = latitude_deg;
    made.longitude_deg = longitude_deg;
    made.speed_mps = speed_mps;
    made.utc_ms = utc_ms;
    return made;
}

// Fixes each second from 1 s (with the receiver's UTC time), samples from 0.5 s.
Telemetry drive() {
    // Fixes at 1, 2 and 3 s with speeds 10, 11 and 12 m/s; acceleration samples at 0.5 and 1.5 s.
    Telemetry telemetry;
    for (std::uint32_t i = 0; i < 3; ++i)
        telemetry.fixes.push_back(
            fix(1000 + i * 1000, 46.0 + i * 0.001, 8.9 + i * 0.001, 10.0 + i, kFirstUtc_ms + i * 1000));
    telemetry.acceleration.push_back({500, 0.1, -0.25, 1.0});
    telemetry.acceleration.push_back({1500, 0.5, 0.004, -1.5});
    return telemetry;
}

} // namespace

class TestClipOverlayReadings : public QObject {
    Q_OBJECT

private slots:
    void readoutAtATime_data();
    void readoutAtATime();
    void speedInEitherUnit_data();
    void speedInEitherUnit();
    void hemispheresAreLetters();
    void timeComesFromTheCameraClockWithoutUtc();
    void timeIsMissingWithNoClockAtAll();
    void aFixNotValidShowsNoPosition();
    void framesInOrderAndJumpsAgreeWithAFreshLookup();
    void hostileNumbersAreMissing();
    void trackHoldsTheValidPlacesOnly();
    void aCarsSignals_data();
    void aCarsSignals();
};

void TestClipOverlayReadings::readoutAtATime_data() {
    QTest::addColumn<quint32>("time_ms");
    QTest::addColumn<QString>("time_text");
    QTest::addColumn<QString>("speed_text");
    QTest::addColumn<QString>("latitude_text");
    QTest::addColumn<QString>("longitude_text");
    QTest::addColumn<QString>("x_text");
    QTest::addColumn<QString>("y_text");
    QTest::addColumn<bool>("has_car");

    // The camera runs an hour ahead of UTC; before the first fix the clock counts back
    // from it, so it never jumps when the fix comes.
    QTest::newRow("before any sample") << 0u << "2026-12-13 10:59:59"
                                       << "--"
                                       << "--"
                                       << "--"
                                       << "--"
                                       << "--" << false;
    // The acceleration sample at 0.5 s already counts at 0.6 s, while speed and place wait for the
    // fix at 1 s.
    QTest::newRow("before the first fix") << 600u << "2026-12-13 10:59:59"
                                          << "--"
                                          << "--"
                                          << "--"
                                          << "0.10"
                                          << "-0.25" << false;
    // 10 m/s × 3.6 = 36 km/h.
    QTest::newRow("at the first fix") << 1000u << "2026-12-13 11:00:00"
                                      << "36 km/h"
                                      << "46.000000-N"
                                      << "8.900000-E"
                                      << "0.10"
                                      << "-0.25" << true;
    // Values are not interpolated: the fix at 2 s (11 m/s, 46.001) and the sample at 1.5 s are
    // taken, and y 0.004 shows as 0.00.
    QTest::newRow("between fixes") << 2500u << "2026-12-13 11:00:01"
                                   << "39 km/h" // 39.6: truncated, as every read-out
                                   << "46.001000-N"
                                   << "8.901000-E"
                                   << "0.50"
                                   << "0.00" << true;
    // At 3 s the sample from 1.5 s is still held, so the hold is at least 1.5 s.
    QTest::newRow("at the last fix") << 3000u << "2026-12-13 11:00:02"
                                     << "43 km/h"
                                     << "46.002000-N"
                                     << "8.902000-E"
                                     << "0.50"
                                     << "0.00" << true;
    // Exactly kHold_ms after the last fix the fix is still shown, while the last acceleration
    // sample, older by 1.5 s, is already gone.
    QTest::newRow("held after the last") << 3000u + ClipOverlayReadings::kHold_ms << "2026-12-13 11:00:05"
                                         << "43 km/h"
                                         << "46.002000-N"
                                         << "8.902000-E"
                                         << "--"
                                         << "--" << true;
    // One millisecond later the fix is dropped too, but the clock keeps running on from the last
    // UTC time.
    QTest::newRow("long after the last") << 3001u + ClipOverlayReadings::kHold_ms << "2026-12-13 11:00:05"
                                         << "--"
                                         << "--"
                                         << "--"
                                         << "--"
                                         << "--" << false;
}

void TestClipOverlayReadings::readoutAtATime() {
    QFETCH(quint32, time_ms);
    // The 60 moves UTC times; the rows show that as one hour later than the fixes' UTC.
    ClipOverlayReadings readings(drive(), SpeedUnit::KilometresPerHour, QDateTime(), 60);
    const ClipOverlayReadout readout = readings.at(time_ms);
    QTEST(readout.time_text, "time_text");
    QTEST(readout.speed_text, "speed_text");
    QTEST(readout.latitude_text, "latitude_text");
    QTEST(readout.longitude_text, "longitude_text");
    QTEST(readout.x_text, "x_text");
    QTEST(readout.y_text, "y_text");
    QTEST(readout.car.has_value(), "has_car");
}

void TestClipOverlayReadings::speedInEitherUnit_data() {
    QTest::addColumn<double>("speed_mps");
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("text");
    // 56.9999 km/h: whole numbers truncated, as the information panel's read-out shows them.
    QTest::newRow("km/h") << 15.8333 << int(SpeedUnit::KilometresPerHour) << "56 km/h";
    QTest::newRow("km/h, exactly 18") << 5.0 << int(SpeedUnit::KilometresPerHour) << "18 km/h";
    // 15.6464 m/s is just over 35 mph, so truncation keeps 35.
    QTest::newRow("mph") << 15.6464 << int(SpeedUnit::MilesPerHour) << "35 mph";
    QTest::newRow("standing") << 0.0 << int(SpeedUnit::KilometresPerHour) << "0 km/h";
    // Negative, NaN and absurdly high speeds all show kMissing, not a number.
    QTest::newRow("negative") << -1.0 << int(SpeedUnit::KilometresPerHour) << "--";
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << int(SpeedUnit::MilesPerHour)
                                  << "--";
    QTest::newRow("faster than any car") << 1e9 << int(SpeedUnit::MilesPerHour) << "--";
}

void TestClipOverlayReadings::speedInEitherUnit() {
    QFETCH(double, speed_mps);
    QFETCH(int, unit);
    Telemetry telemetry;
    telemetry.fixes.push_back(fix(0, 10, 10, speed_mps));
    // No camera start and no offset, since only the speed text is checked.
    ClipOverlayReadings readings(telemetry, SpeedUnit(unit), QDateTime(), 0);
    QTEST(readings.at(100).speed_text, "text");
}

void TestClipOverlayReadings::hemispheresAreLetters() {
    Telemetry telemetry;
    // Both values negative: south and west.
    telemetry.fixes.push_back(fix(0, -33.8688197, -151.2092961, 1));
    ClipOverlayReadings readings(telemetry, SpeedUnit::KilometresPerHour, QDateTime(), 0);
    const ClipOverlayReadout readout = readings.at(0);
    // Places are rounded to six decimals, not truncated: 33.8688197 gives 33.868820.
    QCOMPARE(readout.latitude_text, QStringLiteral("33.868820-S"));
    QCOMPARE(readout.longitude_text, QStringLiteral("151.209296-W"));
}

void TestClipOverlayReadings::timeComesFromTheCameraClockWithoutUtc() {
    Telemetry telemetry = drive();
    for (GpsFix& each : telemetry.fixes)
        each.utc_ms.reset();
    const QDateTime start(QDate(2014, 10, 23), QTime(8, 13, 34));
    // The offset moves UTC times only: the camera's own clock is already the camera's.
    ClipOverlayReadings readings(telemetry, SpeedUnit::KilometresPerHour, start, 120);
    QCOMPARE(readings.at(0).time_text, QStringLiteral("2014-10-23 08:13:34"));
    // 61999 ms is 61 whole seconds past the start; the fraction is dropped.
    QCOMPARE(readings.at(61999).time_text, QStringLiteral("2014-10-23 08:14:35"));
}

void TestClipOverlayReadings::timeIsMissingWithNoClockAtAll() {
    Telemetry telemetry = drive();
    for (GpsFix& each : telemetry.fixes)
        each.utc_ms.reset();
    ClipOverlayReadings readings(telemetry, SpeedUnit::KilometresPerHour, QDateTime(), 0);
    // No UTC in any fix and no camera start, so the time has no source, yet the place is still
    // shown.
    QCOMPARE(readings.at(1500).time_text, ClipOverlayReadout::kMissing);
    QCOMPARE(readings.at(1500).latitude_text, QStringLiteral("46.000000-N"));
}

void TestClipOverlayReadings::aFixNotValidShowsNoPosition() {
    Telemetry telemetry = drive();
    // The fix at 2 s is marked not valid.
    telemetry.fixes[1].validity = FixValidity::NotValid;
    ClipOverlayReadings readings(telemetry, SpeedUnit::KilometresPerHour, QDateTime(), 0);
    // At 2.1 s the latest fix is the invalid one, so the older valid fix is not used in its place.
    const ClipOverlayReadout readout = readings.at(2100);
    QCOMPARE(readout.latitude_text, ClipOverlayReadout::kMissing);
    QCOMPARE(readout.speed_text, ClipOverlayReadout::kMissing);
    QVERIFY(!readout.car);
    // Its UTC time still sets the clock.
    QCOMPARE(readout.time_text, QStringLiteral("2026-12-13 10:00:01"));
    // The next valid fix, at 3 s, brings the place back.
    QCOMPARE(readings.at(3100).latitude_text, QStringLiteral("46.002000-N"));
}

void TestClipOverlayReadings::framesInOrderAndJumpsAgreeWithAFreshLookup() {
    Telemetry telemetry;
    for (std::uint32_t i = 0; i < 500; ++i) {
        // Fixes every 200 ms and acceleration every 100 ms over 100 s, with speed cycling 0 to 39.
        telemetry.fixes.push_back(fix(i * 200, 40 + i * 1e-4, 9, i % 40, kFirstUtc_ms + i * 200));
        telemetry.acceleration.push_back({i * 100, i * 0.01, 0, 1});
    }
    ClipOverlayReadings moving(telemetry, SpeedUnit::KilometresPerHour, QDateTime(), 0);
    // In order (frame after frame), then jumps back and ahead.
    std::vector<std::uint32_t> times;
    for (std::uint32_t t = 0; t < 30000; t += 33)
        times.push_back(t);
    // Jumps backward and forward, a repeated time, and times past the end of the data.
    for (std::uint32_t t : {90000u, 10u, 55555u, 55555u, 0u, 99999u, 120000u, 40000u})
        times.push_back(t);
    for (std::uint32_t t : times) {
        // A new object for every time, so its answer never depends on earlier lookups.
        ClipOverlayReadings fresh(telemetry, SpeedUnit::KilometresPerHour, QDateTime(), 0);
        const ClipOverlayReadout a = moving.at(t);
        const ClipOverlayReadout b = fresh.at(t);
        QCOMPARE(a.latitude_text, b.latitude_text);
        QCOMPARE(a.speed_text, b.speed_text);
        QCOMPARE(a.x_text, b.x_text);
        QCOMPARE(a.time_text, b.time_text);
    }
    // And the values are the ones at or before the time.
    QCOMPARE(moving.at(1050).x_text, QStringLiteral("0.10"));
    QCOMPARE(moving.at(1050).latitude_text, QStringLiteral("40.000500-N"));
}

void TestClipOverlayReadings::hostileNumbersAreMissing() {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    Telemetry telemetry;
    telemetry.fixes.push_back(fix(2000, nan, 8, 5));
    // Listed out of time order, with a latitude past 90 and a UTC time before 1970.
    telemetry.fixes.push_back(fix(0, 91, 8, 5, -5)); // out of the globe, before 1970, and out of order
    // Infinite longitude, NaN speed and the largest qint64 UTC time.
    telemetry.fixes.push_back(fix(4000, 45, inf, nan, std::numeric_limits<qint64>::max()));
    telemetry.acceleration.push_back({0, nan, inf, -inf});
    // A large offset, which must not turn any of these times into a shown clock.
    ClipOverlayReadings readings(telemetry, SpeedUnit::KilometresPerHour, QDateTime(), 100000);
    for (std::uint32_t t : {0u, 1000u, 2000u, 4000u, 100000u}) {
        const ClipOverlayReadout readout = readings.at(t);
        // Every field shows kMissing at every time, including after the fixes and at the far end.
        QCOMPARE(readout.latitude_text, ClipOverlayReadout::kMissing);
        QCOMPARE(readout.longitude_text, ClipOverlayReadout::kMissing);
        QCOMPARE(readout.speed_text, ClipOverlayReadout::kMissing);
        QCOMPARE(readout.x_text, ClipOverlayReadout::kMissing);
        QCOMPARE(readout.z_text, ClipOverlayReadout::kMissing);
        QCOMPARE(readout.time_text, ClipOverlayReadout::kMissing);
        QVERIFY(!readout.car);
    }
    // No fix gives a usable place, so the track is empty.
    QVERIFY(readings.track().empty());
}

void TestClipOverlayReadings::trackHoldsTheValidPlacesOnly() {
    Telemetry telemetry = drive();
    // The middle fix is not valid, and a fix with latitude 200 is added.
    telemetry.fixes[1].validity = FixValidity::NotValid;
    telemetry.fixes.push_back(fix(500, 200, 8, 1));
    ClipOverlayReadings readings(telemetry, SpeedUnit::KilometresPerHour, QDateTime(), 0);
    const std::vector<GeoPoint> track = readings.track();
    // Only the first and third fixes remain, in their original order.
    QCOMPARE(track.size(), std::size_t(2));
    QCOMPARE(track[0].latitude_deg, 46.0);
    QCOMPARE(track[1].latitude_deg, 46.002);
}

void TestClipOverlayReadings::aCarsSignals_data() {
    QTest::addColumn<quint32>("time_ms");
    QTest::addColumn<QString>("drive_text");
    QTest::addColumn<QString>("assist_text");
    // The degree sign and left and right triangles used in the signal lines.
    const QString degree(QChar(0x00B0));
    const QString left(QChar(0x25C0));
    const QString right(QChar(0x25B6));
    QTest::newRow("before the first") << 0u << "--"
                                      << "--";
    // Pedal 23.4 is truncated to 23 %, and steering −12.46 is shown with one decimal as −12.5.
    QTest::newRow("turning left, pedal in") << 500u << "D  Pedal 23 %  -12.5" + degree << left;
    QTest::newRow("braking on Autosteer, hazard lights")
        << 1700u << "N  Pedal 0 %  380.0" + degree << left + " " + right + "  BRAKE  Autosteer";
    // Blinkers off and the brake released leave blanks: the line never shifts.
    const QString self_driving = QString(12, QLatin1Char(' ')) + QStringLiteral("Self-driving");
    // The assisted sample leaves its steering unset, which shows as a single dash.
    QTest::newRow("Autopilot alone") << 2000u << "R  Pedal 100 %  -" << self_driving;
    QTest::newRow("held after the last")
        << 2000u + ClipOverlayReadings::kHold_ms << "R  Pedal 100 %  -" << self_driving;
    QTest::newRow("long after the last") << 2001u + ClipOverlayReadings::kHold_ms << "--"
                                         << "--";
}

void TestClipOverlayReadings::aCarsSignals() {
    QFETCH(quint32, time_ms);
    Telemetry telemetry = drive();
    VehicleSignalSample turning;
    turning.time_ms = 500;
    turning.accelerator_percent = 23.4;
    turning.steering_deg = -12.46;
    turning.blinker = BlinkerState::Left;
    turning.gear = VehicleGear::Drive;
    turning.autopilot = AutopilotState::None;
    // Copies turning, so only the fields set below differ.
    VehicleSignalSample braking = turning;
    braking.time_ms = 1700;
    braking.accelerator_percent = 0;
    braking.steering_deg = 380;
    braking.blinker = BlinkerState::Both;
    braking.brake = BrakeState::Applied;
    braking.gear = VehicleGear::Neutral;
    braking.autopilot = AutopilotState::Autosteer;
    // A default sample with only pedal, gear and assist state set: no blinker, brake or steering.
    VehicleSignalSample assisted;
    assisted.time_ms = 2000;
    assisted.accelerator_percent = 100;
    assisted.gear = VehicleGear::Reverse;
    assisted.autopilot = AutopilotState::SelfDriving;
    telemetry.vehicle_signals = {turning, braking, assisted};
    ClipOverlayReadings readings(telemetry, SpeedUnit::KilometresPerHour, QDateTime(), 0);
    QVERIFY(readings.hasVehicleSignals());
    const ClipOverlayReadout readout = readings.at(time_ms);
    QTEST(readout.drive_text, "drive_text");
    QTEST(readout.assist_text, "assist_text");
    // Without a car's signals there are no such lines.
    ClipOverlayReadings camera(drive(), SpeedUnit::KilometresPerHour, QDateTime(), 0);
    QVERIFY(!camera.hasVehicleSignals());
    QVERIFY(camera.at(time_ms).drive_text.isEmpty());
    QVERIFY(camera.at(time_ms).assist_text.isEmpty());
}

// Only text is produced, so no GUI application is needed.
QTEST_GUILESS_MAIN(TestClipOverlayReadings)
#include "tst_clip_overlay_readings.moc"
