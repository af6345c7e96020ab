// Driving events in the whole window, as the program wires it: a recording with known
// manoeuvres is opened, its events are marked on the progress bar, listed and put on the
// map; N and Shift+N, a click in the list and a click on a map symbol take playback to
// 3 s before an event, playing or paused. TREVANO_SCREENSHOT_DIR, when set, receives
// pictures of the window at 1920×1080, the bar, the list and the map.
#include "app/MainWindowControllers.h"
#include "app/ProgramWindows.h"
#include "core/common/ViewerPreferencesFile.h"
#include "core/events/DrivingEventDetector.h"
#include "core/events/DrivingEventNames.h"
#include "core/events/EventSettingsStore.h"
#include "core/places/NamedPlaceStore.h"
#include "core/recording/RecordingWriter.h"
#include "gui/events/DrivingEventMarks.h"
#include "gui/events/DrivingEventsController.h"
#include "gui/events/DrivingEventsWindow.h"
#include "gui/events/EventThresholdsDialog.h"
#include "gui/export/ClipRangeMarks.h"
#include "gui/library/TraceMapWindow.h"
#include "gui/map/MapWidget.h"
#include "gui/places/NamedPlacesDialog.h"
#include "gui/playback/RecordingOpener.h"
#include "gui/sensor/SensorDisplayController.h"
#include "ui_DrivingEventsWindow.h"
#include "ui_EventThresholdsDialog.h"
#include "ui_InfoPage.h"
#include "ui_MainWindow.h"
#include "ui_NamedPlacesDialog.h"
#include "ui_TraceMapWindow.h"

#include "DrivingFixtures.h"
#include "PlaybackWindowFixture.h"
#include "TelemetryFixtures.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <algorithm>

using namespace trevano;
using test::DriveScript;
using test::PlaybackWindow;

