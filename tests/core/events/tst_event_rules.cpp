// The rules around the detection: speeding against the user's limit, stops and outages at a
// recording's ends and from fixes without a speed, the settings' checks, the kinds' names,
// and a trip's telemetry joined on its timeline.

#include "DrivingFixtures.h"
#include "TelemetryFixtures.h"

#include "core/events/AxisConvention.h"
#include "core/events/DrivingEventDetector.h"
#include "core/events/DrivingEventNames.h"
#include "core/events/GpsMotion.h"
#include "core/events/TripTelemetry.h"
#include "core/recording/RecordingWriter.h"
#include "core/telemetry/TelemetryReaderRegistry.h"

#include <QTest>

#include <cmath>

using namespace trevano;
using test::DriveScript;

namespace {

std::vector<DrivingEvent> ofKind(const std::vector<DrivingEvent>& events, DrivingEventKind kind) {
    std::vector<DrivingEvent> kept;
    std::copy_if(events.begin(), events.end(), std::back_inserter(kept),
                 [&](const DrivingEvent& e) { return e.kind == kind; });
    return kept;
}

// 30 s at 50 km/h, 20 s at 110 km/h, 30 s at 50 km/h (0.2 g between).
Telemetry motorwayStretch() {
    DriveScript d(50);
    d.cruise(30).speedTo(110, 0.2).cruise(20).speedTo(50, 0.2).cruise(30);
    return d.telemetry({}, false);
}

} // namespace

Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(SpeedUnit)
Q_DECLARE_METATYPE(EventPeakUnit)
Q_DECLARE_METATYPE(EventDetectionSettings)
Q_DECLARE_METATYPE(Telemetry)
Q_DECLARE_METATYPE(Vector3)

class TestEventRules : public QObject {
    Q_OBJECT

private slots:
    void speeding_data() {
        QTest::addColumn<std::optional<double>>("limit");
        QTest::addColumn<SpeedUnit>("unit");
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("peak");
        QTest::addColumn<EventPeakUnit>("peak_unit");
        QTest::newRow("off by default") << std::optional<double>() << SpeedUnit::KilometresPerHour << 0 << 0.0
                                        << EventPeakUnit::KilometresPerHour;
        QTest::newRow("100 km/h") << std::optional<double>(100) << SpeedUnit::KilometresPerHour << 1 << 110.0
                                  << EventPeakUnit::KilometresPerHour;
        QTest::newRow("60 mph") << std::optional<double>(60) << SpeedUnit::MilesPerHour << 1
                                << 110 / SensorUnits::kKilometresPerMile << EventPeakUnit::MilesPerHour;
        QTest::newRow("at the limit is not above it")
            << std::optional<double>(110) << SpeedUnit::KilometresPerHour << 0 << 0.0
            << EventPeakUnit::KilometresPerHour;
        QTest::newRow("120 km/h: never") << std::optional<double>(120) << SpeedUnit::KilometresPerHour << 0
                                         << 0.0 << EventPeakUnit::KilometresPerHour;
    }
    void speeding() {
        QFETCH(std::optional<double>, limit);
        QFETCH(SpeedUnit, unit);
        QFETCH(int, count);
        QFETCH(double, peak);
        QFETCH(EventPeakUnit, peak_unit);
        EventDetectionSettings settings;
        settings.speed_limit = limit;
        settings.speed_unit = unit;
        const auto events = ofKind(DrivingEventDetector(settings).detect(motorwayStretch()).events,
                                   DrivingEventKind::Speeding);
        QCOMPARE(int(events.size()), count);
        if (count == 0)
            return;
        QVERIFY2(qAbs(events[0].peak - peak) < 0.1, qPrintable(QString::number(events[0].peak)));
        QCOMPARE(events[0].unit, peak_unit);
        QVERIFY(events[0].position.has_value());
        // Above 100 km/h from the climb's last tenth to the descent's first: the cruise at 110
        // lasts 20 s and both changes of 60 km/h take 8.5 s at 0.2 g.
        if (*limit == 100 && unit == SpeedUnit::KilometresPerHour) {
            const double climb_s = 60 / 3.6 / (0.2 * test::kGravityMps2);
            QVERIFY(qAbs(events[0].start_ms - (30 + climb_s * 5 / 6) * 1000) < 500);
            QVERIFY(qAbs(events[0].end_ms - (30 + climb_s + 20 + climb_s / 6) * 1000) < 500);
        }
    }

