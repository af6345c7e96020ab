// A car's event folder: every camera's clip plays with the data the car wrote into the
// front camera's pictures, shown on the information page beside the G values.

#include "ui_InfoPage.h"
#include "ui_MainWindow.h"

#include "PlaybackWindowFixture.h"
#include "TeslaSeiFixtures.h"

#include "core/recording/MediaLibraryLog.h"
#include "core/recording/RecordingWriter.h"
#include "gui/playback/RecordingOpener.h"
#include "gui/sensor/VehicleSignalPanel.h"

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace trevano;

namespace {

// Each camera's clip lies in this folder as kStem + camera + ".mp4", for example
// "2025-11-20_10-15-00-front.mp4", and clip() builds exactly that path.
const QString kEvent = QStringLiteral("TeslaCam/SavedClips/2025-11-20_10-16-00");
const QString kStem = QStringLiteral("2025-11-20_10-15-00-");

// Sixty pictures carry the same car data, and only the position moves, so every check made later
// on the playing clip sees the same gear, blinker and autopilot values.
std::vector<test::TeslaPicture> twoSeconds() {
    std::vector<test::TeslaPicture> pictures(60);
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        pictures[i].speed_mps = 15;
        pictures[i].accelerator_pedal = 0.4f;
        pictures[i].steering_wheel_deg = -5;
        pictures[i].blinker_right = true;
        pictures[i].autopilot = 3;
        // Each picture moves 2e-5 degrees: picture 59 sits at 37.7749 + 0.00118 = 37.77608, so the
        // latitude shown at any moment begins with "37.77".
        pictures[i].latitude_deg = 37.7749 + double(i) * 2e-5;
        pictures[i].longitude_deg = -122.4194 + double(i) * 2e-5;
        pictures[i].heading_deg = 45;
        pictures[i].acceleration_x_mps2 = 1.5;
    }
    return pictures;
}

} // namespace

class TestCarCameraData : public QObject {
    Q_OBJECT

    QTemporaryDir m_card;
    // Both QSettings formats point here in initTestCase, so the windows built by the tests never
    // read or write the user's own settings.
    QTemporaryDir m_settings;
    // This is an absolute path inside m_card, set in initTestCase; clip() gives a wrong path
    // before then.
    QString m_event;

    QString clip(const QString& camera) const { return QDir(m_event).filePath(kStem + camera + ".mp4"); }

private slots:
    void initTestCase() {
        QVERIFY(m_card.isValid() && m_settings.isValid());
        // The redirection has to come before any window is created, because the windows read their
        // settings when they are built.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settings.path());
        quietMediaLibraryLog();
        m_event = QDir(m_card.path()).filePath(kEvent);
        QVERIFY(QDir().mkpath(m_event));
        // The car writes its data into the front camera's pictures only.
        RecordingOptions front = test::teslaClip(twoSeconds());
        // The front clip gets the side clips' 320x240 size, so all four views share one picture
        // size.
        front.video_tracks[0].width = 320;
        front.video_tracks[0].height = 240;
        QString error;
        QVERIFY2(RecordingWriter::writeFile(clip("front"), front, &error), qPrintable(error));
        for (const char* camera : {"back", "left_repeater", "right_repeater"}) {
            RecordingOptions side = test::teslaClip(
                60, [](std::int64_t) { return std::vector<QByteArray>{}; }, 320, 240);
            // The caption is the camera's name in capitals, for example "LEFT_REPEATER", so the
            // views can be told apart by eye.
            side.video_tracks[0].caption = QString::fromLatin1(camera).toUpper();
            QVERIFY2(RecordingWriter::writeFile(clip(camera), side, &error), qPrintable(error));
        }
    }

    void theDataFileOfEachCamera_data() {
        QTest::addColumn<QString>("camera");
        QTest::addColumn<QString>("data_camera");
        QTest::newRow("front") << "front"
                               << "front";
        QTest::newRow("back") << "back"
                              << "front";
        QTest::newRow("left repeater") << "left_repeater"
                                       << "front";
        QTest::newRow("right repeater") << "right_repeater"
                                        << "front";
    }
    void theDataFileOfEachCamera() {
        QFETCH(QString, camera);
        QFETCH(QString, data_camera);
        // cleanPath on both sides keeps differences in separators or "." parts from failing the
        // compare.
        QCOMPARE(QDir::cleanPath(RecordingOpener::sensorFileOf(m_event, kStem + camera + ".mp4")),
                 QDir::cleanPath(clip(data_camera)));
    }

