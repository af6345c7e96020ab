// A camera's names write its local time, its GPS receiver UTC: the offset between them
// shows each fix in the camera's time, with the UTC beside it.

#include "core/card/CameraClockOffset.h"
#include "core/sensor/GpsSecondReadout.h"
#include "core/sensor/GpsTimeline.h"
#include "core/sensor/TelemetryLists.h"
#include "core/telemetry/Telemetry.h"

#include <QTest>

using namespace trevano;

namespace {

// 14:00:00 on the day the fixes use, as the name writes it; utcMs builds the fixes' UTC on that
// same date, so each row's offset is just the clock difference, e.g. 14:00 against 12:00 UTC gives
// 120.
const QDateTime kNameStart(QDate(2023, 5, 1), QTime(14, 0, 0));

// Each fix sits at time_ms into the recording with a fixed position; only the time, the optional
// UTC and the validity change from row to row.
GpsFix fixAt(std::uint32_t time_ms, std::optional<qint64> utc_ms, FixValidity validity = FixValidity::Valid) {
    GpsFix fix;
    fix.time_ms = time_ms;
    fix.utc_ms = utc_ms;
    fix.latitude_deg = 48.85;
    fix.longitude_deg = 2.35;
    fix.validity = validity;
    return fix;
}

// Milliseconds since the epoch of a UTC time on the date of kNameStart, given as Qt::UTC so the
// computer's zone plays no part.
qint64 utcMs(int hours, int minutes, int seconds, int ms = 0) {
    return QDateTime(QDate(2023, 5, 1), QTime(hours, minutes, seconds, ms), Qt::UTC).toMSecsSinceEpoch();
}

} // namespace

class TestCameraClockOffset : public QObject {
    Q_OBJECT

private slots:
    void minutes_data();
    void minutes();
    void zoneText_data();
    void zoneText();
    void fixesShowTheCamerasTimeWithUtcBeside();
};

void TestCameraClockOffset::minutes_data() {
    QTest::addColumn<QDateTime>("name_start");
    QTest::addColumn<std::vector<GpsFix>>("fixes");
    // QFETCH needs a plain value, so minutes() turns an empty optional into -9999 before
    // comparing.
    QTest::addColumn<int>("expected"); // -9999: none

    // 14:00 by the name against 12:00 UTC at time 0: 14:00 − 12:00 = 2 h = 120 minutes.
    QTest::newRow("two hours east") << kNameStart << std::vector<GpsFix>{fixAt(0, utcMs(12, 0, 0))} << 120;
    // The first fix 5 s in, the camera's name written 1 s after its first picture.
    QTest::newRow("a later first fix")
        << kNameStart << std::vector<GpsFix>{fixAt(5000, utcMs(12, 0, 4))} << 120;
    // 14:00 − 17:30 = −3 h 30 = −210 minutes.
    QTest::newRow("west, half hour") << kNameStart << std::vector<GpsFix>{fixAt(0, utcMs(17, 30, 0))} << -210;
    // A name one second behind the fix still gives 0, so a second's difference does not count
    // against the zone.
    QTest::newRow("UTC itself") << kNameStart << std::vector<GpsFix>{fixAt(0, utcMs(14, 0, 1))} << 0;
    // 14:00 − 08:15 = 5 h 45 = 345 minutes, an offset on a quarter-hour step.
    QTest::newRow("Nepal, a quarter hour")
        << kNameStart << std::vector<GpsFix>{fixAt(0, utcMs(8, 15, 0))} << 345;
    // The name's date is the day after the fix's: 01:00 on the 2nd against 23:00 on the 1st is +2
    // h, so the date takes part in the difference.
    QTest::newRow("across midnight") << QDateTime(QDate(2023, 5, 2), QTime(1, 0, 0))
                                     << std::vector<GpsFix>{fixAt(0, utcMs(23, 0, 0))} << 120;
    // Taken alone, the not-valid fix at 03:00 UTC would give 660; the untimed one gives nothing.
    // Only the third counts: at 2000 ms with 12:00:02 UTC, the start's UTC is 12:00:00, giving
    // 120.
    QTest::newRow("invalid and untimed fixes passed over")
        << kNameStart
        << std::vector<GpsFix>{fixAt(0, utcMs(3, 0, 0), FixValidity::NotValid), fixAt(1000, std::nullopt),
                               fixAt(2000, utcMs(12, 0, 2))}
        << 120;
    QTest::newRow("no fix") << kNameStart << std::vector<GpsFix>{} << -9999;
    QTest::newRow("no UTC") << kNameStart << std::vector<GpsFix>{fixAt(0, std::nullopt)} << -9999;
    QTest::newRow("no time in the name")
        << QDateTime() << std::vector<GpsFix>{fixAt(0, utcMs(12, 0, 0))} << -9999;
    // 14:00 − 12:07:30 = 112.5 minutes, 7.5 minutes from both 105 and 120: no offset is given
    // rather than one rounded to either.
    QTest::newRow("between zones") << kNameStart << std::vector<GpsFix>{fixAt(0, utcMs(12, 7, 30))} << -9999;
    // The name three days ahead of the fix gives 72 h + 2 h = 4440 minutes, which is refused as no
    // zone.
    QTest::newRow("a clock days off")
        << kNameStart.addDays(3) << std::vector<GpsFix>{fixAt(0, utcMs(12, 0, 0))} << -9999;
}

