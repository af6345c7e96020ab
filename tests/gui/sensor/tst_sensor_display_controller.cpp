#include "GpsRecordFixtures.h"
#include "SensorDisplayFixture.h"
#include "SensorGuiTestMain.h"

#include "core/recording/DemoDrive.h"
#include "core/recording/RecordingWriter.h"
#include "core/recording/SensorSampleEncoder.h"
#include "core/sensor/AccelerationReadout.h"
#include "core/sensor/SensorTrackExtractor.h"
#include "gui/map/MapWidget.h"
#include "gui/sensor/GSensorChart.h"
#include "gui/sensor/SpeedChart.h"
#include "ui_BigChartWindow.h"
#include "ui_InfoPage.h"

#include <QCheckBox>
#include <QDateTimeAxis>
#include <QLegend>
#include <QLineSeries>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeZone>
#include <QValueAxis>

using namespace trevano;
using test::SensorDisplayFixture;

namespace {

// What an axis's two pictures show: "left red", "right orange", "hidden" (both).
QString indicatorState(const SkinLibrary& skin, QLabel* left, QLabel* right) {
    const auto picture = [&skin](QLabel* label) {
        const QString name = label->property(SensorDisplayController::kPictureProperty).toString();
        // The picture shown is the skin's picture of that name.
        if (label->pixmap().isNull() || label->pixmap().toImage() != skin.bitmap(name).toImage())
            return QStringLiteral("none");
        return name.mid(QStringLiteral("gsensor_").size());
    };
    if (!left->isVisibleTo(left->parentWidget()) && !right->isVisibleTo(right->parentWidget()))
        return QStringLiteral("hidden");
    if (left->isVisibleTo(left->parentWidget()) && right->isVisibleTo(right->parentWidget()))
        return QStringLiteral("both");
    return left->isVisibleTo(left->parentWidget()) ? QStringLiteral("left ") + picture(left)
                                                   : QStringLiteral("right ") + picture(right);
}

using test::validFix;

// Whether the speed read-out shows nothing (not 000): it looks as one of its size that
// was given nothing to show.
bool showsBlank(QLCDNumber& speed) {
    // Grabbed first: a read-out never shown takes its size then.
    const QImage shown = speed.grab().toImage();
    QLCDNumber blank(speed.digitCount());
    blank.resize(speed.size());
    blank.display(QString());
    return shown == blank.grab().toImage();
}

QByteArray rmc(int second, char status, double latitude, double longitude, double knots) {
    return SensorSampleEncoder::gps(SensorSampleEncoder::rmcSentence(
        QDateTime(QDate(2014, 5, 23), QTime(12, 35, second), QTimeZone::utc()), status, latitude, longitude,
        knots, 90));
}

} // namespace

class TestSensorDisplayController : public QObject {
    Q_OBJECT
private slots:
    void accelerationsAndIndicators_data() {
        QTest::addColumn<QList<int>>("counts");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("indicators");
        // Before each row the pictures show "left red" on all three axes (counts 0, 0, 0).
        QTest::newRow("172, 100, 127")
            << QList<int>{172, 100, 127} << QStringList{"0.7087", "-0.4252", "0.0000"}
            << QStringList{"right orange", "hidden", "left red"};
        QTest::newRow("255, 0, 64") << QList<int>{255, 0, 64} << QStringList{"2.0157", "-2.0000", "-0.9921"}
                                    << QStringList{"right red", "left red", "left orange"};
        QTest::newRow("191, 32, 223")
            << QList<int>{191, 32, 223} << QStringList{"1.0079", "-1.4961", "1.5118"}
            << QStringList{"right orange", "left orange", "right red"};
    }
    void accelerationsAndIndicators() {
        QFETCH(QList<int>, counts);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, indicators);
        SensorDisplayFixture f;
        f.setGSensorSlot(0, 0, 0, 0, 0);
        f.setGSensorSlot(1, 100, uint8_t(counts[0]), uint8_t(counts[1]), uint8_t(counts[2]));
        f.setSampleCount(2);
        Ui::InfoPage& ui = f.page.ui();
        f.controller->accelerationIndicatorUpdate(0);
        QCOMPARE(indicatorState(f.skin, ui.imgGZLeft, ui.imgGZRight), QStringLiteral("left red"));