    // A file that is no car's clip, a side camera whose front clip is missing, or a
    // chapter of a recording split into chapters keeps its own data.
    void aFileWithoutAFrontClipKeepsItsOwnData() {
        // A separate temporary card holds only copies, so none of these files has a front clip
        // beside it.
        QTemporaryDir other;
        const QString lonely = QDir(other.path()).filePath(kEvent);
        QVERIFY(QDir().mkpath(lonely));
        QVERIFY(QFile::copy(clip("back"), QDir(lonely).filePath(kStem + "back.mp4")));
        QCOMPARE(RecordingOpener::sensorFileOf(lonely, kStem + "back.mp4"),
                 QDir(lonely).filePath(kStem + "back.mp4"));
        // This is a chapter folder: the second chapter keeps its own data even though the first
        // chapter lies beside it.
        const QDir chapters(QDir(other.path()).filePath(QStringLiteral("DCIM/100GOPRO")));
        QVERIFY(QDir().mkpath(chapters.path()));
        QVERIFY(QFile::copy(clip("front"), chapters.filePath("GH011234.MP4")));
        QVERIFY(QFile::copy(clip("back"), chapters.filePath("GH021234.MP4")));
        QCOMPARE(RecordingOpener::sensorFileOf(chapters.path(), "GH021234.MP4"),
                 chapters.filePath("GH021234.MP4"));
        // A name that follows no recorder's pattern, placed at the card's top, maps to itself.
        QVERIFY(QFile::copy(clip("back"), QDir(other.path()).filePath("clip.mp4")));
        QCOMPARE(RecordingOpener::sensorFileOf(other.path(), "clip.mp4"),
                 QDir(other.path()).filePath("clip.mp4"));
    }

    // The front's clip plays with every camera beside it; another camera's clip opened by
    // itself plays alone. Each plays with the front's data: the car panel shows, and the
    // information page reads the car's position.
    void everyCameraPlaysWithTheFrontsData_data() {
        QTest::addColumn<QString>("camera");
        QTest::addColumn<int>("views");
        // The front clip opens with all four cameras as views, while a side or back clip opened by
        // itself gives one view.
        QTest::newRow("front") << "front" << 4;
        QTest::newRow("back") << "back" << 1;
        QTest::newRow("left repeater") << "left_repeater" << 1;
    }
    void everyCameraPlaysWithTheFrontsData() {
        QFETCH(QString, camera);
        QFETCH(int, views);
        test::PlaybackWindow window;
        // The sensor data checks follow openFile with no wait, so the data must already be loaded
        // when openFile returns.
        window.controllers().opener().openFile(clip(camera));
        const SensorData& data = window.controllers().sensorData();
        QCOMPARE(data.telemetry.format_name, QStringLiteral("Tesla SEI"));
        // There is one vehicle signal for each of the 60 pictures written by twoSeconds.
        QCOMPARE(data.telemetry.vehicle_signals.size(), std::size_t(60));
        QVERIFY(!data.gps.empty());
        QVERIFY(window.controllers().vehiclePanel().hasSignals());
        QVERIFY(window.info().pnlVehicle->isVisible());
        // The labels are read only after playback has advanced to 1100 on the progress bar,
        // waiting up to 15 s, so they show a played picture rather than the start.
        QVERIFY(QTest::qWaitFor([&] { return window.progress() >= 1100; }, 15000));
        QCOMPARE(window.info().lblVehicleGear->text(), QStringLiteral("D"));
        QCOMPARE(window.info().lblVehicleAutopilot->text(), QStringLiteral("TACC"));
        QVERIFY(window.info().lblVehicleBlinkerRight->property(VehicleSignalPanel::kLitProperty).toBool());
        QVERIFY(window.info().lblInfo_Latitude->text().startsWith(QLatin1String("37.77")));
        // The camera opened is the main view.
        QCOMPARE(int(window.playback().player().views().size()), views);
        // The opened camera's clip is the first view, whatever the number of views.
        QCOMPARE(QDir::cleanPath(window.playback().player().views().front().path),
                 QDir::cleanPath(clip(camera)));
        // Setting TREVANO_VEHICLE_PANEL_SHOTS to a folder saves a grab of the main window for each
        // camera, so it can be looked at by eye.
        const QString folder = qEnvironmentVariable("TREVANO_VEHICLE_PANEL_SHOTS");
        if (!folder.isEmpty())
            window.windows.main().grab().save(QDir(folder).filePath("main-window-" + camera + ".png"));
        // Playback is stopped before the window goes out of scope at the end of each row.
        window.playback().stopPlayback();
    }
};

QTEST_MAIN(TestCarCameraData)
#include "tst_car_camera_data.moc"
