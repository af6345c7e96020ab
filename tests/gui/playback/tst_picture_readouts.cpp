#include "app/MainWindowControllers.h"
#include "app/ProgramWindows.h"
#include "core/playback/PlayTime.h"
#include "core/sensor/GpsSecondReadout.h"
#include "gui/library/FileListGrid.h"
#include "gui/library/LibraryController.h"
#include "gui/map/MapWidget.h"
#include "gui/playback/PlaybackController.h"
#include "gui/playback/RecordingOpener.h"
#include "gui/playback/VideoView.h"
#include "gui/reports/ScreenPrintWindow.h"
#include "gui/sensor/GSensorChart.h"
#include "gui/sensor/SensorDisplayController.h"
#include "ui_InfoPage.h"
#include "ui_MainWindow.h"
#include "ui_ScreenPrintWindow.h"

#include "PlaybackWindowFixture.h"
#include "RealFiles.h"
#include "RecordingFixtures.h"
#include "ScriptedUserDialogs.h"

#include <QLCDNumber>
#include <QSettings>
#include <QSlider>
#include <QTableWidget>
#include <QTest>

#include <cmath>

using namespace trevano;

namespace {

using test::at;
using test::PlaybackWindow;

// A fix the map can show: valid, with a position.
bool isMapFix(const GpsInfo& info) {
    return info.isValid() && info.latitude != 0;
}

// Where the car belongs at a moment: the fix of its second, the last fix before when that
// second has none, the first fix when the moment comes before every fix.
std::optional<GpsInfo> carAt(const SensorData& data, std::uint32_t time_ms) {
    const std::int32_t record = data.timeline.recordIndex(time_ms / 1000);
    for (std::int32_t i = record; i >= 0; --i)
        if (isMapFix(data.gps[std::size_t(i)]))
            return data.gps[std::size_t(i)];
    for (const GpsInfo& info : data.gps)
        if (isMapFix(info))
            return info;
    return std::nullopt;
}

// Waits until the front picture stays put and the window has caught up with it; the
// picture's time, or -1.
std::int64_t settledPicture(PlaybackWindow& window) {
    std::int64_t last = -2;
    for (int i = 0; i < 100; ++i) {
        QTest::qWait(150);
        const std::int64_t now = window.frontView().currentFrameTimeMs();
        if (now == last && now >= 0 && window.progress() == now)
            return now;
        last = now;
    }
    return -1;
}

// Every read-out of the window against the picture on screen at time_ms (what failed, or
// empty).
QString readoutsDisagree(PlaybackWindow& window, std::uint32_t time_ms) {
    Ui::InfoPage& info = window.info();
    const SensorData& data = window.controllers().sensorData();
    QStringList wrong;
    const auto check = [&wrong](bool ok, const QString& what) {
        if (!ok)
            wrong << what;
    };
    check(window.progress() == int(time_ms), QStringLiteral("bar %1").arg(window.progress()));
    check(window.playback().timeText() == PlayTime::format(time_ms),
          "time text " + window.playback().timeText());
    check(info.lblMovieCurrentTime->text() == PlayTime::format(time_ms),
          "play time " + info.lblMovieCurrentTime->text());
    const GpsSecondReadout gps =
        GpsSecondReadout::forSecond(time_ms / 1000, data.timeline, data.gps, DecimalCommaMode::Point);
    check(info.lblInfo_Time->text() == gps.time_text, "date/time " + info.lblInfo_Time->text());
    check(info.lblInfo_Latitude->text() == gps.latitude_text, "latitude " + info.lblInfo_Latitude->text());
    check(info.lblInfo_Longitude->text() == gps.longitude_text,
          "longitude " + info.lblInfo_Longitude->text());
    const QVariant speed =
        window.ui().AdvSmoothLedLabel1->property(SensorDisplayController::kSpeedMphProperty);
    check(gps.speed_mph ? speed == QVariant(*gps.speed_mph) : !speed.isValid(), "speed " + speed.toString());
    // The acceleration of a sample of that moment (the sample's window holds the picture).
    const std::int32_t sample = window.windows.main().state().shown_sample_index;
    const bool sample_near =
        sample >= 0 && std::size_t(sample) < data.moments.size() &&
        std::abs(std::int64_t(data.moments[std::size_t(sample)].time_ms) - time_ms) <= 200;
    check(sample_near, QStringLiteral("sample %1").arg(sample));
    check(info.chartGSensor->cursorTimeMs() == time_ms, "chart cursor");
    if (const std::optional<GpsInfo> car = carAt(data, time_ms)) {
        const GpsSecondReadout::Position shown = window.controllers().sensor().mapPosition();
        check(shown.latitude == car->latitude && shown.longitude == car->longitude,
              QStringLiteral("car %1, %2").arg(shown.latitude, 0, 'f', 6).arg(shown.longitude, 0, 'f', 6));
        const auto marker = info.wbrGoogleMap->marker();
        check(marker && marker->position == (GeoPoint{car->latitude, car->longitude}), "map marker");
    }
    return wrong.join(QStringLiteral("; "));
}

// Presses a key on the main window n times.
void press(PlaybackWindow& window, Qt::Key key, int times = 1) {
    for (int i = 0; i < times; ++i)
        QTest::keyClick(&window.windows.main(), key);
}

// A mouse click on the progress bar at a fraction of its width.
void clickBar(QSlider& bar, double fraction) {
    const QPoint at(std::min(bar.width() - 1, int(std::lround(bar.width() * fraction))), bar.height() / 2);
    QTest::mousePress(&bar, Qt::LeftButton, {}, at);
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, at);
}

} // namespace

