#include "SensorDisplayFixture.h"
#include "SensorGuiTestMain.h"

#include "RecordingFixtures.h"

#include "core/recording/RecordingWriter.h"
#include "core/sensor/AccelerationReadout.h"
#include "core/sensor/GpsSecondReadout.h"
#include "core/sensor/SensorTrackExtractor.h"
#include "gui/map/MapWidget.h"
#include "gui/sensor/GSensorChart.h"
#include "ui_BigChartWindow.h"
#include "ui_InfoPage.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

using namespace trevano;

// Plays the sensor data of a demo event recording the way the player drives it: frames
// at 30 per second reported from another thread, the slider following the position. The
// panel must show, at each moment, the sample and the GPS second of that moment.
// With TREVANO_SCREENSHOT_DIR set, pictures of the page and the Big Chart window are
// saved there at 6.5 s into the recording.
class TestSensorPlayback : public QObject {
    Q_OBJECT
private slots:
    void panelFollowsPlayback() {
        QTemporaryDir folder;
        const RecordingFiles files = test::writeSmallRecording(
            folder.path(), QStringLiteral("evt"), QDateTime(QDate(2014, 10, 23), QTime(12, 35, 19)), 12);
        QVERIFY2(files.ok(), qPrintable(files.error));

        test::SensorDisplayFixture f;
        f.controller->initializeMap();
        const SensorExtractionResult result = SensorTrackExtractor::extract(
            files.front_path, RecordingFileMode::TwoFile, DecimalCommaMode::Point, *f.data,
            [&f](const GSensorList& gsensor, const GpsList& gps) {
                f.controller->refreshCharts(gsensor, gps);
            });
        QCOMPARE(int(result.outcome), int(SensorExtractionOutcome::Extracted));
        QVERIFY(f.data->store.sampleCount() > 100);
        f.page.ui().lblInfo_CurrentFile->setText(QFileInfo(files.front_path).fileName());
        f.controller->recordingOpened();
        f.page.ui().lblInfo_CurrentFile->setToolTip(files.front_path);
        f.page.ui().lblMoviePlayEndTime->setText(QStringLiteral("00:00:12"));
        f.page.ui().trbarProgress->setMaximum(12000);
        f.page.show();
        f.chart_big.ui().PageControl1->setCurrentWidget(f.chart_big.ui().tabGSensor);
        f.chart_big.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.page));

        const MapWidget& map = *f.page.ui().wbrGoogleMap;
        QVERIFY(map.isVisible());
        QCOMPARE(map.tracks().size(), size_t(1));
        QVERIFY(map.tracks().front().points.size() > 5);
        QVERIFY(map.followsMarker());
        const SampleStore& store = f.data->store;
        QStringList changes_seen;
        QString previous_x;
        bool front_lit = false;   // X, backward: the braking
        bool turn_lit = false;    // Y
        bool up_down_lit = false; // Z
        for (uint32_t position = 0; position <= 11500; position += 500) {
            // The frames of the last half second, from the player's thread.
            std::unique_ptr<QThread> player(QThread::create([&f, position] {
                for (uint32_t t = position >= 500 ? position - 467 : 0; t <= position; t += 33)
                    f.controller->frameShown(t);
                f.controller->frameShown(position);
            }));
            player->start();
            QVERIFY(player->wait(5000));
            f.page.ui().trbarProgress->setValue(int(position));
            QTRY_COMPARE(f.state.shown_sample_index, f.controller->lookup().currentIndex());

            // The acceleration shown is the one of the last 'M' slot reached at this time.
            int32_t slot = f.state.shown_sample_index;
            QVERIFY(slot >= 0);
            const SampleStore::Slot& shown = store.slot(size_t(slot));
            QVERIFY(shown.time_ms <= position + 100 && shown.time_ms + 200 >= position);
            if (shown.data[0] == 'M') {
                const QString x = AccelerationReadout::text(AccelerationReadout::valueForCount(shown.data[1]),
                                                            DecimalCommaMode::Point);
                QCOMPARE(f.page.ui().lblGX->text(), x);
                if (x != previous_x)
                    changes_seen << x;
                previous_x = x;
            }
            // The GPS second under the slider.
            const uint32_t second = position / 1000;
            if (second > 0) {
                const GpsSecondReadout expected = GpsSecondReadout::forSecond(
                    second, f.data->timeline, f.data->gps, DecimalCommaMode::Point);
                if (expected.kind != GpsSecondReadout::Kind::NoFixYet) {
                    QCOMPARE(f.page.ui().lblInfo_Latitude->text(), expected.latitude_text);
                    QCOMPARE(f.page.ui().lblInfo_Time->text(), expected.time_text);
                }
                QCOMPARE(f.page.ui().lblMovieCurrentTime->text(),
                         QString::asprintf("00:00:%.2d", int(second)));
                // The car on the map, in the middle of it, at the second's position.
                QTRY_VERIFY(map.marker() &&
                            map.marker()->position == (GeoPoint{f.controller->mapPosition().latitude,
                                                                f.controller->mapPosition().longitude}));
                QCOMPARE(map.view().centre, map.marker()->position);
            }
            front_lit = front_lit || f.page.ui().imgGXLeft->isVisible();
            turn_lit = turn_lit || f.page.ui().imgGYLeft->isVisible() || f.page.ui().imgGYRight->isVisible();
            up_down_lit =
                up_down_lit || f.page.ui().imgGZLeft->isVisible() || f.page.ui().imgGZRight->isVisible();
            if (position == 6500)
                saveScreenshots(f);
        }
        QVERIFY2(changes_seen.size() > 5, qPrintable(changes_seen.join(' ')));
        // The demo's harsh braking in the middle of an event recording lit the FRONT lamp of
        // X (forward/backward); no turn lit Y, and Z (up/down around rest) stayed dark.
        QVERIFY(front_lit);
        QVERIFY(!turn_lit);
        QVERIFY(!up_down_lit);
        QVERIFY(f.dialogs.messages.isEmpty());
        QVERIFY(f.page.ui().chartGSensor->isCursorShown());
        QVERIFY(f.chart_big.ui().chartSensorBig->isCursorShown());
    }

private:
    static void saveScreenshots(test::SensorDisplayFixture& f) {
        const QString dir = qEnvironmentVariable("TREVANO_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        QCoreApplication::processEvents();
        f.page.grab().save(QDir(dir).filePath("info-page.png"));
        // The recording itself, to set the picture of the same moment beside the panel.
        const QString front = f.page.ui().lblInfo_CurrentFile->toolTip();
        QFile::remove(QDir(dir).filePath("recording_1.mp4"));
        QFile::copy(front, QDir(dir).filePath("recording_1.mp4"));
        f.chart_big.grab().save(QDir(dir).filePath("big-chart-gsensor.png"));
        f.chart_big.ui().PageControl1->setCurrentWidget(f.chart_big.ui().tabSpeed);
        QCoreApplication::processEvents();
        f.chart_big.grab().save(QDir(dir).filePath("big-chart-speed.png"));
        f.chart_big.ui().PageControl1->setCurrentWidget(f.chart_big.ui().tabGSensor);
    }
};

TREVANO_SENSOR_GUI_TEST_MAIN(TestSensorPlayback)
#include "tst_sensor_playback.moc"