    // A camera that records while parked stands from its first fix to its last.
    void aParkedRecordingIsOneStop() {
        DriveScript d(0);
        d.cruise(180);
        const auto stops =
            ofKind(DrivingEventDetector().detect(d.telemetry({})).events, DrivingEventKind::Stop);
        QCOMPARE(stops.size(), std::size_t(1));
        QCOMPARE(stops[0].start_ms, d.fixes().front().time_ms);
        QCOMPARE(stops[0].end_ms, d.fixes().back().time_ms);
        QCOMPARE(stops[0].unit, EventPeakUnit::Seconds);
        QVERIFY(qAbs(stops[0].peak - 179.0) < 0.01);
    }

    // Fixes of a format that gives positions only: speeds come from the distances.
    void fixesWithoutSpeedStillStop() {
        DriveScript d(40);
        d.cruise(20).speedTo(0, 0.2).cruise(70).speedTo(40, 0.2).cruise(20);
        Telemetry t = d.telemetry({}, false);
        for (GpsFix& fix : t.fixes) {
            fix.speed_mps.reset();
            fix.course_deg.reset();
        }
        const GpsMotion motion(t.fixes);
        QVERIFY(std::all_of(motion.fixes().begin(), motion.fixes().end(),
                            [](const MotionFix& f) { return f.speed_mps.has_value(); }));
        const auto stops = ofKind(DrivingEventDetector().detect(t).events, DrivingEventKind::Stop);
        QCOMPARE(stops.size(), std::size_t(1));
        QVERIFY2(qAbs(stops[0].peak - 70) < 2.5, qPrintable(QString::number(stops[0].peak)));
    }

    // A car park without sky: slow fixes before and after a long gap, a few metres apart, are
    // one stop; an outage while standing is no GPS loss.
    void aStopThroughAnOutage() {
        DriveScript d(30);
        d.cruise(10).speedTo(0, 0.2).cruise(20).gpsOutage(60).cruise(80).speedTo(30, 0.2).cruise(10);
        const auto events = DrivingEventDetector().detect(d.telemetry({}, false)).events;
        const auto stops = ofKind(events, DrivingEventKind::Stop);
        QCOMPARE(stops.size(), std::size_t(1));
        QVERIFY(stops[0].peak > 99);
        QVERIFY(ofKind(events, DrivingEventKind::GpsLost).empty());
    }

    void positionsAtTheEvents() {
        DriveScript d(50);
        d.cruise(20);
        const std::uint32_t braking_ms = d.nowMs();
        d.speedTo(10, 0.6).cruise(20);
        const Telemetry t = d.telemetry({});
        const auto braking = ofKind(DrivingEventDetector().detect(t).events, DrivingEventKind::HarshBraking);
        QCOMPARE(braking.size(), std::size_t(1));
        QVERIFY(braking[0].position.has_value());
        const GpsMotion motion(t.fixes);
        const auto at = motion.positionAt(braking[0].peak_ms);
        QVERIFY(braking[0].position == at);
        // Within the metres the car drove in the event's time.
        const DriveScript::Fix& fix = d.fixes()[braking_ms / 1000];
        QVERIFY(qAbs(braking[0].position->latitude_deg - fix.latitude_deg) < 1e-3);
        QVERIFY(qAbs(braking[0].position->longitude_deg - fix.longitude_deg) < 1e-3);
    }

