// Driving events against ground truth: drives with known manoeuvres written by the
// recorder's writer, seen by sensors mounted every way, read back by the telemetry readers
// and detected; every expected event must be found within 0.5 s and nothing else.

#include "DrivingFixtures.h"
#include "TelemetryFixtures.h"

#include "core/events/DrivingEventDetector.h"
#include "core/events/DrivingEventNames.h"
#include "core/recording/RecordingWriter.h"
#include "core/telemetry/TelemetryReaderRegistry.h"

#include <QTest>

#include <optional>

using namespace trevano;
using test::DriveScript;
using test::SensorMount;
using test::SensorReadout;

namespace {

struct Expected {
    DrivingEventKind kind;
    std::uint32_t start_ms;
    std::optional<std::uint32_t> end_ms;
};

struct Scenario {
    std::vector<SensorSample> samples;
    QList<Expected> expected;
    std::optional<EventMeasurement> manoeuvres_from;
};

constexpr std::uint32_t kToleranceMs = 500;

// A few everyday changes of speed (0.12 g, well below any threshold): what a drive is
// made of between its events, and what the forward axis is found from.
void everyday(DriveScript& d) {
    const double base_kmh = d.speedKmh();
    d.cruise(4).speedTo(base_kmh + 15, 0.12).cruise(4).speedTo(base_kmh, 0.12).cruise(4);
    d.speedTo(base_kmh + 10, 0.12).cruise(3).speedTo(base_kmh, 0.12).cruise(4);
}

DriveScript start(double kmh) {
    DriveScript d(kmh);
    d.cruise(2);
    everyday(d);
    return d;
}

QString describe(const DrivingEvent& e) {
    return QStringLiteral("%1 %2-%3 ms peak %4 %5")
        .arg(DrivingEventNames::kindName(e.kind))
        .arg(e.start_ms)
        .arg(e.end_ms)
        .arg(e.peak, 0, 'f', 3)
        .arg(DrivingEventNames::unitText(e.unit));
}

QString describe(const std::vector<DrivingEvent>& events) {
    QStringList lines;
    for (const DrivingEvent& e : events)
        lines << describe(e);
    return lines.isEmpty() ? QStringLiteral("(none)") : lines.join(QStringLiteral("; "));
}

QString describe(const std::optional<VehicleFrame>& frame) {
    if (!frame)
        return QStringLiteral("no frame");
    const auto v = [](const Vector3& d) {
        return QStringLiteral("(%1 %2 %3)").arg(d.x, 0, 'f', 2).arg(d.y, 0, 'f', 2).arg(d.z, 0, 'f', 2);
    };
    return QStringLiteral("level %1 up %2 forward %3 (agreement %4) right %5")
        .arg(v(frame->level), v(frame->up), v(frame->forward))
        .arg(frame->forward_agreement, 0, 'f', 2)
        .arg(v(frame->right));
}

bool near(std::uint32_t a, std::uint32_t b) {
    return (a > b ? a - b : b - a) <= kToleranceMs;
}

// The braking, turn and pothole the mounting rows drive, with their expected events.
Scenario brakeTurnBump(const SensorReadout& readout, double turn_deg, bool with_gps = true,
                       std::uint32_t receiver_lag_ms = 0) {
    Scenario s;
    DriveScript d(50);
    d.receiverLag(receiver_lag_ms).cruise(2);
    everyday(d);
    d.cruise(3);
    s.expected << Expected{DrivingEventKind::HarshBraking, d.nowMs(), {}};
    d.speedTo(0, 0.6).cruise(15).speedTo(40, 0.15).cruise(3);
    everyday(d);
    s.expected << Expected{
        turn_deg < 0 ? DrivingEventKind::SharpTurnLeft : DrivingEventKind::SharpTurnRight, d.nowMs(), {}};
    d.turn(turn_deg, 0.5).cruise(5);
    s.expected << Expected{DrivingEventKind::Jolt, d.nowMs(), {}};
    d.bump(1.2).cruise(5);
    everyday(d);
    s.samples = d.recorderSamples(readout, true, with_gps);
    s.manoeuvres_from = EventMeasurement::Accelerometer;
    return s;
}

} // namespace

Q_DECLARE_METATYPE(Scenario)