        f.controller->accelerationIndicatorUpdate(1);
        QCOMPARE((QStringList{ui.lblGX->text(), ui.lblGY->text(), ui.lblGZ->text()}), texts);
        QCOMPARE((QStringList{indicatorState(f.skin, ui.imgGXLeft, ui.imgGXRight),
                              indicatorState(f.skin, ui.imgGYLeft, ui.imgGYRight),
                              indicatorState(f.skin, ui.imgGZLeft, ui.imgGZRight)}),
                 indicators);
        QVERIFY(f.dialogs.messages.isEmpty());
    }

    void decimalCommaLocaleWritesCommas() {
        SensorDisplayFixture f;
        f.state.decimal_comma_mode = DecimalCommaMode::Comma;
        f.setGSensorSlot(0, 0, 191, 100, 127);
        f.setSampleCount(1);
        f.controller->accelerationIndicatorUpdate(0);
        QCOMPARE(f.page.ui().lblGX->text(), QStringLiteral("1,0079"));
        QCOMPARE(f.page.ui().lblGY->text(), QStringLiteral("-0,4252"));
    }

    void accelerationTextsAreWhollyVisible_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<DecimalCommaMode>("mode");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("font_pt_of_fields");
        // The widest values an axis shows (a minus sign, one digit and four decimals), with
        // the fields' font as the page's 8 pt comes out at 96, 120 and 144 dpi (here, where
        // the test runs at 96 dpi: 8, 10 and 12 pt).
        for (const int font_pt : {8, 10, 12}) {
            const QByteArray font = " at " + QByteArray::number(font_pt) + " pt";
            QTest::newRow("-2.0000" + font)
                << 0 << DecimalCommaMode::Point << QStringLiteral("-2.0000") << font_pt;
            QTest::newRow("-1.1181" + font)
                << 56 << DecimalCommaMode::Point << QStringLiteral("-1.1181") << font_pt;
            QTest::newRow("-0,4252" + font)
                << 100 << DecimalCommaMode::Comma << QStringLiteral("-0,4252") << font_pt;
            QTest::newRow("2.0157" + font)
                << 255 << DecimalCommaMode::Point << QStringLiteral("2.0157") << font_pt;
        }
    }
    void accelerationTextsAreWhollyVisible() {
        QFETCH(int, count);
        QFETCH(DecimalCommaMode, mode);
        QFETCH(QString, text);
        QFETCH(int, font_pt_of_fields);
        SensorDisplayFixture f;
        f.state.decimal_comma_mode = mode;
        f.setGSensorSlot(0, 0, uint8_t(count), uint8_t(count), uint8_t(count));
        f.setSampleCount(1);
        f.page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.page));
        f.controller->accelerationIndicatorUpdate(0);
        Ui::InfoPage& ui = f.page.ui();
        for (QLabel* label : {ui.lblGX, ui.lblGY, ui.lblGZ}) {
            QFont font = label->font();
            font.setPointSize(font_pt_of_fields);
            label->setFont(font);
            QCOMPARE(label->text(), text);
            // The field's style (its font, border and padding) is what the user sees.
            const int text_width = QFontMetrics(label->font()).horizontalAdvance(label->text());
            QVERIFY2(text_width <= label->contentsRect().width(),
                     qPrintable(QStringLiteral("%1: \"%2\" needs %3 px, the field shows %4")
                                    .arg(label->objectName(), text)
                                    .arg(text_width)
                                    .arg(label->contentsRect().width())));
            // Any axis value of this form fits: the digits are all as wide in its font.
            const QString widest = QStringLiteral("-9.9999");
            QVERIFY(QFontMetrics(label->font()).horizontalAdvance(widest) <= label->contentsRect().width());
        }
    }

    void gpsSlotAndStaleIndexKeepTheAccelerations() {
        SensorDisplayFixture f;
        f.setGSensorSlot(0, 0, 191, 100, 127);
        f.setGpsSlot(1, 50);
        f.setSampleCount(2);
        f.controller->accelerationIndicatorUpdate(0);
        f.controller->accelerationIndicatorUpdate(1);
        f.controller->accelerationIndicatorUpdate(7); // beyond the sample count
        f.controller->accelerationIndicatorUpdate(-1);
        QCOMPARE(f.page.ui().lblGX->text(), QStringLiteral("1.0079"));
    }

    void missingPictureIsReportedAndEndsTheUpdate() {
        SensorDisplayFixture f;
        f.skin.unload();
        f.setGSensorSlot(0, 0, 255, 255, 255);
        f.setSampleCount(1);
        f.controller->accelerationIndicatorUpdate(0);
        QCOMPARE(f.dialogs.messageTexts(), QStringList{"Resource gsensor_red not found"});
        QCOMPARE(f.page.ui().lblGX->text(), QStringLiteral("2.0157"));
        QCOMPARE(f.page.ui().lblGY->text(), QStringLiteral("0.0000")); // not reached
    }

    // Every picture shown reaches the display, while playing and while paused alike: a step
    // or a move shows another picture, and the values shown are that picture's.
    void everyShownFrameReachesTheDisplay() {
        SensorDisplayFixture f;
        for (size_t i = 0; i < 5; ++i)
            f.setGSensorSlot(i, uint32_t(i) * 100, uint8_t(130 + i), 127, 127);
        f.setSampleCount(5);
        f.controller->frameShown(350);
        QTRY_COMPARE(f.display_runs, QList<int32_t>{3});
        QCOMPARE(f.state.shown_sample_index, 3);
        QCOMPARE(f.page.ui().lblGX->text(),
                 AccelerationReadout::text(AccelerationReadout::valueForCount(133), DecimalCommaMode::Point));
        // A step back: the earlier picture's slot.
        f.controller->frameShown(150);
        QTRY_COMPARE(f.display_runs, (QList<int32_t>{3, 1}));
        QCOMPARE(f.page.ui().lblGX->text(),
                 AccelerationReadout::text(AccelerationReadout::valueForCount(131), DecimalCommaMode::Point));
    }

    void burstOfFramesGivesOneUpdateWithTheLatestSlot() {
        SensorDisplayFixture f;
        for (size_t i = 0; i < 400; ++i)
            f.setGSensorSlot(i, uint32_t(i) * 20, 127, 127, 127);
        f.setSampleCount(400);
        std::unique_ptr<QThread> player(QThread::create([&f] {
            for (uint32_t t = 0; t <= 7000; t += 33)
                f.controller->frameShown(t);
        }));
        player->start();
        QVERIFY(player->wait(5000));
        QTRY_VERIFY(!f.display_runs.isEmpty() &&
                    f.display_runs.last() == f.controller->lookup().currentIndex());
        QVERIFY2(f.display_runs.size() < 100, "every frame ran its own update");
        QVERIFY(std::is_sorted(f.display_runs.begin(), f.display_runs.end()));
        QCOMPARE(f.state.shown_sample_index, f.display_runs.last());
        // 6996 ms lies in slot 349's window (6960..7000).
        QCOMPARE(f.display_runs.last(), 349);
    }

    void perSecondGpsDisplay() {
        SensorDisplayFixture f;
        // Seconds 0-2 have no fix, 3 is not valid, 4 and 5 are fixes, 6 is not valid.
        f.data->gps = {test::notValidFix(3000),
                       validFix(4000, 37.387458, -121.97236, 11, "14-05-23 12:35:19"),
                       validFix(5000, 37.3875, -121.9723, 12, "14-05-23 12:35:20"), test::notValidFix(6000)};
        f.data->timeline.build(f.data->gps);
        f.speed.display(QStringLiteral("042"));
        Ui::InfoPage& ui = f.page.ui();
        f.controller->recordingOpened();

        // Second 0 is shown like any other second (a recording may last no longer). Before
        // the first record: empty texts, no speed (not the one shown before), and the car
        // at the first fix, where the opening put it.
        QVERIFY(!f.controller->lastShownSecond());
        ui.lblInfo_Time->setText("old");
        ui.lblMovieCurrentTime->setText("old");
        f.controller->trbarProgressChange(900);
        QCOMPARE(ui.lblMovieCurrentTime->text(), QStringLiteral("00:00:00"));
        QCOMPARE(f.controller->lastShownSecond(), std::optional<uint32_t>(0));
        QCOMPARE(ui.lblInfo_Time->text(), QString());
        QCOMPARE(ui.lblInfo_Latitude->text(), QString());
        QCOMPARE(ui.lblInfo_Longitude->text(), QString());
        QVERIFY(!f.speed.property(SensorDisplayController::kSpeedMphProperty).isValid());
        QVERIFY(showsBlank(f.speed));
        QTRY_COMPARE(f.map_runs, 1);
        QVERIFY(f.controller->mapWidget().marker());
        QCOMPARE(f.controller->mapWidget().marker()->position, (GeoPoint{37.387458, -121.97236}));

        ui.lblInfo_Time->setText("old");
        f.controller->trbarProgressChange(1200);
        QCOMPARE(ui.lblMovieCurrentTime->text(), QStringLiteral("00:00:01"));
        QCOMPARE(ui.lblInfo_Time->text(), QString());
        QTRY_COMPARE(f.map_runs, 2);

        // The same second again does nothing.
        ui.lblMovieCurrentTime->setText("unchanged");
        f.controller->trbarProgressChange(1900);
        QCOMPARE(ui.lblMovieCurrentTime->text(), QStringLiteral("unchanged"));

        // A second without a valid fix.
        f.controller->trbarProgressChange(3000);
        QCOMPARE(ui.lblInfo_Time->text(), QStringLiteral("Data Not Valid"));
        QCOMPARE(ui.lblInfo_Latitude->text(), QStringLiteral("Data Not Valid"));
        QCOMPARE(ui.lblInfo_Longitude->text(), QStringLiteral("Data Not Valid"));
        QCOMPARE(f.speed.intValue(), 0);

        // A valid fix: texts, speed "011", map position.
        f.controller->trbarProgressChange(4010);
        QCOMPARE(ui.lblInfo_Time->text(), QStringLiteral("14-05-23 12:35:19"));
        QCOMPARE(ui.lblInfo_Latitude->text(), QStringLiteral("37.387458-N"));
        QCOMPARE(ui.lblInfo_Longitude->text(), QStringLiteral("121.972360-W"));
        QCOMPARE(f.speed.intValue(), 11);
        QCOMPARE(f.speed.digitCount(), 3);
        QCOMPARE(f.controller->mapPosition().latitude, 37.387458);

        // Not valid again (second 5 was skipped over): the car stands at the last fix of the
        // recording before that moment, second 5's, wherever it stood before.
        f.controller->trbarProgressChange(6500);
        QCOMPARE(ui.lblInfo_Time->text(), QStringLiteral("Data Not Valid"));
        QCOMPARE(f.controller->mapPosition().latitude, 37.3875);
        QCOMPARE(f.controller->mapPosition().longitude, -121.9723);
        // Back to a second without a valid fix before any fix (a step or a move back): the
        // car goes back to the first fix, where the opening put it; the speed is 0 again.
        f.controller->trbarProgressChange(3400);
        QCOMPARE(ui.lblInfo_Time->text(), QStringLiteral("Data Not Valid"));
        QCOMPARE(f.speed.intValue(), 0);
        QCOMPARE(f.controller->mapPosition().latitude, 37.387458);
        QCOMPARE(f.controller->mapPosition().longitude, -121.97236);
        f.controller->trbarProgressChange(5100);
        QCOMPARE(ui.lblInfo_Time->text(), QStringLiteral("14-05-23 12:35:20"));
        QCOMPARE(f.speed.intValue(), 12);
        QCOMPARE(f.controller->mapPosition().latitude, 37.3875);

        // Long after the last record (the panel once went blank from second 211 on): the
        // last record still shows, here a fix that is not valid.
        f.speed.display(QStringLiteral("042"));
        f.controller->trbarProgressChange(211000);
        QCOMPARE(ui.lblMovieCurrentTime->text(), QStringLiteral("00:03:31"));
        QCOMPARE(ui.lblInfo_Time->text(), QStringLiteral("Data Not Valid"));
        QCOMPARE(ui.lblInfo_Latitude->text(), QStringLiteral("Data Not Valid"));
        QCOMPARE(ui.lblInfo_Longitude->text(), QStringLiteral("Data Not Valid"));
        QCOMPARE(f.speed.intValue(), 0);
        QTRY_VERIFY(f.map_runs >= 2);
    }

    void perSecondDisplayWaitsForOpeningAndDragging() {
        SensorDisplayFixture f;
        f.data->gps = {validFix(1000, 10, 20, 30, "14-05-23 12:35:19")};
        f.data->timeline.build(f.data->gps);
        Ui::InfoPage& ui = f.page.ui();
        // No recording opened yet: nothing is shown.
        f.controller->trbarProgressChange(1500);
        QCOMPARE(ui.lblInfo_Time->text(), QString());
        f.controller->recordingOpened();
        f.dragging = true;
        f.controller->trbarProgressChange(1500);
        QCOMPARE(ui.lblInfo_Time->text(), QString());
        f.dragging = false;
        f.controller->setTimeTextSource([] { return QStringLiteral("12:34:56"); });
        f.controller->trbarProgressChange(1500);
        QCOMPARE(ui.lblInfo_Time->text(), QStringLiteral("14-05-23 12:35:19"));
        QCOMPARE(ui.lblMovieCurrentTime->text(), QStringLiteral("12:34:56"));
        // The car moves to the second's fix.
        QTRY_COMPARE(f.map_runs, 1);
        QVERIFY(f.controller->mapWidget().marker());
        QCOMPARE(f.controller->mapWidget().marker()->position, (GeoPoint{10, 20}));
        // The file was opened again: the same second shows again.
        ui.lblInfo_Time->clear();
        f.controller->resetLastShownSecond();
        f.controller->trbarProgressChange(1500);
        QCOMPARE(ui.lblInfo_Time->text(), QStringLiteral("14-05-23 12:35:19"));
    }

    void recordingWithoutSensorDataShowsNoValues() {
        QTemporaryDir folder;
        RecordingOptions with_data;
        with_data.video_tracks = {VideoTrackOptions{160, 120}};
        with_data.sensor_samples = {{0, SensorSampleEncoder::gSensor(191, 32, 127)},
                                    {1050, rmc(1, 'A', 37.5, -122.25, 10.0)}};
        RecordingOptions without_data = with_data;
        without_data.sensor_track = SensorTrack::Absent;
        without_data.sensor_samples.clear();
        const QString with_path = folder.filePath("rec_140523_123519_1.mp4");
        const QString without_path = folder.filePath("rec_140523_123619_1.mp4");
        QString error;
        QVERIFY2(RecordingWriter::writeFile(with_path, with_data, &error), qPrintable(error));
        QVERIFY2(RecordingWriter::writeFile(without_path, without_data, &error), qPrintable(error));

        SensorDisplayFixture f;
        Ui::InfoPage& ui = f.page.ui();
        // Opens a file as the main window does and plays into its second second.
        const auto open = [&f](const QString& path) {
            const SensorExtractionResult result =
                SensorTrackExtractor::extract(path, RecordingFileMode::TwoFile, DecimalCommaMode::Point,
                                              *f.data, [&f](const GSensorList& gsensor, const GpsList& gps) {
                                                  f.controller->refreshCharts(gsensor, gps);
                                              });
            QCOMPARE(int(result.outcome), int(SensorExtractionOutcome::Extracted));
            f.controller->recordingOpened();
            f.controller->resetLastShownSecond();
            f.controller->accelerationIndicatorUpdate(0);
            f.controller->trbarProgressChange(1500);
        };
        open(with_path);
        QCOMPARE(ui.lblGY->text(), QStringLiteral("-1.4961"));
        QCOMPARE(ui.lblInfo_Longitude->text(), QStringLiteral("122.250000-W"));
        QCOMPARE(f.speed.intValue(), 11);
        QVERIFY(ui.lblNoSensorData->isHidden());
        QVERIFY(!ui.wbrGoogleMap->isHidden());
        QCOMPARE(ui.wbrGoogleMap->tracks().size(), size_t(1));
        QVERIFY(ui.wbrGoogleMap->marker());

        open(without_path);
        QCOMPARE(f.data->store.sampleCount(), 0u);
        for (QLabel* label :
             {ui.lblGX, ui.lblGY, ui.lblGZ, ui.lblInfo_Time, ui.lblInfo_Latitude, ui.lblInfo_Longitude})
            QVERIFY2(label->text().isEmpty(), qPrintable(label->objectName() + ": " + label->text()));
        for (QLabel* indicator :
             {ui.imgGXLeft, ui.imgGXRight, ui.imgGYLeft, ui.imgGYRight, ui.imgGZLeft, ui.imgGZRight})
            QVERIFY(indicator->isHidden());
        // The speed read-out is blank: drawn like a read-out showing nothing, not like 000.
        QLCDNumber blank(3), zero(3);
        for (QLCDNumber* lcd : {&f.speed, &blank, &zero})
            lcd->resize(90, 40);
        blank.display(QString());
        zero.display(QStringLiteral("000"));
        QCOMPARE(f.speed.grab().toImage(), blank.grab().toImage());
        QVERIFY(f.speed.grab().toImage() != zero.grab().toImage());
        // No map, so no pin: the plain "MAP" ground shows.
        QVERIFY(ui.wbrGoogleMap->isHidden());
        QVERIFY(!ui.lblMap->isHidden());
        QVERIFY(ui.wbrGoogleMap->tracks().empty());
        QVERIFY(!ui.wbrGoogleMap->marker());
        // The notice says why, in plain text.
        QVERIFY(!ui.lblNoSensorData->isHidden());
        QCOMPARE(ui.lblNoSensorData->textFormat(), Qt::PlainText);
        QCOMPARE(ui.lblNoSensorData->text(),
                 QStringLiteral("This recording carries no G-sensor or GPS data."));
        QVERIFY(f.page.rect().contains(ui.lblNoSensorData->geometry()));
        // Later seconds stay empty too.
        f.controller->trbarProgressChange(2500);
        QVERIFY(ui.lblInfo_Latitude->text().isEmpty());
        QCOMPARE(f.speed.grab().toImage(), blank.grab().toImage());
        QVERIFY(f.dialogs.messages.isEmpty());

        // The next recording with data takes the notice away and brings the map back.
        open(with_path);
        QVERIFY(ui.lblNoSensorData->isHidden());
        QVERIFY(!ui.wbrGoogleMap->isHidden());
        QCOMPARE(ui.lblGY->text(), QStringLiteral("-1.4961"));
        QCOMPARE(f.speed.intValue(), 11);
    }

    void playbackSpeedShownWhileNotNormal_data() {
        QTest::addColumn<QList<int>>("percents");
        QTest::addColumn<QStringList>("shown"); // "" while hidden
        QTest::newRow("normal") << QList<int>{100} << QStringList{""};
        QTest::newRow("faster and back")
            << QList<int>{110, 130, 150, 100}
            << QStringList{"Playback 110 %", "Playback 130 %", "Playback 150 %", ""};
        QTest::newRow("slower") << QList<int>{90, 50} << QStringList{"Playback 90 %", "Playback 50 %"};
    }
    void playbackSpeedShownWhileNotNormal() {
        QFETCH(QList<int>, percents);
        QFETCH(QStringList, shown);
        SensorDisplayFixture f;
        Ui::InfoPage& ui = f.page.ui();
        QVERIFY(ui.lblPlaybackSpeed->isHidden());
        for (int i = 0; i < percents.size(); ++i) {
            f.controller->showPlaybackSpeed(percents[i]);
            QCOMPARE(ui.lblPlaybackSpeed->isHidden(), shown[i].isEmpty());
            if (!shown[i].isEmpty()) {
                QCOMPARE(ui.lblPlaybackSpeed->text(), shown[i]);
                QCOMPARE(ui.lblPlaybackSpeed->textFormat(), Qt::PlainText);
                QVERIFY(f.page.rect().contains(ui.lblPlaybackSpeed->geometry()));
                // Wholly readable in its place.
                QVERIFY(QFontMetrics(ui.lblPlaybackSpeed->font()).horizontalAdvance(shown[i]) <=
                        ui.lblPlaybackSpeed->contentsRect().width());
            }
        }
    }

    void chartsAfterDecoding_data() {
        QTest::addColumn<bool>("with_gsensor");
        QTest::addColumn<bool>("valid_gps");
        QTest::newRow("G-sensor and valid GPS") << true << true;
        QTest::newRow("no 'M' samples") << false << true;
        QTest::newRow("GPS never valid") << true << false;
    }
    void chartsAfterDecoding() {
        QFETCH(bool, with_gsensor);
        QFETCH(bool, valid_gps);
        QTemporaryDir folder;
        RecordingOptions options;
        options.video_tracks.clear();
        for (int second = 0; second < 4; ++second) {
            const uint32_t base = uint32_t(second) * 1000;
            if (with_gsensor)
                options.sensor_samples.push_back({base, SensorSampleEncoder::gSensor(191, 32, 127)});
            options.sensor_samples.push_back(
                {base + 50, rmc(second, valid_gps ? 'A' : 'V', 37.5 + second * 0.001, 127.0, 10.0 * second)});
            if (with_gsensor)
                options.sensor_samples.push_back({base + 500, SensorSampleEncoder::gSensor(127, 127, 255)});
        }
        const QString path = folder.filePath("rec_140523_123519_1.mp4");
        QString error;
        QVERIFY2(RecordingWriter::writeFile(path, options, &error), qPrintable(error));

        SensorDisplayFixture f;
        f.chart_big.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.chart_big));
        const SensorExtractionResult result =
            SensorTrackExtractor::extract(path, RecordingFileMode::TwoFile, DecimalCommaMode::Point, *f.data,
                                          [&f](const GSensorList& gsensor, const GpsList& gps) {
                                              f.controller->refreshCharts(gsensor, gps);
                                          });
        QCOMPARE(int(result.outcome), int(SensorExtractionOutcome::Extracted));

        GSensorChart* strip = f.page.ui().chartGSensor;
        GSensorChart* big_g = f.chart_big.ui().chartSensorBig;
        SpeedChart* speed = f.chart_big.ui().chartSpeed;
        QCOMPARE(strip->curve(0)->objectName(), QStringLiteral("Series1"));
        QCOMPARE(strip->curve(1)->name(), QStringLiteral("Y"));
        const QList<QPointF> strip_x = strip->curvePoints(GSensorChart::X);
        QCOMPARE(strip_x.first(), QPointF(0, 0));
        QCOMPARE(strip_x.size(), with_gsensor ? 9 : 1);
        QCOMPARE(strip->curvePoints(GSensorChart::Y).size(), strip_x.size());
        QCOMPARE(strip->curvePoints(GSensorChart::Z).size(), strip_x.size());
        if (with_gsensor) {
            // Second 'M' sample of second 1, 1.5 s in: Z = 2.0157 g.
            const QPointF z = strip->curvePoints(GSensorChart::Z).at(4);
            QVERIFY(qFuzzyCompare(z.x() * 86400000.0, 1500.0));
            QVERIFY(qAbs(z.y() - 128 / 63.5) < 1e-6);
        }
        // The shown Big Chart window was refreshed too, with the same origin point.
        QCOMPARE(big_g->curvePoints(GSensorChart::X), strip_x);
        QCOMPARE(speed->curvePoints(0).size(), valid_gps ? 4 : 0);
        if (valid_gps)
            QCOMPARE(speed->curvePoints(0).at(2).y(), 23.0); // 20 knots x 1.151

        // Showing the window again fills it without the origin point.
        f.chart_big.hide();
        f.chart_big.show();
        const QList<QPointF> big_x = f.chart_big.ui().chartSensorBig->curvePoints(GSensorChart::X);
        QCOMPARE(big_x, strip_x.mid(1));
        QCOMPARE(speed->curvePoints(0).size(), valid_gps ? 4 : 0);
        QVERIFY(f.dialogs.messages.isEmpty());
    }

    // A two-hour recording is charted whole, and its time axis shows the hours (minutes and
    // seconds alone would start again at 00:00 after the first hour).
    void chartsOfATwoHourRecording() {
        RecordingRequest request;
        request.start_time = QDateTime(QDate(2014, 10, 23), QTime(12, 35, 19));
        request.duration_s = 7200;
        request.invalid_gps_seconds = 3;
        RecordingOptions options;
        options.video_tracks.clear();
        options.sensor_samples = DemoDrive(request).samples();
        QTemporaryDir folder;
        const QString path = folder.filePath("rec_141023_123519_1.mp4");
        QString error;
        QVERIFY2(RecordingWriter::writeFile(path, options, &error), qPrintable(error));

        SensorDisplayFixture f;
        f.chart_big.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.chart_big));
        const auto extract = [&f](const QString& file) {
            return SensorTrackExtractor::extract(file, RecordingFileMode::TwoFile, DecimalCommaMode::Point,
                                                 *f.data,
                                                 [&f](const GSensorList& gsensor, const GpsList& gps) {
                                                     f.controller->refreshCharts(gsensor, gps);
                                                 });
        };
        QCOMPARE(int(extract(path).outcome), int(SensorExtractionOutcome::Extracted));

        GSensorChart* strip = f.page.ui().chartGSensor;
        SpeedChart* speed = f.chart_big.ui().chartSpeed;
        const QList<QPointF> strip_x = strip->curvePoints(GSensorChart::X);
        QCOMPARE(strip_x.size(), 1 + 7200 * 10); // the origin, then every 'M' sample
        QCOMPARE(qRound(strip_x.last().x() * 86400000.0), 7199900);
        const QList<QPointF> speed_points = speed->curvePoints(0);
        QCOMPARE(speed_points.size(), 7200 - 3); // every valid fix
        QCOMPARE(qRound(speed_points.last().x() * 86400000.0), 7199050);
        for (SensorChartView* chart :
             {static_cast<SensorChartView*>(strip), static_cast<SensorChartView*>(speed)}) {
            QVERIFY(chart->timeAxis()->max().toMSecsSinceEpoch() -
                        chart->timeAxis()->min().toMSecsSinceEpoch() >=
                    7199900);
            QCOMPARE(chart->timeAxis()->format(), QStringLiteral("hh:mm:ss"));
        }
        // At the last second the cursor is on the shown chart, at its right end.
        f.controller->trbarProgressChange(7199500);
        QTRY_VERIFY(speed->isCursorShown());
        const QRectF plot = speed->chart()->plotArea();
        QVERIFY((speed->cursorViewX() - plot.left()) / plot.width() > 0.99);

        // A short recording after it: minutes and seconds again.
        RecordingOptions short_options;
        short_options.video_tracks.clear();
        short_options.sensor_samples = {options.sensor_samples.begin(), options.sensor_samples.begin() + 22};
        const QString short_path = folder.filePath("rec_141023_123519_2.mp4");
        QVERIFY2(RecordingWriter::writeFile(short_path, short_options, &error), qPrintable(error));
        QCOMPARE(int(extract(short_path).outcome), int(SensorExtractionOutcome::Extracted));
        QCOMPARE(strip->curvePoints(GSensorChart::X).size(), 1 + 20);
        QCOMPARE(strip->timeAxis()->format(), QStringLiteral("mm:ss"));
    }

    void bigChartWindow() {
        SensorDisplayFixture f;
        BigChartWindow& window = f.chart_big;
        QCOMPARE(window.windowTitle(), QStringLiteral("Big Chart"));
        QCOMPARE(window.size(), QSize(918, 610));
        Ui::BigChartWindow& ui = window.ui();
        QCOMPARE(ui.PageControl1->tabText(0), QStringLiteral("Speed"));
        QCOMPARE(ui.PageControl1->tabText(1), QStringLiteral("GSensor"));
        QCOMPARE(ui.PageControl1->currentIndex(), 0);
        QCOMPARE(ui.chartSpeed->chart()->title(), QStringLiteral("Speed"));
        QCOMPARE(ui.chartSensorBig->chart()->title(), QStringLiteral("G-Sensor"));
        // No speed yet: an axis of ordinary road speeds, on round numbers.
        QCOMPARE(ui.chartSpeed->valueAxis()->min(), 0.0);
        QCOMPARE(ui.chartSpeed->valueAxis()->max(), 60.0);
        // Titled with the unit: "Mile" read as a distance.
        QCOMPARE(ui.chartSpeed->valueAxis()->titleText(), QStringLiteral("mph"));
        QCOMPARE(ui.chartSensorBig->valueAxis()->min(), -2.0);
        QCOMPARE(ui.chartSensorBig->valueAxis()->titleText(), QStringLiteral("G"));
        QCOMPARE(ui.chartSpeed->timeAxis()->format(), QStringLiteral("mm:ss"));

        // "Big Chart" shows it without making it modal; a second click only raises it.
        f.page.ui().SpeedButton1->click();
        QVERIFY(window.isVisible());
        QVERIFY(!window.isModal());
        f.page.ui().SpeedButton1->click();
        QVERIFY(window.isVisible());
        QVERIFY(f.dialogs.modal_dialogs.isEmpty());

        // The window follows resizing, and a curve can be hidden from its check box.
        window.resize(1200, 800);
        QTRY_VERIFY(ui.chartSpeed->width() > 1100);
        ui.PageControl1->setCurrentWidget(ui.tabGSensor);
        QTRY_VERIFY(ui.chartSensorBig->width() > 1100);
        QCheckBox* y_box = ui.chartSensorBig->curveCheckBox(GSensorChart::Y);
        QVERIFY(y_box);
        y_box->setChecked(false);
        QVERIFY(!ui.chartSensorBig->curve(GSensorChart::Y)->isVisible());
        QVERIFY(ui.chartSensorBig->curve(GSensorChart::X)->isVisible());
    }

    void cursorLineFollowsThePlayPosition() {
        SensorDisplayFixture f;
        for (uint32_t i = 0; i <= 100; ++i)
            f.data->gsensor.push_back(GSensorRecord{i * 600, 0.1f, 0.2f, 0.3f, {}});
        f.controller->refreshCharts(f.data->gsensor, f.data->gps);
        f.page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.page));
        GSensorChart* strip = f.page.ui().chartGSensor;
        QVERIFY(!strip->isCursorShown());
        f.controller->trbarProgressChange(15000);
        QVERIFY(strip->isCursorShown());
        const qreal quarter = strip->cursorViewX();
        f.controller->trbarProgressChange(45000);
        const qreal three_quarters = strip->cursorViewX();
        QVERIFY(three_quarters > quarter);
        // 15 s and 45 s of a 60 s strip: a quarter and three quarters of the plot width.
        const QRectF plot = strip->chart()->plotArea();
        QVERIFY(qAbs((quarter - plot.left()) / plot.width() - 0.25) < 0.02);
        QVERIFY(qAbs((three_quarters - plot.left()) / plot.width() - 0.75) < 0.02);
        // The Big Chart window's cursor is kept while hidden.
        QVERIFY(!f.chart_big.ui().chartSpeed->isCursorShown());
        f.chart_big.ui().PageControl1->setCurrentWidget(f.chart_big.ui().tabGSensor);
        f.chart_big.show();
        QTRY_VERIFY(f.chart_big.ui().chartSensorBig->isCursorShown());
    }

    // The map draws from its tiles, wherever they come from: without a connection it is
    // shown all the same, over the "MAP" label.
    void mapShownWithoutNetwork() {
        SensorDisplayFixture f;
        f.page.show();
        f.controller->initializeMap();
        MapWidget* map = f.page.ui().wbrGoogleMap;
        QVERIFY(map->isVisible());
        QCOMPARE(map->size(), QSize(501, 223));
        QVERIFY(map->geometry().contains(f.page.ui().lblMap->geometry().center()));
        QCOMPARE(map->tileSource(), static_cast<TileSource*>(&f.tiles));
    }

    void pageLayout() {
        SensorDisplayFixture f;
        Ui::InfoPage& ui = f.page.ui();
        QCOMPARE(f.page.size(), QSize(1022, 229));
        QCOMPARE(ui.chartGSensor->size(), QSize(506, 45));
        QCOMPARE(ui.SpeedButton1->text(), QStringLiteral("Big Chart"));
        QVERIFY(ui.chartGSensor->geometry().contains(ui.SpeedButton1->geometry()));
        QCOMPARE(ui.chartGSensor->valueAxis()->min(), -2.0);
        QCOMPARE(ui.chartGSensor->valueAxis()->max(), 2.0);
        QVERIFY(!ui.chartGSensor->chart()->legend()->isVisible());
        QVERIFY(ui.chartGSensor->chart()->title().isEmpty());
        QCOMPARE(ui.lblMovieCurrentTime->text(), QStringLiteral("00:00:00"));
        QCOMPARE(ui.lblGX->alignment() & Qt::AlignRight, Qt::AlignRight);
        QCOMPARE(ui.lblInfo_Latitude->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
        // Every control lies inside the page.
        for (QWidget* child : f.page.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            QVERIFY2(f.page.rect().contains(child->geometry()), qPrintable(child->objectName()));
    }
};

TREVANO_SENSOR_GUI_TEST_MAIN(TestSensorDisplayController)
#include "tst_sensor_display_controller.moc"