    void settingsProblems_data() {
        QTest::addColumn<EventDetectionSettings>("settings");
        QTest::addColumn<QString>("problem");
        QTest::newRow("defaults") << EventDetectionSettings{} << QString();
        EventDetectionSettings s;
        s.harsh_braking_g = 0;
        QTest::newRow("no braking threshold")
            << s << QStringLiteral("the harsh braking threshold must be between 0.05 and 2 g");
        s = {};
        s.jolt_g = std::nan("");
        QTest::newRow("jolt not a number")
            << s << QStringLiteral("the jolt threshold must be between 0.05 and 2 g");
        s = {};
        s.sharp_turn_g = 2.5;
        QTest::newRow("turn beyond 2 g")
            << s << QStringLiteral("the sharp turn threshold must be between 0.05 and 2 g");
        s = {};
        s.speed_limit = 0;
        QTest::newRow("limit 0") << s << QStringLiteral("the speed limit must be between 1 and 1000 km/h");
        s = {};
        s.stop_speed_kmh = 0;
        QTest::newRow("stop speed 0")
            << s << QStringLiteral("the stop speed must be between 0.5 and 30 km/h");
    }
    void settingsProblems() {
        QFETCH(EventDetectionSettings, settings);
        QFETCH(QString, problem);
        QCOMPARE(settings.problem(), problem);
        const DrivingEventDetection found = DrivingEventDetector(settings).detect(motorwayStretch());
        QCOMPARE(found.problem, problem);
        if (!problem.isEmpty())
            QVERIFY(found.events.empty());
    }

    // Telemetry no reader should give but a damaged file might: detection ends, finds
    // nothing absurd, and keeps every event inside the recording's time.
    void hostileTelemetry_data() {
        QTest::addColumn<Telemetry>("telemetry");
        DriveScript d(50);
        d.cruise(20).speedTo(0, 0.6).cruise(70).speedTo(50, 0.3).cruise(20);
        const Telemetry drive = d.telemetry({});
        Telemetry t = drive;
        for (std::size_t i = 0; i < t.acceleration.size(); i += 7)
            t.acceleration[i].x_g = std::nan("");
        for (std::size_t i = 3; i < t.acceleration.size(); i += 11)
            t.acceleration[i].z_g = INFINITY;
        for (std::size_t i = 0; i < t.fixes.size(); i += 5)
            t.fixes[i].speed_mps = std::nan("");
        QTest::newRow("numbers that are not") << t;
        t = drive;
        std::reverse(t.acceleration.begin(), t.acceleration.end());
        std::reverse(t.fixes.begin(), t.fixes.end());
        QTest::newRow("backwards") << t;
        t = drive;
        for (AccelerationSample& s : t.acceleration)
            s.time_ms = 5000;
        for (GpsFix& f : t.fixes)
            f.time_ms = 5000;
        QTest::newRow("one moment") << t;
        t = drive;
        t.acceleration.back().time_ms = UINT32_MAX;
        t.fixes.back().time_ms = UINT32_MAX;
        t.fixes.back().speed_mps = 1e300;
        QTest::newRow("the end of time") << t;
        t = {};
        t.acceleration.push_back({0, 1e308, -1e308, 1e308});
        t.acceleration.push_back({100, -1e308, 1e308, -1e308});
        QTest::newRow("two huge samples") << t;
        t = {};
        for (std::uint32_t i = 0; i < 40; ++i)
            t.acceleration.push_back({i * 100, i % 2 ? 1e308 : -1e308, i % 3 ? 1e308 : 0.0, 1.0});
        QTest::newRow("huge samples") << t;
        t = drive;
        for (GpsFix& f : t.fixes) {
            f.latitude_deg = 89.99999;
            f.longitude_deg = (f.time_ms / 1000) % 2 ? 179.9999 : -179.9999;
        }
        QTest::newRow("at the pole, across the date line") << t;
        QTest::newRow("nothing") << Telemetry{};
    }
    void hostileTelemetry() {
        QFETCH(Telemetry, telemetry);
        std::uint32_t last_ms = 0;
        for (const GpsFix& f : telemetry.fixes)
            last_ms = std::max(last_ms, f.time_ms);
        for (const AccelerationSample& s : telemetry.acceleration)
            last_ms = std::max(last_ms, s.time_ms);
        const DrivingEventDetection found = DrivingEventDetector().detect(telemetry);
        for (const DrivingEvent& e : found.events) {
            QVERIFY(e.start_ms <= e.peak_ms || e.kind == DrivingEventKind::Stop);
            QVERIFY(e.start_ms <= e.end_ms && e.end_ms <= last_ms);
            QVERIFY2(std::isfinite(e.peak) && e.peak >= 0, qPrintable(QString::number(e.peak)));
            if (e.position)
                QVERIFY(GpsFix::isOnTheGlobe(e.position->latitude_deg, e.position->longitude_deg));
        }
    }