void TestCameraClockOffset::minutes() {
    QFETCH(QDateTime, name_start);
    QFETCH(std::vector<GpsFix>, fixes);
    QFETCH(int, expected);
    const std::optional<int> offset = CameraClockOffset::minutes(name_start, fixes);
    QCOMPARE(offset.value_or(-9999), expected);
}

void TestCameraClockOffset::zoneText_data() {
    QTest::addColumn<int>("minutes");
    QTest::addColumn<QString>("text");
    // The sign is written for every offset, zero included, with hours and minutes as two digits
    // each.
    QTest::newRow("east") << 120 << "UTC+02:00";
    QTest::newRow("west half") << -210 << "UTC-03:30";
    QTest::newRow("zero") << 0 << "UTC+00:00";
    QTest::newRow("quarter") << 345 << "UTC+05:45";
}

void TestCameraClockOffset::zoneText() {
    QFETCH(int, minutes);
    QFETCH(QString, text);
    QCOMPARE(CameraClockOffset::zoneText(minutes), text);
}

// TelemetryLists::fill with an offset of 120 writes each fix's date_time as UTC plus 2 h, so
// 12:00:01 UTC shows as 14:00:01 in the yy-MM-dd form.
void TestCameraClockOffset::fixesShowTheCamerasTimeWithUtcBeside() {
    Telemetry telemetry;
    telemetry.fixes = {fixAt(0, utcMs(12, 0, 0)), fixAt(1000, utcMs(12, 0, 1))};
    GSensorList gsensor;
    GpsList gps;
    std::vector<SensorMoment> moments;
    TelemetryLists::fill(telemetry, gsensor, gps, moments, 120);
    QCOMPARE(gps.size(), std::size_t(2));
    QCOMPARE(gps[1].date_time, QStringLiteral("23-05-01 14:00:01"));
    QCOMPARE(gps[1].camera_utc_offset_min, std::optional<std::int16_t>(120));
    GpsTimeline timeline;
    timeline.build(gps);
    // The readout for second 1 shows the camera's time, then the fix's UTC, then the zone text
    // zoneText gives for 120.
    const GpsSecondReadout readout = GpsSecondReadout::forSecond(1, timeline, gps, DecimalCommaMode::Point);
    QCOMPARE(readout.time_text, QStringLiteral("23-05-01 14:00:01   UTC 12:00:01 (camera UTC+02:00)"));

    // Without the camera's offset nothing tells the zone: the fix's own UTC, said to be UTC
    // (whatever the computer's zone), and nothing beside it.
    TelemetryLists::fill(telemetry, gsensor, gps, moments);
    // The same fixes filled again without an offset: the fix keeps none of its own.
    QVERIFY(!gps[1].camera_utc_offset_min);
    // gps was filled anew, so the timeline is built again before it is read.
    timeline.build(gps);
    QCOMPARE(GpsSecondReadout::forSecond(1, timeline, gps, DecimalCommaMode::Point).time_text,
             QStringLiteral("23-05-01 12:00:01 UTC"));

    // Fixes without a time of their own: the camera's clock, from the start its name gives.
    Telemetry untimed;
    untimed.fixes = {fixAt(0, std::nullopt), fixAt(1000, std::nullopt)};
    // No offset, but a start from the name: each date_time is that start plus the fix's time_ms,
    // 12:01:56 + 1000 ms = 12:01:57 for the second fix.
    TelemetryLists::fill(untimed, gsensor, gps, moments, std::nullopt,
                         QDateTime(QDate(2019, 11, 30), QTime(12, 1, 56)));
    QCOMPARE(gps[0].date_time, QStringLiteral("19-11-30 12:01:56"));
    QCOMPARE(gps[1].date_time, QStringLiteral("19-11-30 12:01:57"));
    // Nor a name: no time to show.
    TelemetryLists::fill(untimed, gsensor, gps, moments);
    // Neither UTC nor a name: the time text is empty, yet the fix still counts as valid, so its
    // place is not lost with its time.
    QVERIFY(gps[1].date_time.isEmpty());
    QVERIFY(gps[1].isValid());
}

QTEST_GUILESS_MAIN(TestCameraClockOffset)
#include "tst_camera_clock_offset.moc"