namespace {

// Braking at 0.6 g from 15 s, a sharp left turn, a pothole: events well apart.
DriveScript drive() {
    DriveScript d(50);
    d.cruise(15)
        .speedTo(10, 0.6)
        .cruise(5)
        .speedTo(60, 0.25)
        .cruise(5)
        .turn(-90, 0.5)
        .cruise(6)
        .bump(1.2)
        .cruise(6);
    return d;
}

bool near(std::uint32_t a, std::uint32_t b, std::uint32_t tolerance) {
    return (a > b ? a - b : b - a) <= tolerance;
}

void click(QWidget& widget, QPoint at) {
    for (const auto& [type, button, buttons] :
         {std::tuple{QEvent::MouseButtonPress, Qt::LeftButton, Qt::MouseButtons(Qt::LeftButton)},
          std::tuple{QEvent::MouseButtonRelease, Qt::LeftButton, Qt::MouseButtons(Qt::NoButton)}}) {
        QMouseEvent event(type, QPointF(at), QPointF(widget.mapToGlobal(at)), button, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(&widget, &event);
    }
}

void saveShot(const QPixmap& picture, const QString& name) {
    const QString folder = qEnvironmentVariable("TREVANO_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        QVERIFY(picture.save(QDir(folder).filePath(name)));
}

enum class Playing { Yes, No };
enum class PlacesDoor { EventsList, RoadTrack, Key };

std::size_t countOf(const std::vector<DrivingEvent>& events, DrivingEventKind kind) {
    return std::size_t(std::count_if(events.begin(), events.end(),
                                     [kind](const DrivingEvent& e) { return e.kind == kind; }));
}

} // namespace

Q_DECLARE_METATYPE(Playing)
Q_DECLARE_METATYPE(PlacesDoor)

class TestMainWindowEvents : public QObject {
    Q_OBJECT

    QTemporaryDir card_;
    QTemporaryDir settings_dir_;
    QString front_;
    QStringList trip_;
    DriveScript drive_ = drive();
    int file_seconds_ = 0;

    // Opens the recording and waits until it plays and its events are in.
    bool openAndWait(PlaybackWindow& window) {
        window.controllers().opener().openFile(front_);
        return QTest::qWaitFor(
            [&] {
                return window.playback().player().state() == PlaybackState::Playing &&
                       window.progress() > 200 && !window.controllers().drivingEvents().events().empty();
            },
            20000);
    }
    // Waits until the picture stands near the position.
    static bool landsNear(PlaybackWindow& window, std::uint32_t target_ms, std::uint32_t tolerance_ms) {
        return QTest::qWaitFor(
            [&] { return near(std::uint32_t(window.progress()), target_ms, tolerance_ms); }, 5000);
    }

private slots:
    void initTestCase() {
        QVERIFY(card_.isValid() && settings_dir_.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_dir_.path());
        qputenv("XDG_CONFIG_HOME", settings_dir_.path().toUtf8()); // no named places of the user's
        RecordingOptions front;
        front.video_tracks = {
            VideoTrackOptions{192, 144, QStringLiteral("FRONT"), CameraFacing::Forward, {}}};
        front.frames_per_second = 10;
        front.keyframe_interval_frames = 10;
        file_seconds_ = int((drive_.nowMs() + 999) / 1000);
        front.duration_ms = file_seconds_ * 1000;
        test::SensorReadout readout;
        readout.noise_g = 0.03;
        front.sensor_samples = drive_.recorderSamples(readout);
        RecordingOptions rear = front;
        rear.sensor_track = SensorTrack::Absent;
        rear.sensor_samples.clear();
        rear.video_tracks.front().caption = QStringLiteral("REAR");
        QString error;
        front_ = QDir(card_.path()).filePath(QStringLiteral("rec_20141023_120700_1.mp4"));
        QVERIFY2(RecordingWriter::writeFile(front_, front, &error), qPrintable(error));
        QVERIFY2(RecordingWriter::writeFile(
                     QDir(card_.path()).filePath(QStringLiteral("rec_20141023_120700_2.mp4")), rear, &error),
                 qPrintable(error));
        // The same drive twice, one file after the other: a trip of another make's card.
        const QString movie = QDir(card_.path()).filePath(QStringLiteral("trip/DCIM/Movie"));
        QVERIFY(QDir().mkpath(movie));
        for (int file = 0; file < 2; ++file) {
            const QString stamp = test::at(7).addSecs(file_seconds_ * file).toString("yyyy_MMdd_HHmmss");
            trip_ << QDir(movie).filePath(stamp +
                                          QStringLiteral("_%1F.MP4").arg(file + 1, 3, 10, QChar('0')));
            QVERIFY2(RecordingWriter::writeFile(trip_.back(), front, &error), qPrintable(error));
        }
    }

    // The user's thresholds and places belong to one test each.
    void cleanup() {
        QSettings(ViewerPreferencesFile::path(), QSettings::IniFormat)
            .remove(QLatin1String(EventSettingsStore::kGroup));
        QFile::remove(NamedPlaceStore::defaultPath());
    }

    // "Thresholds…" in the list: after OK the open recording's events are found again with
    // the new thresholds (braking at 0.6 g is no event above 0.7 g), on the bar and in the
    // list; Cancel changes nothing.
    void thresholdsFindTheEventsAgain_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<std::size_t>("braking");
        QTest::newRow("OK") << int(QDialog::Accepted) << std::size_t(0);
        QTest::newRow("Cancel") << int(QDialog::Rejected) << std::size_t(1);
    }
    void thresholdsFindTheEventsAgain() {
        QFETCH(int, answer);
        QFETCH(std::size_t, braking);
        PlaybackWindow window;
        QVERIFY(openAndWait(window));
        DrivingEventsController& found = window.controllers().drivingEvents();
        QCOMPARE(countOf(found.events(), DrivingEventKind::HarshBraking), std::size_t(1));
        const std::size_t before = found.events().size();
        window.dialogs.modal_handler = [answer](QDialog* dialog) {
            auto* thresholds = qobject_cast<EventThresholdsDialog*>(dialog);
            if (!thresholds)
                return int(QDialog::Rejected);
            thresholds->ui().spnHarshBraking->setValue(0.7);
            if (answer == QDialog::Accepted) {
                // As the user sees it over the program's windows.
                thresholds->show();
                if (QTest::qWaitForWindowExposed(thresholds))
                    saveShot(thresholds->grab(), QStringLiteral("events-thresholds-over-the-list.png"));
            }
            if (answer == QDialog::Accepted)
                thresholds->ui().btnsThresholds->button(QDialogButtonBox::Ok)->click();
            else
                thresholds->reject();
            return thresholds->result();
        };
        window.windows.eventsList().ui().btnThresholds->click();
        QCOMPARE(window.dialogs.modal_dialogs.size(), 1);
        QCOMPARE(window.dialogs.messageTexts(), QStringList());
        QCOMPARE(countOf(found.events(), DrivingEventKind::HarshBraking), braking);
        QCOMPARE(found.events().size(), before - 1 + braking);
        QCOMPARE(window.controllers().eventMarks().events().size(), found.events().size());
        QCOMPARE(window.windows.eventsList().ui().grdEvents->rowCount(), int(found.events().size()));
        QCOMPARE(EventSettingsStore::load().harsh_braking_g, answer == QDialog::Accepted ? 0.7 : 0.35);
    }

    // A place named in the Places dialog (from the list, from Road Track or with Ctrl+L)
    // names the events inside it in the list at once.
    void placesNameTheEvents_data() {
        QTest::addColumn<PlacesDoor>("door");
        QTest::newRow("the list's Places…") << PlacesDoor::EventsList;
        QTest::newRow("Road Track's Places…") << PlacesDoor::RoadTrack;
        QTest::newRow("Ctrl+L") << PlacesDoor::Key;
    }
    void placesNameTheEvents() {
        QFETCH(PlacesDoor, door);
        PlaybackWindow window;
        QVERIFY(QTest::qWaitForWindowActive(&window.windows.main()));
        QVERIFY(openAndWait(window));
        const std::vector<DrivingEvent> events = window.controllers().drivingEvents().events();
        const auto braking = std::find_if(events.begin(), events.end(), [](const DrivingEvent& e) {
            return e.kind == DrivingEventKind::HarshBraking;
        });
        QVERIFY(braking != events.end() && braking->position);
        const int row = int(braking - events.begin());
        QTableWidget& grid = *window.windows.eventsList().ui().grdEvents;
        QVERIFY(grid.item(row, DrivingEventsWindow::kPlaceColumn)->text().endsWith(QLatin1String("-E")));

        // The user clicks where the car braked, names the place and saves it.
        window.dialogs.modal_handler = [&](QDialog* dialog) {
            auto* places = qobject_cast<NamedPlacesDialog*>(dialog);
            if (!places)
                return int(QDialog::Rejected);
            places->mapPlaceClicked(
                GeoPoint{braking->position->latitude_deg, braking->position->longitude_deg});
            places->ui().edtPlaceName->setText(QStringLiteral("<i>Kerb</i> corner"));
            places->ui().edtRadius->setText(QStringLiteral("100"));
            places->ui().btnSavePlace->click();
            if (door == PlacesDoor::EventsList) {
                places->show();
                if (QTest::qWaitForWindowExposed(places))
                    saveShot(places->grab(), QStringLiteral("events-places-over-the-list.png"));
            }
            return int(QDialog::Rejected); // closed
        };
        switch (door) {
        case PlacesDoor::EventsList:
            window.windows.eventsList().ui().btnPlaces->click();
            break;
        case PlacesDoor::RoadTrack:
            window.windows.traceMap().ui().btnPlaces->click();
            break;
        case PlacesDoor::Key:
            QTest::keyClick(&window.windows.main(), Qt::Key_L, Qt::ControlModifier);
            break;
        }
        QCOMPARE(window.dialogs.modal_dialogs.size(), 1);
        QCOMPARE(window.dialogs.messageTexts(), QStringList());
        QCOMPARE(grid.item(row, DrivingEventsWindow::kPlaceColumn)->text(),
                 QStringLiteral("<i>Kerb</i> corner"));
        const NamedPlacesLoad kept = NamedPlaceStore().load();
        QCOMPARE(kept.places.places().size(), std::size_t(1));
    }

    // The recording's events are the detector's, found on opening, and each has its mark
    // on the bar, its row in the list and (with a fix) its symbol on the map.
    void openingFindsTheEvents() {
        PlaybackWindow window;
        QVERIFY(openAndWait(window));
        const std::vector<DrivingEvent>& events = window.controllers().drivingEvents().events();
        const std::vector<DrivingEvent> expected =
            DrivingEventDetector().detect(window.controllers().sensorData().telemetry).events;
        QCOMPARE(events.size(), expected.size());
        bool braking_at_15s = false;
        for (const DrivingEvent& e : events)
            braking_at_15s |= e.kind == DrivingEventKind::HarshBraking && near(e.start_ms, 15000, 700);
        QVERIFY(braking_at_15s);
        QCOMPARE(window.controllers().eventMarks().events().size(), events.size());
        QCOMPARE(window.windows.eventsList().ui().grdEvents->rowCount(), int(events.size()));
        MapWidget& map = window.controllers().sensor().mapWidget();
        QCOMPARE(map.symbols().size(), events.size()); // every event here has a fix
        QCOMPARE(window.info().btnEvents->text(), QStringLiteral("Events %1").arg(events.size()));

        // Pictures to look at: the window at 1920×1080, the bar with its marks, the list, the map.
        window.windows.main().resize(1920, 1080);
        window.info().btnEvents->click();
        QVERIFY(window.windows.eventsList().isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(&window.windows.eventsList()));
        QTest::qWait(300);
        saveShot(window.windows.main().grab(), QStringLiteral("events-window-1920x1080.png"));
        QSlider& bar = *window.info().trbarProgress;
        saveShot(bar.grab().scaled(bar.size() * 3), QStringLiteral("events-bar-x3.png"));
        saveShot(window.windows.eventsList().grab(), QStringLiteral("events-list.png"));
        saveShot(map.grab(), QStringLiteral("events-map.png"));
        window.info().btnEvents->click();
        QVERIFY(!window.windows.eventsList().isVisible());
    }

    void nextAndPreviousEvent_data() {
        QTest::addColumn<Playing>("playing");
        QTest::newRow("paused") << Playing::No;
        QTest::newRow("playing") << Playing::Yes;
    }
    // N goes to 3 s before each next event in turn and, past the last, does nothing;
    // Shift+N goes back the same way and does nothing before the first.
    void nextAndPreviousEvent() {
        QFETCH(Playing, playing);
        PlaybackWindow window;
        QVERIFY(QTest::qWaitForWindowActive(&window.windows.main()));
        QVERIFY(openAndWait(window));
        std::vector<std::uint32_t> targets;
        for (const DrivingEvent& e : window.controllers().drivingEvents().events())
            if (targets.empty() || DrivingEventsController::jumpTargetOf(e) > targets.back() + 1000)
                targets.push_back(DrivingEventsController::jumpTargetOf(e));
        QVERIFY(targets.size() >= 3);
        QVERIFY(targets.front() > 5000);
        QString all_targets;
        for (const DrivingEvent& e : window.controllers().drivingEvents().events())
            all_targets += QStringLiteral(" %1@%2").arg(DrivingEventNames::kindName(e.kind)).arg(e.start_ms);
        // Playing, the picture moves on after landing; paused, it stays where it landed.
        const std::uint32_t tolerance_ms = playing == Playing::Yes ? 1200 : 150;
        window.ui().btnCtrlPause->click();
        QVERIFY(QTest::qWaitFor([&] { return window.playback().player().state() == PlaybackState::Paused; },
                                5000));
        window.playback().seekTo(1000);
        QVERIFY(landsNear(window, 1000, 150));
        if (playing == Playing::Yes)
            window.ui().btnCtrlPlay->click();

        for (std::uint32_t target : targets) {
            QTest::keyClick(&window.windows.main(), Qt::Key_N);
            QVERIFY2(landsNear(window, target, tolerance_ms), qPrintable(QStringLiteral("at %1, not %2 of%3")
                                                                             .arg(window.progress())
                                                                             .arg(target)
                                                                             .arg(all_targets)));
        }
        if (playing == Playing::No) {
            // Past the last event N does nothing.
            QTest::keyClick(&window.windows.main(), Qt::Key_N);
            QTest::qWait(500);
            QVERIFY(near(std::uint32_t(window.progress()), targets.back(), 150));
            for (auto target = targets.rbegin() + 1; target != targets.rend(); ++target) {
                QTest::keyClick(&window.windows.main(), Qt::Key_N, Qt::ShiftModifier);
                QVERIFY2(landsNear(window, *target, 150),
                         qPrintable(QStringLiteral("at %1, not %2").arg(window.progress()).arg(*target)));
            }
            // Before the first event Shift+N does nothing.
            window.playback().seekTo(targets.front() - 2000);
            QVERIFY(landsNear(window, targets.front() - 2000, 150));
            QTest::keyClick(&window.windows.main(), Qt::Key_N, Qt::ShiftModifier);
            QTest::qWait(500);
            QVERIFY(near(std::uint32_t(window.progress()), targets.front() - 2000, 150));
            QCOMPARE(window.playback().player().state(), PlaybackState::Paused);
        } else {
            QTest::keyClick(&window.windows.main(), Qt::Key_N, Qt::ShiftModifier);
            QVERIFY(landsNear(window, targets[targets.size() - 2], tolerance_ms));
            QCOMPARE(window.playback().player().state(), PlaybackState::Playing);
        }
    }

    // A trip's events are found off the window's thread, on the trip's timeline: the second
    // file's braking is marked where that file plays on the bar, and N goes to it.
    void tripEventsOnTheTripTimeline() {
        PlaybackWindow window;
        QVERIFY(QTest::qWaitForWindowActive(&window.windows.main()));
        window.controllers().opener().playTrip(trip_.front());
        DrivingEventsController& found = window.controllers().drivingEvents();
        QVERIFY(QTest::qWaitFor(
            [&] {
                return window.playback().player().state() == PlaybackState::Playing && !found.detecting() &&
                       !found.events().empty();
            },
            20000));
        QVERIFY(window.info().trbarProgress->maximum() >= 2 * (file_seconds_ - 1) * 1000);
        std::vector<std::uint32_t> braking;
        for (const DrivingEvent& e : found.events())
            if (e.kind == DrivingEventKind::HarshBraking)
                braking.push_back(e.start_ms);
        QCOMPARE(braking.size(), std::size_t(2));
        QVERIFY(near(braking[0], 15000, 700));
        QVERIFY(near(braking[1], std::uint32_t(file_seconds_ * 1000) + 15000, 700));
        const DrivingEventMarks& marks = window.controllers().eventMarks();
        QCOMPARE(marks.events().size(), found.events().size());
        QVERIFY(marks.markCentre(int(marks.events().size()) - 1).x() >
                window.info().trbarProgress->width() / 2);
        saveShot(window.info().trbarProgress->grab().scaled(window.info().trbarProgress->size() * 3),
                 QStringLiteral("events-trip-bar-x3.png"));

        window.ui().btnCtrlPause->click();
        QVERIFY(QTest::qWaitFor([&] { return window.playback().player().state() == PlaybackState::Paused; },
                                5000));
        window.playback().seekTo(std::uint32_t(file_seconds_ * 1000) + 2000);
        QVERIFY(landsNear(window, std::uint32_t(file_seconds_ * 1000) + 2000, 150));
        QTest::keyClick(&window.windows.main(), Qt::Key_N);
        QVERIFY(landsNear(window, braking[1] - DrivingEventsController::kLeadInMs, 150));
    }

    // A click on a row of the list and on a symbol of the map: 3 s before that event.
    void listAndMapClicksSeek() {
        PlaybackWindow window;
        QVERIFY(openAndWait(window));
        window.ui().btnCtrlPause->click();
        QVERIFY(QTest::qWaitFor([&] { return window.playback().player().state() == PlaybackState::Paused; },
                                5000));
        const std::vector<DrivingEvent> events = window.controllers().drivingEvents().events();
        QVERIFY(events.size() >= 2);

        window.info().btnEvents->click();
        DrivingEventsWindow& list = window.windows.eventsList();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QTableWidget& grid = *list.ui().grdEvents;
        const int row = int(events.size()) - 1;
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {},
                          grid.visualItemRect(grid.item(row, DrivingEventsWindow::kKindColumn)).center());
        QVERIFY(landsNear(window, DrivingEventsController::jumpTargetOf(events[std::size_t(row)]), 150));
        // The clip's marks from 10 s before the event to 10 s after it (the timeline's end at most).
        list.ui().btnMarkClip->click();
        const DrivingEvent& last = events[std::size_t(row)];
        QCOMPARE(window.controllers().clipMarks().start().value_or(0), last.start_ms - 10000);
        QCOMPARE(window.controllers().clipMarks().end().value_or(0),
                 std::min<std::uint32_t>(last.end_ms + 10000,
                                         std::uint32_t(window.info().trbarProgress->maximum())));

        MapWidget& map = window.controllers().sensor().mapWidget();
        QVERIFY(map.isVisible());
        map.setFollowMarker(false);
        map.fitTracks();
        const QPoint symbol = map.symbolCentre(0).toPoint();
        QVERIFY(map.rect().contains(symbol));
        QCOMPARE(map.symbolAt(symbol).value_or(-1), 0);
        click(map, symbol);
        QVERIFY(landsNear(window, DrivingEventsController::jumpTargetOf(events.front()), 150));
    }
};

QTEST_MAIN(TestMainWindowEvents)
#include "tst_main_window_events.moc"