    // Every make's axes are a right-handed set of unit directions at right angles, as real
    // sensors are; the recorder's are X forward, Y left, Z up.
    void axisConventions_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<Vector3>("forward");
        QTest::newRow("recorder") << QStringLiteral("Recorder data track") << Vector3{1, 0, 0};
        QTest::newRow("3gf") << QStringLiteral("BlackVue gps/3gf") << Vector3{0, 0, 1};
        QTest::newRow("CAMM") << QStringLiteral("Google CAMM") << Vector3{0, 0, -1};
        QTest::newRow("any other: the recorder's") << QStringLiteral("GoPro GPMF") << Vector3{1, 0, 0};
    }
    void axisConventions() {
        QFETCH(QString, format);
        QFETCH(Vector3, forward);
        const AxisConvention c = AxisConvention::forFormat(format);
        QCOMPARE(c.forward, forward);
        for (const Vector3& v : {c.forward, c.right, c.up})
            QCOMPARE(v.length(), 1.0);
        QCOMPARE(c.forward.dot(c.right), 0.0);
        QCOMPARE(c.forward.dot(c.up), 0.0);
        QCOMPARE(c.right.dot(c.up), 0.0);
        QCOMPARE(c.handedness(), -1.0);
        if (format.startsWith(QLatin1String("Recorder"))) {
            QCOMPARE(c.right, (Vector3{0, -1, 0}));
            QCOMPARE(c.up, (Vector3{0, 0, 1}));
        }
    }

    void kindNames() {
        QStringList names;
        for (const DrivingEventKind kind : DrivingEventNames::allKinds()) {
            names << DrivingEventNames::kindName(kind);
            QVERIFY(DrivingEventNames::kindFromName(names.last()) == kind);
            QVERIFY(DrivingEventNames::kindFromName(names.last().toUpper()) == kind);
        }
        QCOMPARE(names, QStringList({"harsh-braking", "harsh-acceleration", "sharp-turn-left",
                                     "sharp-turn-right", "jolt", "speeding", "stop", "gps-lost"}));
        QVERIFY(!DrivingEventNames::kindFromName(QStringLiteral("braking")));
    }

    // Two files on one timeline: the second's times move by the first's length, and what a
    // file holds past its own length is left to the next.
    void aTripIsOneTimeline() {
        test::FixtureFolder dir;
        const auto file = [&](const QString& name, const DriveScript& d) {
            RecordingOptions options = test::telemetryOnly();
            options.sensor_track = SensorTrack::Present;
            options.sensor_samples = d.recorderSamples({});
            return dir.write(name, options);
        };
        DriveScript first(50);
        first.cruise(60);
        DriveScript second(50);
        second.cruise(20);
        const std::uint32_t braking_ms = second.nowMs();
        second.speedTo(10, 0.6).cruise(30);
        const std::vector<TimelinePart> parts{{file(QStringLiteral("a.mp4"), first), 0, 55000},
                                              {file(QStringLiteral("b.mp4"), second), 55000, 60000},
                                              {dir.filePath(QStringLiteral("missing.mp4")), 115000, 1000}};
        const TripTelemetryReading trip = TripTelemetry::join(parts, TelemetryReaderRegistry::nativeOnly());
        QCOMPARE(trip.duration_ms, 116000u);
        QCOMPARE(trip.problems.size(), 1);
        QVERIFY(trip.problems.first().contains(QStringLiteral("missing.mp4")));
        // The first file's last 5 s are left out; the second is whole.
        QCOMPARE(trip.telemetry.acceleration.size(), 550 + second.steps().size());
        const auto it = std::find_if(trip.telemetry.acceleration.begin(), trip.telemetry.acceleration.end(),
                                     [](const AccelerationSample& s) { return s.time_ms >= 55000; });
        QVERIFY(it != trip.telemetry.acceleration.end());
        QCOMPARE(it->time_ms, 55000u);
        QVERIFY(it != trip.telemetry.acceleration.begin() && (it - 1)->time_ms == 54900u);
        const auto braking =
            ofKind(DrivingEventDetector().detect(trip.telemetry).events, DrivingEventKind::HarshBraking);
        QCOMPARE(braking.size(), std::size_t(1));
        QVERIFY(qAbs(qint64(braking[0].start_ms) - qint64(55000 + braking_ms)) <= 500);
    }
};

QTEST_GUILESS_MAIN(TestEventRules)
#include "tst_event_rules.moc"
