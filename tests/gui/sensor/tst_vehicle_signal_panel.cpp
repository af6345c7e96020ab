// The information page's car panel: a car's own signals at the play position, shown for a
// recording that has them and hidden (the map whole again) for one that has none.

#include "SensorDisplayFixture.h"
#include "SensorGuiTestMain.h"
#include "TeslaSeiFixtures.h"

#include "core/recording/MediaLibraryLog.h"
#include "core/recording/RecordingWriter.h"
#include "core/recording/SensorSampleEncoder.h"
#include "core/sensor/SensorTrackExtractor.h"
#include "gui/map/MapWidget.h"
#include "gui/sensor/VehicleSignalPanel.h"
#include "ui_InfoPage.h"

#include <QDir>
#include <QSlider>
#include <QTest>

using namespace trevano;

namespace {

// Three seconds of a car's clip, 30 pictures a second: driving at 20 m/s in drive, the
// left blinker on in the first second, braking in the second, Autosteer in the third.
// Speeds show as the dashboard's read-out shows them: the unit's whole number, truncated
// (20 m/s is 44.7 mph; 12.5 m/s is 45 km/h).
std::vector<test::TeslaPicture> threeSeconds() {
    std::vector<test::TeslaPicture> pictures(90);
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        test::TeslaPicture& p = pictures[i];
        p.speed_mps = i < 30 ? 20.0f : 12.5f;
        p.accelerator_pedal = i < 30 ? 0.234f : 0.0f;
        p.steering_wheel_deg = i < 30 ? -12.46f : 3.0f;
        p.blinker_left = i < 30;
        p.brake_applied = i >= 30 && i < 60;
        p.autopilot = i >= 60 ? 2 : 0;
        p.gear = 1;
        p.latitude_deg = 37.7749 + double(i) * 2e-5;
        p.longitude_deg = -122.4194 + double(i) * 1e-5;
        p.heading_deg = 30;
    }
    pictures[89].blinker_left = pictures[89].blinker_right = true;
    pictures[89].gear = 0;
    return pictures;
}

struct Shown {
    QString gear, speed, pedal, steering, autopilot;
    bool left = false, right = false, brake = false;
};

Shown shown(Ui::InfoPage& ui) {
    const auto lit = [](QLabel* label) { return label->property(VehicleSignalPanel::kLitProperty).toBool(); };
    return {ui.lblVehicleGear->text(),      ui.lblVehicleSpeed->text(),     ui.lblVehiclePedal->text(),
            ui.lblVehicleSteering->text(),  ui.lblVehicleAutopilot->text(), lit(ui.lblVehicleBlinkerLeft),
            lit(ui.lblVehicleBlinkerRight), lit(ui.lblVehicleBrake)};
}

} // namespace

Q_DECLARE_METATYPE(Shown)

class TestVehicleSignalPanel : public QObject {
    Q_OBJECT

    test::FixtureFolder m_dir;
    QString m_car;      // a car's clip with its signals
    QString m_older;    // a car's clip of older firmware: no signals
    QString m_recorder; // the recorder's own recording

    // The page, its controller and the car panel, with a recording's data extracted as the
    // main window extracts it.
    struct Page : test::SensorDisplayFixture {
        VehicleSignalPanel panel{page, *data};
        explicit Page(const QString& path) {
            page.resize(page.sizeHint().expandedTo(QSize(1022, 229)));
            SensorTrackExtractor::extract(path, RecordingFileMode::TwoFile, DecimalCommaMode::Point, *data);
            page.ui().trbarProgress->setRange(0, 3000);
            page.show();
            panel.recordingOpened();
            controller->recordingOpened();
        }
        void seek(int position_ms) { page.ui().trbarProgress->setValue(position_ms); }
    };

    void saveShot(Page& page, const QString& name) {
        // For looking at the page by eye: TREVANO_VEHICLE_PANEL_SHOTS=folder.
        const QString folder = qEnvironmentVariable("TREVANO_VEHICLE_PANEL_SHOTS");
        if (!folder.isEmpty())
            page.page.grab().save(QDir(folder).filePath(name));
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        quietMediaLibraryLog();
        m_car = m_dir.write(QStringLiteral("2025-11-20_10-15-00-front.mp4"), test::teslaClip(threeSeconds()));
        m_older = m_dir.write(QStringLiteral("2024-03-02_08-00-00-front.mp4"),
                              test::teslaClip(30, [](std::int64_t) { return std::vector<QByteArray>{}; }));
        RecordingOptions recorder;
        recorder.video_tracks = {VideoTrackOptions{64, 48}};
        recorder.duration_ms = 1000;
        recorder.sensor_samples = {
            {0, SensorSampleEncoder::gSensor(127, 127, 190)},
            {500, SensorSampleEncoder::gps(
                      "$GPRMC,123519.000,A,3723.2475,N,12158.3416,W,10.0,84.4,230514,,,A*00")}};
        m_recorder = m_dir.write(QStringLiteral("rec_141023_123519_1.mp4"), recorder);
    }