class TestDrivingEvents : public QObject {
    Q_OBJECT

private:
    test::FixtureFolder m_dir;
    int m_written = 0;

private slots:
    void groundTruth_data() {
        QTest::addColumn<Scenario>("scenario");
        const SensorReadout upright;

        {
            Scenario s;
            DriveScript d = start(50);
            d.cruise(40.0 - d.nowMs() / 1000.0); // the braking starts at 40 s
            s.expected << Expected{DrivingEventKind::HarshBraking, d.nowMs(), {}};
            d.speedTo(0, 0.6).cruise(20).speedTo(50, 0.15).cruise(10);
            everyday(d);
            s.samples = d.recorderSamples(upright);
            s.manoeuvres_from = EventMeasurement::Accelerometer;
            QTest::newRow("0.6 g stop at 40 s") << s;
        }
        {
            Scenario s;
            DriveScript d = start(40);
            s.expected << Expected{DrivingEventKind::SharpTurnLeft, d.nowMs(), {}};
            d.turn(-90, 0.5).cruise(5);
            everyday(d);
            s.samples = d.recorderSamples(upright);
            QTest::newRow("left turn at 0.5 g") << s;
        }
        {
            Scenario s;
            DriveScript d = start(40);
            s.expected << Expected{DrivingEventKind::SharpTurnRight, d.nowMs(), {}};
            d.turn(120, 0.45).cruise(5);
            everyday(d);
            s.samples = d.recorderSamples(upright);
            QTest::newRow("right turn at 0.45 g") << s;
        }
        {
            Scenario s;
            DriveScript d = start(50);
            s.expected << Expected{DrivingEventKind::Jolt, d.nowMs(), {}};
            d.bump(1.2).cruise(5);
            everyday(d);
            s.samples = d.recorderSamples(upright);
            QTest::newRow("pothole 1.2 g") << s;
        }
        {
            Scenario s;
            DriveScript d = start(50);
            d.speedTo(0, 0.2); // an everyday stop: no harsh braking
            // Under 3 km/h from 3/3.6 m/s before standing still (0.2 g) to as long after
            // it (0.15 g).
            const auto before_ms = std::uint32_t(std::lround(3 / 3.6 / (0.2 * test::kGravityMps2) * 1000));
            const auto after_ms = std::uint32_t(std::lround(3 / 3.6 / (0.15 * test::kGravityMps2) * 1000));
            const std::uint32_t stood_ms = d.nowMs();
            d.cruise(90);
            s.expected << Expected{DrivingEventKind::Stop, stood_ms - before_ms, d.nowMs() + after_ms};
            d.speedTo(50, 0.15).cruise(5);
            everyday(d);
            s.samples = d.recorderSamples(upright);
            QTest::newRow("stop of 90 s") << s;
        }
        {
            SensorReadout readout;
            readout.mount = SensorMount::upsideDown();
            QTest::newRow("mounted upside down") << brakeTurnBump(readout, -90);
        }
        {
            SensorReadout readout;
            readout.mount = SensorMount::quarterTurn();
            Scenario s = brakeTurnBump(readout, 90);
            QTest::newRow("turned 90 degrees about the vertical") << s;
        }
        {
            SensorReadout readout;
            readout.mount = SensorMount::quarterTurn();
            Scenario s;
            DriveScript d = start(30);
            d.speedTo(0, 0.15).cruise(5);
            s.expected << Expected{DrivingEventKind::HarshAcceleration, d.nowMs(), {}};
            d.speedTo(60, 0.4).cruise(5);
            everyday(d);
            s.samples = d.recorderSamples(readout);
            QTest::newRow("harsh start, turned 90 degrees") << s;
        }
        {
            SensorReadout readout;
            readout.feels_gravity = false; // a sensor that reports gravity removed
            QTest::newRow("gravity removed") << brakeTurnBump(readout, -90);
        }
        {
            // No GPS: up from gravity, forward and left from the recorder's axes.
            QTest::newRow("G-sensor without GPS") << brakeTurnBump(upright, 90, false);
            SensorReadout readout;
            readout.mount = SensorMount::upsideDown();
            QTest::newRow("upside down without GPS") << brakeTurnBump(readout, -90, false);
        }
        {
            SensorReadout readout;
            readout.mount = SensorMount::quarterTurn();
            readout.noise_g = 0.05;
            QTest::newRow("turned 90 degrees, GPS a second late") << brakeTurnBump(readout, -90, true, 1000);
        }
        {
            Scenario s;
            DriveScript d = start(50);
            d.cruise(40.0 - d.nowMs() / 1000.0);
            s.expected << Expected{DrivingEventKind::HarshBraking, d.nowMs(), {}};
            d.speedTo(0, 0.6).cruise(20).speedTo(50, 0.15).cruise(10);
            everyday(d);
            s.samples = d.recorderSamples(upright, false);
            s.manoeuvres_from = EventMeasurement::GpsSpeed;
            QTest::newRow("GPS only: braking from the speed") << s;
        }
        {
            Scenario s;
            DriveScript d = start(50);
            d.cruise(10);
            s.expected << Expected{DrivingEventKind::GpsLost, d.nowMs(), d.nowMs() + 15000};
            d.gpsOutage(15).cruise(30);
            everyday(d);
            s.samples = d.recorderSamples(upright);
            QTest::newRow("GPS lost for 15 s") << s;
        }
        {
            Scenario s;
            DriveScript d = start(50);
            d.gpsOutage(5).cruise(30);
            everyday(d);
            s.samples = d.recorderSamples(upright);
            QTest::newRow("GPS lost for 5 s: too short") << s;
        }
        {
            Scenario s;
            DriveScript d = start(50);
            d.speedTo(0, 0.2).cruise(50).speedTo(50, 0.2).cruise(5);
            everyday(d);
            s.samples = d.recorderSamples(upright);
            QTest::newRow("stop of 50 s: too short") << s;
        }
        {
            // Everyday driving: 0.25 g stops and starts, 0.3 g turns, 0.3 g bumps, a rattle.
            Scenario s;
            SensorReadout readout;
            readout.noise_g = 0.05;
            DriveScript d = start(50);
            d.turn(90, 0.3).cruise(5).speedTo(20, 0.25).turn(-90, 0.3).speedTo(60, 0.25).cruise(5);
            d.bump(0.3).cruise(3).turn(45, 0.2).cruise(10).speedTo(30, 0.25).cruise(5);
            everyday(d);
            s.samples = d.recorderSamples(readout);
            QTest::newRow("everyday driving") << s;
        }
        const auto steady = [](const SensorReadout& readout) {
            Scenario s;
            DriveScript d(50);
            d.cruise(120);
            s.samples = d.recorderSamples(readout);
            return s;
        };
        {
            SensorReadout readout;
            readout.noise_g = 0.6;
            QTest::newRow("all noise (0.6 g on every axis)") << steady(readout);
        }
        {
            SensorReadout readout;
            readout.feels_gravity = false;
            QTest::newRow("all zeros") << steady(readout);
        }
        {
            SensorReadout readout;
            readout.feels_gravity = false;
            readout.offset_g = {0.3, -0.25, 0.8};
            QTest::newRow("a constant offset") << steady(readout);
        }
        {
            SensorReadout readout;
            readout.noise_g = 0.6;
            Scenario s = steady(readout);
            s.samples.erase(std::remove_if(s.samples.begin(), s.samples.end(),
                                           [](const SensorSample& x) { return x.bytes.startsWith('G'); }),
                            s.samples.end());
            QTest::newRow("all noise without GPS") << s;
        }
    }