// After a step, a move or a seek, and at the end, every read-out of the window is of the
// picture on screen: the bar, the play time, the date, position and speed, the g values,
// the chart cursor, the car on the map and what Screen Print takes from them.
class TestPictureReadouts : public QObject {
    Q_OBJECT

    QTemporaryDir folder_;
    QTemporaryDir settings_dir_;
    RecordingFiles drive_;

private slots:
    void initTestCase() {
        QVERIFY(folder_.isValid() && settings_dir_.isValid());
        // Twelve seconds of an event: fixes from the third second on, speeds that change.
        drive_ = test::writeSmallRecording(folder_.path(), "evt", at(1), 12);
        QVERIFY2(drive_.ok(), qPrintable(drive_.error));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_dir_.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings_dir_.path());
        QSettings().remove(QStringLiteral("Display/SpeedUnit"));
    }

    // Paused, thirty steps forward and thirty back: the read-outs follow every time.
    void stepsMoveEveryReadout_data() {
        QTest::addColumn<int>("steps");
        QTest::addColumn<Qt::Key>("key");
        QTest::newRow("30 forward") << 30 << Qt::Key_Period;
        QTest::newRow("45 back") << 45 << Qt::Key_Comma;
    }
    void stepsMoveEveryReadout() {
        QFETCH(int, steps);
        QFETCH(Qt::Key, key);
        PlaybackWindow window;
        QVERIFY(QTest::qWaitForWindowActive(&window.windows.main()));
        window.controllers().opener().openFile(drive_.front_path);
        QTRY_VERIFY_WITH_TIMEOUT(window.progress() > 5300, 20000);
        window.ui().btnCtrlPause->click();
        const std::int64_t paused_at = settledPicture(window);
        QVERIFY(paused_at > 5000);
        QVERIFY2(readoutsDisagree(window, std::uint32_t(paused_at)).isEmpty(),
                 qPrintable(readoutsDisagree(window, std::uint32_t(paused_at))));

        press(window, key, steps);
        QTRY_VERIFY_WITH_TIMEOUT(
            std::abs(window.frontView().currentFrameTimeMs() - paused_at) >= steps * 33 - 40, 10000);
        const std::int64_t stepped_to = settledPicture(window);
        QVERIFY(stepped_to >= 0);
        QVERIFY(std::abs(std::abs(stepped_to - paused_at) - steps * 1000 / 30) <= 40);
        QVERIFY(stepped_to / 1000 != paused_at / 1000); // another second: other GPS values
        QTRY_VERIFY2_WITH_TIMEOUT(readoutsDisagree(window, std::uint32_t(stepped_to)).isEmpty(),
                                  qPrintable(readoutsDisagree(window, std::uint32_t(stepped_to))), 3000);
        QVERIFY(window.showsPlay());
        QCOMPARE(window.playback().player().state(), PlaybackState::Paused);

        // Screen Print takes the values of that picture.
        window.dialogs.modal_handler = [](QDialog*) { return 0; };
        window.ui().btnMImagePrint->click();
        auto& print = window.windows.imagePrint().ui();
        QCOMPARE(print.edtDate->text(), window.info().lblInfo_Time->text());
        QCOMPARE(print.edtGX->text(), window.info().lblGX->text());
        QVERIFY(window.dialogs.messages.isEmpty());
    }

    // Left and Right move by 5 s while paused (the picture and every read-out with it) and
    // playback stays paused.
    void jumpsWhilePaused() {
        PlaybackWindow window;
        QVERIFY(QTest::qWaitForWindowActive(&window.windows.main()));
        window.controllers().opener().openFile(drive_.front_path);
        QTRY_VERIFY_WITH_TIMEOUT(window.progress() > 2300, 20000);
        window.ui().btnCtrlPause->click();
        const std::int64_t paused_at = settledPicture(window);
        QVERIFY(paused_at > 2000);

        press(window, Qt::Key_Right);
        QTRY_VERIFY_WITH_TIMEOUT(window.frontView().currentFrameTimeMs() >= paused_at + 4950, 10000);
        const std::int64_t forward = settledPicture(window);
        QVERIFY2(std::abs(forward - (paused_at + 5000)) <= 40, qPrintable(QString::number(forward)));
        QTRY_VERIFY2_WITH_TIMEOUT(readoutsDisagree(window, std::uint32_t(forward)).isEmpty(),
                                  qPrintable(readoutsDisagree(window, std::uint32_t(forward))), 3000);
        QCOMPARE(window.playback().player().state(), PlaybackState::Paused);
        QVERIFY(window.showsPlay());

        press(window, Qt::Key_Left);
        QTRY_VERIFY_WITH_TIMEOUT(window.frontView().currentFrameTimeMs() <= forward - 4950, 10000);
        const std::int64_t back = settledPicture(window);
        QVERIFY2(std::abs(back - paused_at) <= 40, qPrintable(QString::number(back)));
        QTRY_VERIFY2_WITH_TIMEOUT(readoutsDisagree(window, std::uint32_t(back)).isEmpty(),
                                  qPrintable(readoutsDisagree(window, std::uint32_t(back))), 3000);
        QCOMPARE(window.playback().player().state(), PlaybackState::Paused);
    }

    // A click near the end of the bar ends the recording as playing to its end does: the
    // button offers Play, the read-outs and the car show the end; Play starts over, and the
    // read-outs and the car come back to the start with the picture.
    void aSeekToTheEndIsTheEnd_data() {
        QTest::addColumn<QString>("opened");  // "file", "row" (the next row unchecked), "trip"
        QTest::addColumn<double>("fraction"); // where on the bar, a fraction of its width
        QTest::newRow("a file, near the end") << "file" << 0.97;
        QTest::newRow("a file, at the bar's end") << "file" << 1.0;
        QTest::newRow("a row of the list") << "row" << 0.99;
        QTest::newRow("a trip") << "trip" << 0.99;
    }
    void aSeekToTheEndIsTheEnd() {
        QFETCH(QString, opened);
        QFETCH(double, fraction);
        PlaybackWindow window;
        QVERIFY(QTest::qWaitForWindowActive(&window.windows.main()));
        QTemporaryDir card;
        if (opened == QLatin1String("file")) {
            window.controllers().opener().openFile(drive_.front_path);
        } else {
            // Two drives a few seconds apart: one trip of two recordings, or two rows.
            const QString movie = card.filePath("DCIM/Movie");
            QVERIFY(QDir().mkpath(movie));
            for (int file = 0; file < 2; ++file) {
                const RecordingFiles written =
                    test::writeSmallRecording(movie, "rec", at(7).addSecs(6 * file), 6);
                QVERIFY(written.ok());
                const QString stamp = at(7).addSecs(6 * file).toString("yyyy_MMdd_HHmmss");
                QVERIFY(QFile::rename(
                    written.front_path,
                    QDir(movie).filePath(stamp +
                                         QStringLiteral("_%1F.MP4").arg(2 * file + 1, 3, 10, QChar('0')))));
                QVERIFY(QFile::rename(
                    written.rear_path,
                    QDir(movie).filePath(stamp +
                                         QStringLiteral("_%1R.MP4").arg(2 * file + 2, 3, 10, QChar('0')))));
            }
            LibraryController& library = window.controllers().library();
            library.chooseFolder(card.path());
            QCOMPARE(library.fileList().rowCount(), 3);
            library.fileList().setAllChecked(false);
            library.fileList().table().item(0, FileListGrid::kCheckColumn)->setCheckState(Qt::Checked);
            if (opened == QLatin1String("row")) {
                library.asgrdFileListDblClickCell(1, 2);
            } else {
                window.controllers().opener().playTripOfRow(1);
                QVERIFY(!window.playback().player().views().empty());
                QCOMPARE(window.playback().player().views().front().parts.size(), std::size_t(2));
            }
        }
        QTRY_VERIFY_WITH_TIMEOUT(window.progress() > 3300, 20000);
        QSlider& bar = *window.info().trbarProgress;
        clickBar(bar, fraction);
        QTRY_COMPARE_WITH_TIMEOUT(window.playback().player().state(), PlaybackState::Ended, 10000);
        QTest::qWait(300); // anything that would still move the read-outs
        QVERIFY(window.showsPlay());
        QCOMPARE(window.progress(), bar.maximum());
        QCOMPARE(window.info().lblMovieCurrentTime->text(), window.info().lblMoviePlayEndTime->text());
        const std::uint32_t last_second_ms = std::uint32_t(bar.maximum());
        const SensorData& data = window.controllers().sensorData();
        const GpsSecondReadout end = GpsSecondReadout::forSecond(last_second_ms / 1000, data.timeline,
                                                                 data.gps, DecimalCommaMode::Point);
        QCOMPARE(window.info().lblInfo_Time->text(), end.time_text);
        QCOMPARE(window.info().lblInfo_Latitude->text(), end.latitude_text);
        const std::optional<GpsInfo> car_at_end = carAt(data, last_second_ms);
        QVERIFY(car_at_end);
        QCOMPARE(window.controllers().sensor().mapPosition().latitude, car_at_end->latitude);

        window.ui().btnCtrlPlay->click();
        QVERIFY(!window.showsPlay());
        QTRY_VERIFY_WITH_TIMEOUT(window.progress() > 300 && window.progress() < 2500, 10000);
        window.ui().btnCtrlPause->click();
        const std::int64_t again = settledPicture(window);
        QVERIFY(again >= 0 && again < 3000);
        QTRY_VERIFY2_WITH_TIMEOUT(readoutsDisagree(window, std::uint32_t(again)).isEmpty(),
                                  qPrintable(readoutsDisagree(window, std::uint32_t(again))), 3000);
        // Not where the drive ended: the car is back at the start of the track.
        QVERIFY(window.controllers().sensor().mapPosition().latitude != car_at_end->latitude);
        QVERIFY(window.dialogs.messages.isEmpty());
    }

    // Another camera's recording of a second: the panel shows the fix of the moment on
    // screen, the one the map shows, from its first picture on. Its fixes carry no time:
    // under the camera's own name the date is the camera's clock (the name's start plus the
    // moment); under another name there is no time to show.
    void oneSecondRecordingShowsItsFix_data() {
        QTest::addColumn<QString>("card_path"); // where the file goes on a card; empty: as it is
        QTest::addColumn<QString>("date");
        QTest::newRow("as found") << QString() << QString();
        QTest::newRow("on its card") << "Normal/NO20191130-120156-000121.MP4"
                                     << "19-11-30 12:01:56";
    }
    void oneSecondRecordingShowsItsFix() {
        QFETCH(QString, card_path);
        QFETCH(QString, date);
        QString path = realFile("70mai_NO20191130-120156-000121.MP4");
        if (path.isEmpty())
            QSKIP("the real camera files are not on this machine");
        QTemporaryDir card;
        if (!card_path.isEmpty()) {
            const QString copy = card.filePath(card_path);
            QVERIFY(QDir().mkpath(QFileInfo(copy).absolutePath()));
            QVERIFY(QFile::copy(path, copy));
            path = copy;
        }
        PlaybackWindow window;
        QVERIFY(QTest::qWaitForWindowActive(&window.windows.main()));
        window.controllers().opener().openFile(path);
        QTRY_VERIFY_WITH_TIMEOUT(window.frontView().currentFrameTimeMs() >= 0, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!window.info().lblInfo_Latitude->text().isEmpty(), 5000);
        const GpsSecondReadout::Position car = window.controllers().sensor().mapPosition();
        QCOMPARE(window.info().lblInfo_Latitude->text(),
                 GpsSecondReadout::coordinateText(car.latitude, 'N', DecimalCommaMode::Point));
        QCOMPARE(window.info().lblInfo_Longitude->text(),
                 GpsSecondReadout::coordinateText(car.longitude, 'E', DecimalCommaMode::Point));
        QVERIFY(std::abs(car.latitude - 52.19) < 0.01 && std::abs(car.longitude - 20.79) < 0.01);
        QCOMPARE(window.info().lblInfo_Time->text(), date);
        // 105 km/h.
        QCOMPARE(window.ui().AdvSmoothLedLabel1->property(SensorDisplayController::kSpeedMphProperty).toInt(),
                 65);
        QTRY_VERIFY(window.info().wbrGoogleMap->marker());
        QCOMPARE(window.info().wbrGoogleMap->marker()->position, (GeoPoint{car.latitude, car.longitude}));
        QVERIFY(window.dialogs.messages.isEmpty());
    }

    // A camera whose clock zone nothing tells: its time is the receiver's UTC and says so.
    void utcTimeSaysUtc() {
        const QString path = realFile("gopro_karma.mp4");
        if (path.isEmpty())
            QSKIP("the real camera files are not on this machine");
        PlaybackWindow window;
        QVERIFY(QTest::qWaitForWindowActive(&window.windows.main()));
        window.controllers().opener().openFile(path);
        QTRY_VERIFY_WITH_TIMEOUT(window.info().lblInfo_Time->text().endsWith(QStringLiteral(" UTC")), 20000);
        const QString shown = window.info().lblInfo_Time->text();
        QCOMPARE(shown.size(), QStringLiteral("yy-MM-dd hh:mm:ss UTC").size());
        // The date and time of day as the receiver gave them.
        const SensorData& data = window.controllers().sensorData();
        const auto first_fix = std::find_if(data.gps.begin(), data.gps.end(), isMapFix);
        QVERIFY(first_fix != data.gps.end());
        QVERIFY2(shown.mid(9, 2) == first_fix->utc_time.left(2),
                 qPrintable(shown + " " + first_fix->utc_time));
    }
};

QTEST_MAIN(TestPictureReadouts)
#include "tst_picture_readouts.moc"