    void showsTheCarsSignalsAtThePlayPosition_data() {
        QTest::addColumn<int>("position_ms");
        QTest::addColumn<SpeedUnit>("unit");
        QTest::addColumn<Shown>("expected");
        const QString degree = QString(QChar(0x00B0));
        QTest::newRow("the start, turning left")
            << 0 << SpeedUnit::MilesPerHour
            << Shown{"D", "44 mph", "23 %", "-12.5" + degree, "Off", true, false, false};
        QTest::newRow("braking, in km/h")
            << 1500 << SpeedUnit::KilometresPerHour
            << Shown{"D", "45 km/h", "0 %", "3.0" + degree, "Off", false, false, true};
        QTest::newRow("on Autosteer")
            << 2500 << SpeedUnit::MilesPerHour << Shown{"D", "27 mph", "0 %", "3.0" + degree, "Autosteer"};
        QTest::newRow("the last picture: parked, hazard lights")
            << 2966 << SpeedUnit::MilesPerHour
            << Shown{"P", "27 mph", "0 %", "3.0" + degree, "Autosteer", true, true, false};
    }
    void showsTheCarsSignalsAtThePlayPosition() {
        QFETCH(int, position_ms);
        QFETCH(SpeedUnit, unit);
        QFETCH(Shown, expected);
        Page page(m_car);
        Ui::InfoPage& ui = page.page.ui();
        QVERIFY(page.panel.hasSignals());
        QVERIFY(ui.pnlVehicle->isVisible());
        page.panel.setSpeedUnit(unit);
        page.seek(position_ms);
        const Shown now = shown(ui);
        QCOMPARE(now.gear, expected.gear);
        QCOMPARE(now.speed, expected.speed);
        QCOMPARE(now.pedal, expected.pedal);
        QCOMPARE(now.steering, expected.steering);
        QCOMPARE(now.autopilot, expected.autopilot);
        QCOMPARE(now.left, expected.left);
        QCOMPARE(now.right, expected.right);
        QCOMPARE(now.brake, expected.brake);
        saveShot(page, QStringLiteral("vehicle-panel-%1.png").arg(position_ms));
    }

    // A lit blinker and brake are drawn in their colours, an unlit one stays dim.
    void litLabelsAreDrawnLit() {
        Page page(m_car);
        Ui::InfoPage& ui = page.page.ui();
        page.seek(1500); // braking, blinkers off
        const QImage braking = ui.lblVehicleBrake->grab().toImage();
        const QImage left_off = ui.lblVehicleBlinkerLeft->grab().toImage();
        page.seek(0); // turning left, not braking
        const QImage released = ui.lblVehicleBrake->grab().toImage();
        const QImage left_on = ui.lblVehicleBlinkerLeft->grab().toImage();
        const auto reddest = [](const QImage& image) {
            int most = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    most = std::max(most, c.red() - c.green());
                }
            return most;
        };
        const auto greenest = [](const QImage& image) {
            int most = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    most = std::max(most, c.green() - c.red());
                }
            return most;
        };
        QVERIFY(reddest(braking) > 100);
        QVERIFY(reddest(released) < 40);
        QVERIFY(greenest(left_on) > 100);
        QVERIFY(greenest(left_off) < 40);
    }

    // Past the last picture by more than the hold, the car says nothing any more.
    void signalsAreHeldOnlyAWhile() {
        Page page(m_car);
        page.page.ui().trbarProgress->setRange(0, 10000);
        page.seek(2966 + int(VehicleSignalPanel::kHold_ms));
        QCOMPARE(page.page.ui().lblVehicleGear->text(), QStringLiteral("P"));
        page.seek(2967 + int(VehicleSignalPanel::kHold_ms));
        QCOMPARE(page.page.ui().lblVehicleGear->text(), QStringLiteral("-"));
        QCOMPARE(page.page.ui().lblVehicleSpeed->text(), QStringLiteral("-"));
        QVERIFY(!page.page.ui().lblVehicleBrake->property(VehicleSignalPanel::kLitProperty).toBool());
    }

    // The panel shows only for a recording with a car's signals; the map takes the panel's
    // place back for the others, and keeps the rest of its place for a car's.
    void shownOnlyWithSignals_data() {
        QTest::addColumn<int>("which");
        QTest::addColumn<bool>("visible");
        QTest::newRow("a car's clip") << 0 << true;
        QTest::newRow("a car's clip of older firmware") << 1 << false;
        QTest::newRow("the recorder's recording") << 2 << false;
    }
    void shownOnlyWithSignals() {
        QFETCH(int, which);
        QFETCH(bool, visible);
        const QString paths[] = {m_car, m_older, m_recorder};
        Page page(paths[which]);
        Ui::InfoPage& ui = page.page.ui();
        const QRect panel = ui.pnlVehicle->geometry();
        const QRect map = ui.wbrGoogleMap->geometry();
        QCOMPARE(ui.pnlVehicle->isVisible(), visible);
        QCOMPARE(page.panel.hasSignals(), visible);
        QCOMPARE(map.top(), 3);
        QCOMPARE(map.width(), panel.width());
        QCOMPARE(map.left(), panel.left());
        if (visible) {
            QVERIFY(map.bottom() < panel.top());
            QVERIFY(panel.top() - map.bottom() <= 4);
        } else {
            QCOMPARE(map.bottom(), panel.bottom());
        }
        QCOMPARE(ui.lblMap->geometry(), map);
        saveShot(page, QStringLiteral("vehicle-panel-shown-%1.png").arg(which));

        // The next recording of the other kind swaps back.
        SensorTrackExtractor::extract(visible ? m_recorder : m_car, RecordingFileMode::TwoFile,
                                      DecimalCommaMode::Point, *page.data);
        page.panel.recordingOpened();
        QCOMPARE(ui.pnlVehicle->isVisible(), !visible);
        QCOMPARE(ui.wbrGoogleMap->geometry().bottom() == panel.bottom(), visible);
    }
};

TREVANO_SENSOR_GUI_TEST_MAIN(TestVehicleSignalPanel)
#include "tst_vehicle_signal_panel.moc"