    void groundTruth() {
        QFETCH(Scenario, scenario);
        RecordingOptions options = test::telemetryOnly();
        options.sensor_track = SensorTrack::Present;
        options.sensor_samples = scenario.samples;
        const QString path = m_dir.write(QStringLiteral("drive%1.mp4").arg(++m_written), options);
        const TelemetryResult read = TelemetryReaderRegistry::nativeOnly().read(path);
        QCOMPARE(read.status, TelemetryStatus::Read);

        const DrivingEventDetection found = DrivingEventDetector().detect(read.telemetry);
        QVERIFY2(found.problem.isEmpty(), qPrintable(found.problem));
        std::vector<bool> matched(found.events.size(), false);
        for (const Expected& expected : scenario.expected) {
            bool hit = false;
            for (std::size_t i = 0; i < found.events.size() && !hit; ++i) {
                const DrivingEvent& e = found.events[i];
                if (matched[i] || e.kind != expected.kind || !near(e.start_ms, expected.start_ms) ||
                    (expected.end_ms && !near(e.end_ms, *expected.end_ms)))
                    continue;
                matched[i] = hit = true;
            }
            QVERIFY2(hit, qPrintable(QStringLiteral("expected %1 at %2 ms, found: %3; %4")
                                         .arg(DrivingEventNames::kindName(expected.kind))
                                         .arg(expected.start_ms)
                                         .arg(describe(found.events), describe(found.frame))));
        }
        for (std::size_t i = 0; i < found.events.size(); ++i)
            QVERIFY2(matched[i], qPrintable(QStringLiteral("unexpected %1; %2")
                                                .arg(describe(found.events[i]), describe(found.frame))));
        if (scenario.manoeuvres_from)
            QCOMPARE(found.manoeuvres_from, scenario.manoeuvres_from);
    }
};

QTEST_GUILESS_MAIN(TestDrivingEvents)
#include "tst_driving_events.moc"
