// The viewer's driving events: where N and Shift+N go from any position (3 s before the
// next or previous event, nothing beyond the ends), a jump to an event, and a trip's
// events found off the window's thread on the trip's timeline.
#include "core/events/DrivingEventDetector.h"
#include "core/recording/RecordingWriter.h"
#include "gui/events/DrivingEventsController.h"

#include "DriveRecordings.h"
#include "TelemetryFixtures.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace trevano;
using test::DriveScript;

namespace {

DrivingEvent eventAt(DrivingEventKind kind, std::uint32_t start_ms) {
    DrivingEvent event;
    event.kind = kind;
    event.start_ms = start_ms;
    event.end_ms = start_ms + 800;
    event.peak_ms = start_ms + 300;
    event.peak = 0.5;
    return event;
}

// Events at 2 s (its jump lands at the start), 20 s, 20.1 s (the same target, nearly) and 45 s.
std::vector<DrivingEvent> someEvents() {
    return {eventAt(DrivingEventKind::Jolt, 2000), eventAt(DrivingEventKind::HarshBraking, 20000),
            eventAt(DrivingEventKind::SharpTurnLeft, 20100), eventAt(DrivingEventKind::Stop, 45000)};
}

using Target = std::optional<std::uint32_t>;

// 20 s at 50 km/h, a 0.6 g braking to 10 km/h, then on at 70 km/h.
DriveScript brakingDrive() {
    DriveScript d(50);
    d.cruise(20).speedTo(10, 0.6).cruise(5).speedTo(70, 0.2).cruise(20);
    return d;
}

} // namespace

Q_DECLARE_METATYPE(Target)

class TestDrivingEventsController : public QObject {
    Q_OBJECT

private slots:
    void jumpTargets_data() {
        QTest::addColumn<std::uint32_t>("position_ms");
        QTest::addColumn<Target>("next");
        QTest::addColumn<Target>("previous");
        // Targets: 0 (2 s - 3 s, at most the start), 17 000, 17 100, 42 000.
        QTest::newRow("at the start") << 0u << Target(17000) << Target();
        QTest::newRow("just after the start") << 200u << Target(17000) << Target();
        QTest::newRow("before the second") << 10000u << Target(17000) << Target(0);
        // Events a moment apart are seen by one jump: the next goes on to the one after.
        QTest::newRow("landed on the second") << 17000u << Target(42000) << Target(0);
        QTest::newRow("a frame before it") << 16967u << Target(42000) << Target(0);
        QTest::newRow("half a second after it") << 17500u << Target(42000) << Target(0);
        QTest::newRow("well after it") << 19000u << Target(42000) << Target(17100);
        QTest::newRow("landed on the last") << 42000u << Target() << Target(17100);
        QTest::newRow("past the last") << 59000u << Target() << Target(42000);
    }
    void jumpTargets() {
        QFETCH(std::uint32_t, position_ms);
        QFETCH(Target, next);
        QFETCH(Target, previous);
        DrivingEventsController events;
        events.setEvents(someEvents());
        QCOMPARE(events.nextTarget(position_ms), next);
        QCOMPARE(events.previousTarget(position_ms), previous);

        // The keys ask for a seek there, or for none at the ends.
        QSignalSpy seeks(&events, &DrivingEventsController::seekRequested);
        events.jumpToNext(position_ms);
        events.jumpToPrevious(position_ms);
        QList<quint32> asked;
        for (const QList<QVariant>& seek : seeks)
            asked << seek.first().value<quint32>();
        QList<quint32> expected;
        if (next)
            expected << *next;
        if (previous)
            expected << *previous;
        QCOMPARE(asked, expected);
    }

    void jumpToEvent() {
        DrivingEventsController events;
        events.setEvents(someEvents());
        QSignalSpy seeks(&events, &DrivingEventsController::seekRequested);
        events.jumpToEvent(3);
        events.jumpToEvent(0);
        events.jumpToEvent(4);  // no such event
        events.jumpToEvent(-1); // nor this
        QCOMPARE(seeks.size(), 2);
        QCOMPARE(seeks[0].first().value<quint32>(), 42000u);
        QCOMPARE(seeks[1].first().value<quint32>(), 0u);
    }

    void noEventsNoJumps() {
        DrivingEventsController events;
        QSignalSpy seeks(&events, &DrivingEventsController::seekRequested);
        events.jumpToNext(0);
        events.jumpToPrevious(60000);
        QCOMPARE(seeks.size(), 0);
    }

    // A recording's events as the detector finds them in its telemetry.
    void detectRecording() {
        const DriveScript d = brakingDrive();
        test::SensorReadout readout;
        readout.noise_g = 0.03;
        const Telemetry telemetry = d.telemetry(readout);
        DrivingEventsController events;
        QSignalSpy changed(&events, &DrivingEventsController::eventsChanged);
        events.detectRecording(telemetry);
        QCOMPARE(changed.size(), 1);
        const std::vector<DrivingEvent> expected = DrivingEventDetector().detect(telemetry).events;
        QVERIFY(!expected.empty());
        QCOMPARE(events.events().size(), expected.size());
        QCOMPARE(events.events().front().start_ms, expected.front().start_ms);
    }

    // A trip of two files: the second file's events come where it begins on the timeline.
    void tripEventsOnTheTimeline() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const DriveScript d = brakingDrive();
        const QString first = test::writeDriveRecording(folder.filePath(QStringLiteral("first.mp4")), d);
        const QString second = test::writeDriveRecording(folder.filePath(QStringLiteral("second.mp4")), d);
        const std::uint32_t length_ms = d.nowMs();
        const std::uint32_t offset_ms = length_ms + 1000;

        DrivingEventsController events;
        QSignalSpy changed(&events, &DrivingEventsController::eventsChanged);
        events.detectTrip({{first, 0, offset_ms}, {second, offset_ms, 4000000000u - offset_ms}});
        QVERIFY(events.detecting());
        QVERIFY(events.events().empty());
        QVERIFY(QTest::qWaitFor([&] { return !events.detecting(); }, 20000));
        std::vector<std::uint32_t> braking;
        for (const DrivingEvent& e : events.events())
            if (e.kind == DrivingEventKind::HarshBraking)
                braking.push_back(e.start_ms);
        QCOMPARE(braking.size(), std::size_t(2));
        QVERIFY(braking[1] > offset_ms);
        QVERIFY(std::abs(qint64(braking[1] - offset_ms) - qint64(braking[0])) <= 200);
    }

    // A recording opened while a trip's files are still read: the trip's events never show.
    void laterOpeningWins() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const DriveScript d = brakingDrive();
        const QString file = test::writeDriveRecording(folder.filePath(QStringLiteral("trip.mp4")), d);
        DrivingEventsController events;
        events.detectTrip({{file, 0, 100000}});
        events.setEvents({eventAt(DrivingEventKind::Stop, 5000)});
        QTest::qWait(1500);
        QCoreApplication::processEvents();
        QCOMPARE(events.events().size(), std::size_t(1));
        QCOMPARE(events.events().front().kind, DrivingEventKind::Stop);
        QVERIFY(!events.detecting());
    }
};

QTEST_MAIN(TestDrivingEventsController)
#include "tst_driving_events_controller.moc"
