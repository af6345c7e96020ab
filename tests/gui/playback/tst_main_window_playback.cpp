#include "app/MainWindowControllers.h"
#include "app/ProgramWindows.h"
#include "core/sensor/AccelerationReadout.h"
#include "core/sensor/SensorSampleFormat.h"
#include "core/sensor/SensorTrackExtractor.h"
#include "gui/library/FileListDelegate.h"
#include "gui/library/FileListGrid.h"
#include "gui/library/LibraryController.h"
#include "gui/library/SearchPage.h"
#include "gui/playback/PlaybackController.h"
#include "gui/playback/RecordingOpener.h"
#include "gui/playback/VideoView.h"
#include "gui/playback/ViewLayoutController.h"
#include "gui/reports/ScreenPrintWindow.h"
#include "gui/sensor/InfoPage.h"
#include "gui/sensor/SensorDisplayController.h"
#include "ui_InfoPage.h"
#include "ui_MainWindow.h"
#include "ui_ScreenPrintWindow.h"
#include "ui_SearchPage.h"

#include "PlaybackWindowFixture.h"
#include "RecordingFixtures.h"
#include "ScriptedUserDialogs.h"
#include "TestPaths.h"

#include <QAction>
#include <QComboBox>
#include <QImageReader>
#include <QLCDNumber>
#include <QLabel>
#include <QSettings>
#include <QSlider>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include <cmath>

using namespace trevano;

namespace {

using test::at;
using test::PlaybackWindow;

// True when every pixel of the widget as painted is black.
bool paintsBlack(QWidget& widget) {
    const QImage image = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(0, 0, 0))
                return false;
    return true;
}

// The rectangle of the widget as painted that is not black.
QRect paintedPicture(QWidget& widget) {
    const QImage image = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QRect found;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(0, 0, 0))
                found |= QRect(x, y, 1, 1);
    return found;
}

} // namespace

class TestMainWindowPlayback : public QObject {
    Q_OBJECT

    QTemporaryDir card_;
    QTemporaryDir loose_;
    QTemporaryDir wide_;
    QTemporaryDir long_;
    QTemporaryDir hd_;
    QTemporaryDir settings_dir_;
    RecordingFiles hd_pair_;
    RecordingFiles long_pair_;
    RecordingFiles pair_;
    RecordingFiles wide_pair_;
    RecordingFiles two_view_file_;
    QString one_view_file_;

private slots:
    void initTestCase() {
        QVERIFY(card_.isValid() && loose_.isValid());
        pair_ = test::writeSmallRecording(card_.path(), "rec", at(1), 4);
        QVERIFY(pair_.ok());
        two_view_file_ =
            test::writeSmallRecording(loose_.path(), "evt", at(2), 4, RecordingLayout::SingleFile);
        QVERIFY(two_view_file_.ok());
        // The front file of a pair whose rear file is not beside it: one view only.
        const RecordingFiles lone = test::writeSmallRecording(loose_.path(), "emg", at(3), 4);
        QVERIFY(lone.ok());
        QVERIFY(QFile::remove(lone.rear_path));
        one_view_file_ = lone.front_path;
        // Front pictures of the 16:9 shape of most recorders, rear ones of 4:3.
        RecordingRequest wide = test::smallRecording("rec", at(4), 3);
        wide.front_width = 320;
        wide.front_height = 180;
        QVERIFY(wide_.isValid());
        wide_pair_ = RecordingWriter::writeRecording(wide_.path(), wide);
        QVERIFY2(wide_pair_.ok(), qPrintable(wide_pair_.error));
        QVERIFY(long_.isValid());
        long_pair_ = test::writeSmallRecording(long_.path(), "rec", at(5), 8);
        QVERIFY(long_pair_.ok());
        // Pictures larger than the views, as recorders make them.
        RecordingRequest hd = test::smallRecording("rec", at(6), 2);
        hd.front_width = 1280;
        hd.front_height = 720;
        hd.rear_width = 640;
        hd.rear_height = 480;
        QVERIFY(hd_.isValid());
        hd_pair_ = RecordingWriter::writeRecording(hd_.path(), hd);
        QVERIFY2(hd_pair_.ok(), qPrintable(hd_pair_.error));
        // The settings of this run (the speed unit) live in a folder of their own.
        QVERIFY(settings_dir_.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_dir_.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings_dir_.path());
    }

    // MakeDB halts playback; afterwards Play carries on, and Pause, Stop and Play
    // work as before.
    void playbackCarriesOnAfterMakeDb() {
        PlaybackWindow window;
        window.controllers().library().chooseFolder(card_.path());
        window.controllers().library().fileList().setAllChecked(true);
        QVERIFY(window.windows.main().state().rear_files);
        window.controllers().library().asgrdFileListDblClickCell(1, 2);
        QTRY_VERIFY_WITH_TIMEOUT(window.progress() > 500, 10000);
        QVERIFY(!window.showsPlay());

        // The build is asked for with no row checked, so the library is left alone.
        window.controllers().library().fileList().setAllChecked(false);
        window.controllers().library().btnMakeDBClick();
        QCOMPARE(window.dialogs.messages.size(), 1);
        QVERIFY(window.showsPlay());
        const int halted_at = window.progress();
        QTest::qWait(400);
        QVERIFY(window.progress() <= halted_at + 100);

        window.ui().btnCtrlPlay->click();
        QVERIFY(!window.showsPlay());
        QTRY_VERIFY_WITH_TIMEOUT(window.progress() > halted_at + 300, 5000);

        window.ui().btnCtrlPause->click();
        QVERIFY(window.showsPlay());
        QTest::qWait(200);
        const int paused_at = window.progress();
        QTest::qWait(300);
        QVERIFY(window.progress() <= paused_at + 100);

        window.ui().btnCtrlStop->click();
        QCOMPARE(window.progress(), 0);
        window.ui().btnCtrlPlay->click();
        QTRY_VERIFY_WITH_TIMEOUT(window.progress() > 300, 5000);
        QVERIFY((window.playback().player().viewStatus(PlaybackController::kRearView).state ==
                 PlaybackState::Playing));
    }

    // A recording without a rear view leaves the rear view black, not showing the
    // rear picture of the recording before.
    void rearViewIsClearedForARecordingWithoutOne() {
        PlaybackWindow window;
        window.controllers().opener().openFile(two_view_file_.front_path);
        QTRY_VERIFY_WITH_TIMEOUT(!window.rearView().currentFrame().isNull(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!paintsBlack(window.rearView()), 5000);

        window.controllers().opener().openFile(one_view_file_);
        QTRY_VERIFY_WITH_TIMEOUT(window.progress() > 300, 10000);
        QVERIFY(window.rearView().currentFrame().isNull());
        QVERIFY(paintsBlack(window.rearView()));
        QVERIFY(!paintsBlack(window.frontView()));
        QVERIFY(window.dialogs.messages.isEmpty());
    }

    // A front file opened by itself brings its rear file along when it lies beside it,
    // from File Open and from the command line alike.
    void openingAFrontFilePlaysItsRearPartner() {
        PlaybackWindow window;
        window.controllers().openFromCommandLine(pair_.front_path);
        QCOMPARE(window.playback().rearFilePath(), pair_.rear_path);
        QCOMPARE(window.playback().player().views().at(PlaybackController::kRearView).path, pair_.rear_path);
        QTRY_COMPARE_WITH_TIMEOUT(window.playback().player().state(), PlaybackState::Playing, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(window.rearView().currentFrameTimeMs() > 300, 5000);
        QVERIFY(!paintsBlack(window.rearView()));
        QCOMPARE(window.playback().player().views().at(PlaybackController::kRearView).video_track,
                 VideoTrackChoice::FirstVideoTrack);
        QVERIFY(window.dialogs.messages.isEmpty());

        window.dialogs.file_answers.enqueue(pair_.front_path);
        window.ui().btnMOpen->click();
        QCOMPARE(window.playback().player().views().at(PlaybackController::kRearView).path, pair_.rear_path);
        QTRY_VERIFY_WITH_TIMEOUT(
            (window.playback().player().viewStatus(PlaybackController::kRearView).state ==
             PlaybackState::Playing),
            10000);
    }

    // Another make's main view finds every view its camera wrote beside it: same make, same
    // kind, started within two seconds of the recording's first file; the chapters of a split
    // recording are one view of parts.
    void otherMakesViewsAreFound_data() {
        QTest::addColumn<QString>("folder"); // relative to a card
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QStringList>("views"); // empty when the file plays by itself

        QTest::newRow("novatek F and R")
            << "DCIM/Movie"
            << QStringList{"2023_0101_120000_001F.MP4", "2023_0101_120000_002R.MP4",
                           "2023_0101_120100_003F.MP4", "2023_0101_120100_004R.MP4"}
            << "2023_0101_120000_001F.MP4"
            << QStringList{"2023_0101_120000_001F.MP4", "2023_0101_120000_002R.MP4"};
        QTest::newRow("novatek rear a second later")
            << "DCIM/Movie/RO" << QStringList{"2023_0101_120000_001F.MP4", "2023_0101_120001_002R.MP4"}
            << "2023_0101_120000_001F.MP4"
            << QStringList{"2023_0101_120000_001F.MP4", "2023_0101_120001_002R.MP4"};
        QTest::newRow("novatek rear two seconds earlier")
            << "DCIM/Movie" << QStringList{"2023_0101_120002_001F.MP4", "2023_0101_120000_002R.MP4"}
            << "2023_0101_120002_001F.MP4"
            << QStringList{"2023_0101_120002_001F.MP4", "2023_0101_120000_002R.MP4"};
        QTest::newRow("novatek rear three seconds later")
            << "DCIM/Movie" << QStringList{"2023_0101_120000_001F.MP4", "2023_0101_120003_002R.MP4"}
            << "2023_0101_120000_001F.MP4" << QStringList{"2023_0101_120000_001F.MP4"};
        QTest::newRow("novatek front, rear and interior")
            << "DCIM/Movie"
            << QStringList{"2023_0101_120000_003I.MP4", "2023_0101_120000_001F.MP4",
                           "2023_0101_120000_002R.MP4"}
            << "2023_0101_120000_001F.MP4"
            << QStringList{"2023_0101_120000_001F.MP4", "2023_0101_120000_002R.MP4",
                           "2023_0101_120000_003I.MP4"};
        QTest::newRow("blackvue: same kind only")
            << "Record"
            << QStringList{"20230101_120000_NF.mp4", "20230101_120000_ER.mp4", "20230101_120001_NR.mp4"}
            << "20230101_120000_NF.mp4" << QStringList{"20230101_120000_NF.mp4", "20230101_120001_NR.mp4"};
        QTest::newRow("thinkware") << "evt_rec"
                                   << QStringList{"REC_2023_01_01_12_00_00_F.MP4",
                                                  "REC_2023_01_01_12_00_00_R.MP4"}
                                   << "REC_2023_01_01_12_00_00_F.MP4"
                                   << QStringList{"REC_2023_01_01_12_00_00_F.MP4",
                                                  "REC_2023_01_01_12_00_00_R.MP4"};
        QTest::newRow("tesla, four cameras")
            << "TeslaCam/SavedClips/2023-01-01_12-05-00"
            << QStringList{"2023-01-01_12-00-00-right_repeater.mp4", "2023-01-01_12-00-00-front.mp4",
                           "2023-01-01_12-00-00-back.mp4", "2023-01-01_12-00-00-left_repeater.mp4"}
            << "2023-01-01_12-00-00-front.mp4"
            << QStringList{"2023-01-01_12-00-00-front.mp4", "2023-01-01_12-00-00-back.mp4",
                           "2023-01-01_12-00-00-left_repeater.mp4", "2023-01-01_12-00-00-right_repeater.mp4"};
        QTest::newRow("a rear view plays by itself")
            << "DCIM/Movie" << QStringList{"2023_0101_120000_001F.MP4", "2023_0101_120000_002R.MP4"}
            << "2023_0101_120000_002R.MP4" << QStringList{};
        QTest::newRow("the recorder's own name")
            << "DCIM" << QStringList{"rec_141023_100000_1.mp4", "rec_141023_100000_2.mp4"}
            << "rec_141023_100000_1.mp4" << QStringList{};
    }

    void otherMakesViewsAreFound() {
        QFETCH(QString, folder);
        QFETCH(QStringList, names);
        QFETCH(QString, opened);
        QFETCH(QStringList, views);

        QTemporaryDir card;
        const QString path = card.filePath(folder);
        QVERIFY(QDir().mkpath(path));
        for (const QString& name : names) {
            QFile file(QDir(path).filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QStringList found;
        for (const ViewSource& view : RecordingOpener::otherMakeViewsOf(path, opened)) {
            QVERIFY(view.parts.empty());
            QCOMPARE(view.video_track, VideoTrackChoice::FirstVideoTrack);
            found << QDir(path).relativeFilePath(view.path);
        }
        QCOMPARE(found, views);
    }

    // A writer-made pair under another make's names plays as a pair, from File Open and from
    // its row in the file list.
    void openingAnotherMakesFrontFilePlaysItsRearView() {
        QTemporaryDir card;
        const QString movie = card.filePath("DCIM/Movie");
        QVERIFY(QDir().mkpath(movie));
        const RecordingFiles written = test::writeSmallRecording(movie, "rec", at(7), 3);
        QVERIFY(written.ok());
        const QString front = QDir(movie).filePath("2014_1023_120700_001F.MP4");
        const QString rear = QDir(movie).filePath("2014_1023_120700_002R.MP4");
        QVERIFY(QFile::rename(written.front_path, front));
        QVERIFY(QFile::rename(written.rear_path, rear));

        PlaybackWindow window;
        window.controllers().openFromCommandLine(front);
        QCOMPARE(window.playback().rearFilePath(), rear);
        QTRY_VERIFY_WITH_TIMEOUT(window.rearView().currentFrameTimeMs() > 300, 10000);
        QVERIFY(!paintsBlack(window.rearView()));

        window.controllers().library().chooseFolder(card.path());
        QVERIFY(!window.windows.main().state().rear_files);
        // The heading and the front view: the rear view is no row.
        QCOMPARE(window.controllers().library().fileList().rowCount(), 2);
        QCOMPARE(window.controllers().library().fileList().kindText(1), QStringLiteral("NOR"));
        window.controllers().library().fileList().setAllChecked(true);
        window.controllers().library().asgrdFileListDblClickCell(1, 2);
        QCOMPARE(window.playback().player().views().size(), std::size_t(2));
        QCOMPARE(window.playback().player().views().at(PlaybackController::kRearView).path, rear);
        QTRY_VERIFY_WITH_TIMEOUT(
            (window.playback().player().viewStatus(PlaybackController::kRearView).state ==
             PlaybackState::Playing),
            10000);
        QVERIFY(window.dialogs.messages.isEmpty());
    }

    // "Play Trip" on a row plays the drive the camera cut into files as one timeline: one
    // length, one slider, seeks into any file, the whole trip's data, and no jump to the
    // list's next row (the trip's own next file) at a join.
    // Three files of one drive under a Novatek card's names, front and rear, 3 s each; the
    // fronts' paths, or empty when one cannot be written.
    static QStringList writeNovatekTrip(const QString& movie, int files = 3) {
        QStringList fronts;
        QDir().mkpath(movie);
        for (int file = 0; file < files; ++file) {
            const RecordingFiles written =
                test::writeSmallRecording(movie, "rec", at(7).addSecs(3 * file), 3);
            const QString stamp = at(7).addSecs(3 * file).toString("yyyy_MMdd_HHmmss");
            const QString front =
                QDir(movie).filePath(stamp + QStringLiteral("_%1F.MP4").arg(2 * file + 1, 3, 10, QChar('0')));
            const QString rear =
                QDir(movie).filePath(stamp + QStringLiteral("_%1R.MP4").arg(2 * file + 2, 3, 10, QChar('0')));
            if (!written.ok() || !QFile::rename(written.front_path, front) ||
                !QFile::rename(written.rear_path, rear))
                return {};
            fronts << front;
        }
        return fronts;
    }

    void aTripPlaysAsOneTimeline() {
        QTemporaryDir card;
        const QString movie = card.filePath("DCIM/Movie");
        const QStringList fronts = writeNovatekTrip(movie);
        QCOMPARE(fronts.size(), 3);
        SensorData one;
        SensorTrackExtractor::extract(fronts[0], RecordingFileMode::TwoFile, DecimalCommaMode::Point, one);
        QVERIFY(!one.gps.empty());

        PlaybackWindow window;
        window.controllers().library().chooseFolder(card.path());
        QCOMPARE(window.controllers().library().fileList().rowCount(), 4);
        window.controllers().library().fileList().setAllChecked(true);
        QTableWidget& list = window.controllers().library().fileList().table();
        QAction* play_trip = list.findChild<QAction*>("actPlayTrip");
        QVERIFY(play_trip);
        list.setCurrentCell(2, 2); // the trip's second file
        play_trip->trigger();

        const std::vector<ViewSource> views = window.playback().player().views();
        QCOMPARE(views.size(), std::size_t(2));
        QCOMPARE(views[0].parts.size(), std::size_t(3));
        QCOMPARE(views[0].parts[2].path, fronts[2]);
        QCOMPARE(views[1].parts.size(), std::size_t(3));
        QCOMPARE(window.info().lblInfo_CurrentFile->text(),
                 QStringLiteral("Trip of 3 files: 1/3 2014_1023_120700_001F.MP4"));
        QTRY_COMPARE_WITH_TIMEOUT(window.playback().player().state(), PlaybackState::Playing, 10000);
        QVERIFY(std::abs(int(window.playback().player().info().duration_ms) - 9000) <= 40);
        QCOMPARE(window.info().lblMoviePlayEndTime->text(), QStringLiteral("00:00:09"));
        QCOMPARE(window.info().trbarProgress->maximum(), 9000);
        // The data of all three files, each where its file begins.
        const SensorData& trip = window.controllers().sensorData();
        QCOMPARE(trip.gps.size(), 3 * one.gps.size());
        QCOMPARE(trip.gps[2 * one.gps.size()].time_ms, one.gps[0].time_ms + 6000);

        // A seek into the third file shows it in both views.
        window.playback().trbarProgressMouseDown();
        window.info().trbarProgress->setValue(7000);
        window.playback().trbarProgressMouseUp();
        QTRY_VERIFY_WITH_TIMEOUT(window.frontView().currentFrameTimeMs() >= 7000, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(window.rearView().currentFrameTimeMs() >= 7000, 10000);
        // The panel names the file on screen.
        QTRY_COMPARE_WITH_TIMEOUT(window.info().lblInfo_CurrentFile->text(),
                                  QStringLiteral("Trip of 3 files: 3/3 2014_1023_120706_005F.MP4"), 5000);
        // On to the end of the trip, the same trip still open.
        QTRY_COMPARE_WITH_TIMEOUT(window.playback().player().state(), PlaybackState::Ended, 15000);
        QTest::qWait(2500); // longer than the list timer
        QCOMPARE(window.playback().player().views().at(0).parts.size(), std::size_t(3));
        QVERIFY(window.frontView().currentFrameTimeMs() >= 8900);
        QVERIFY(window.dialogs.messages.isEmpty());
    }

    // A double-click as the mouse makes it: the first click, then the second.
    static void doubleClick(QTableWidget& table, const QPoint& at) {
        QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(table.viewport(), Qt::LeftButton, {}, at);
    }

    // A row plays with the rear file the card scan pairs with it, whatever the name holds
    // around the recorder's stem; a row whose rear file is not there says so, and its front
    // view plays alone.
    void rowsPlayWithThePartnerTheScanPairs_data() {
        QTest::addColumn<QString>("front");
        QTest::addColumn<QString>("rear"); // empty: the rear file is missing
        QTest::newRow("a longer stem") << "rec_<b>x<i>_141023_081204_1.mp4"
                                       << "rec_<b>x<i>_141023_081204_2.mp4";
        QTest::newRow("before the kind") << "<b>emg_141023_081559_1.mp4"
                                         << "<b>emg_141023_081559_2.mp4";
        QTest::newRow("a line feed at the end") << "xxemg_141023_081559_1.mp4\n"
                                                << "xxemg_141023_081559_2.mp4\n";
        QTest::newRow("no rear file") << "rec_141023_081204_1.mp4" << QString();
    }
    void rowsPlayWithThePartnerTheScanPairs() {
        QFETCH(QString, front);
        QFETCH(QString, rear);
        QTemporaryDir card;
        const RecordingFiles written = test::writeSmallRecording(card.path(), "rec", at(8), 3);
        QVERIFY(written.ok());
        // A rear file elsewhere on the card keeps the folder in two-file mode.
        QVERIFY(QDir(card.path()).mkpath("other"));
        QVERIFY(QFile::copy(written.rear_path, card.filePath("other/rec_141023_090000_2.mp4")));
        QVERIFY(QFile::rename(written.front_path, card.filePath(front)));
        if (rear.isEmpty())
            QVERIFY(QFile::remove(written.rear_path));
        else
            QVERIFY(QFile::rename(written.rear_path, card.filePath(rear)));

        PlaybackWindow window;
        window.controllers().library().chooseFolder(card.path());
        FileListGrid& list = window.controllers().library().fileList();
        QCOMPARE(list.rowCount(), 2);
        QCOMPARE(list.fileName(1), front);
        list.setAllChecked(true);
        window.controllers().library().asgrdFileListDblClickCell(1, 2);
        QTRY_COMPARE_WITH_TIMEOUT(window.playback().player().state(), PlaybackState::Playing, 10000);
        const std::vector<ViewSource> views = window.playback().player().views();
        if (rear.isEmpty()) {
            QCOMPARE(views.size(), std::size_t(1));
            QCOMPARE(window.dialogs.messages.size(), 1);
            QCOMPARE(window.dialogs.messages.first().kind, MessageKind::Warning);
            QVERIFY2(
                window.dialogs.messages.first().text.startsWith("The rear view cannot be opened: ") &&
                    window.dialogs.messages.first().text.contains("rec_141023_081204_2.mp4 is not there"),
                qPrintable(window.dialogs.messages.first().text));
        } else {
            QCOMPARE(views.size(), std::size_t(2));
            QCOMPARE(QFileInfo(views[1].path).fileName(), rear);
            QVERIFY(window.dialogs.messages.isEmpty());
            // The rear view shows its picture, not black.
            QTRY_VERIFY_WITH_TIMEOUT(window.rearView().currentFrameTimeMs() >= 0, 10000);
        }
    }

    // "Trips" gives a trip a row of its own that opens to its recordings, listed under it in
    // the order they were recorded and indented: its box checks them all, and the trip's
    // row plays the whole trip whether it is open or closed (double-click and "Play Trip");
    // a recording's row of an open trip plays that recording.
    void tripRowsOpenAndPlayTheTrip() {
        QTemporaryDir card;
        const QString movie = card.filePath("DCIM/Movie");
        const QStringList fronts = writeNovatekTrip(movie);
        QCOMPARE(fronts.size(), 3);
        // A drive of its own later on.
        const RecordingFiles later = test::writeSmallRecording(movie, "rec", at(30), 3);
        QVERIFY(later.ok());
        QVERIFY(QFile::rename(later.front_path, QDir(movie).filePath("2014_1023_123000_007F.MP4")));
        QVERIFY(QFile::remove(later.rear_path));

        PlaybackWindow window;
        LibraryController& library = window.controllers().library();
        FileListGrid& list = library.fileList();
        QTableWidget& table = list.table();
        library.chooseFolder(card.path());
        QCOMPARE(list.rowCount(), 5);
        QCOMPARE(table.item(0, FileListGrid::kNumberColumn)->text(), QStringLiteral("1"));

        auto& search = window.windows.main().searchPage().ui();
        search.chkTrips->click();
        QCOMPARE(list.tripRows(), FileListGrid::TripRows::Grouped);
        QCOMPARE(list.tripCount(), 1);
        // The trip's own row first, closed, then its three recordings (hidden), then the
        // later drive; the list still counts the four recordings.
        QCOMPARE(table.rowCount(), 5);
        QCOMPARE(list.rowCount(), 5);
        QVERIFY(list.isTripTableRow(0));
        QCOMPARE(list.tripTableRow(0), 0);
        QCOMPARE(list.recordingRowOfTableRow(0), 1);
        QCOMPARE(table.item(0, FileListGrid::kNumberColumn)->text(), QStringLiteral("\u25B8"));
        QVERIFY2(table.item(0, FileListGrid::kNameColumn)->text().startsWith("Trip of 3 recordings"),
                 qPrintable(table.item(0, FileListGrid::kNameColumn)->text()));
        QCOMPARE(table.item(0, FileListGrid::kKindColumn)->text(), QStringLiteral("NOR"));
        QVERIFY(!table.isRowHidden(0));
        for (int recording = 0; recording < 3; ++recording) {
            QVERIFY(table.isRowHidden(1 + recording));
            QCOMPARE(table.item(1 + recording, FileListGrid::kNameColumn)->text(),
                     QFileInfo(fronts[recording]).fileName());
            QCOMPARE(table.item(1 + recording, FileListGrid::kNameColumn)
                         ->data(FileListDelegate::kIndentRole)
                         .toInt(),
                     FileListGrid::kTripIndent_px);
            QCOMPARE(list.fileName(1 + recording), QFileInfo(fronts[recording]).fileName());
        }
        QVERIFY(!table.isRowHidden(4));
        QCOMPARE(table.item(4, FileListGrid::kNumberColumn)->text(), QStringLiteral("4"));
        QCOMPARE(list.fileName(4), QStringLiteral("2014_1023_123000_007F.MP4"));
        QCOMPARE(list.tripOfTableRow(4), std::nullopt);
        QVERIFY(table.item(0, FileListGrid::kNameColumn)->toolTip().contains("3 recordings"));

        // The trip's box checks every recording of it, and nothing else; one cleared leaves
        // the trip's box half set.
        table.item(0, FileListGrid::kCheckColumn)->setCheckState(Qt::Checked);
        QCOMPARE(list.checkedCount(), 3);
        QVERIFY(!list.isChecked(4));
        table.item(2, FileListGrid::kCheckColumn)->setCheckState(Qt::Unchecked);
        QCOMPARE(list.checkedCount(), 2);
        QCOMPARE(table.item(0, FileListGrid::kCheckColumn)->checkState(), Qt::PartiallyChecked);
        table.item(0, FileListGrid::kCheckColumn)->setCheckState(Qt::Checked);
        QCOMPARE(list.checkedCount(), 3);

        // A click on the arrow opens it; another closes it.
        const QRect arrow = table.visualItemRect(table.item(0, FileListGrid::kNumberColumn));
        QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, arrow.center());
        QVERIFY(list.isTripOpen(0));
        QVERIFY(!table.isRowHidden(1) && !table.isRowHidden(2) && !table.isRowHidden(3));
        QCOMPARE(table.item(0, FileListGrid::kNumberColumn)->text(), QStringLiteral("\u25BE"));
        QCOMPARE(table.item(2, FileListGrid::kNumberColumn)->text(), QStringLiteral("2"));

        // Open, a recording's row plays that recording.
        const QRect second = table.visualItemRect(table.item(2, FileListGrid::kNameColumn));
        doubleClick(table, second.center());
        QCOMPARE(window.playback().player().views().at(0).path, fronts[1]);
        QVERIFY(window.playback().player().views().at(0).parts.empty());
        // Open, the trip's row plays the whole trip.
        const QRect trip_row = table.visualItemRect(table.item(0, FileListGrid::kNameColumn));
        doubleClick(table, trip_row.center());
        QCOMPARE(window.playback().player().views().at(0).parts.size(), std::size_t(3));
        QVERIFY2(window.info().lblInfo_CurrentFile->text().startsWith("Trip of 3 files: 1/3 "),
                 qPrintable(window.info().lblInfo_CurrentFile->text()));
        // "Play Trip" on a recording's row of the open trip plays the trip too.
        window.controllers().library().asgrdFileListDblClickCell(2, 2);
        QVERIFY(window.playback().player().views().at(0).parts.empty());
        QAction* play_trip = table.findChild<QAction*>("actPlayTrip");
        QVERIFY(play_trip);
        table.setCurrentCell(3, FileListGrid::kNameColumn);
        play_trip->trigger();
        QCOMPARE(window.playback().player().views().at(0).parts.size(), std::size_t(3));
        QCOMPARE(window.playback().player().views().at(0).parts[0].path, fronts[0]);
        // And on the trip's own row.
        window.controllers().library().asgrdFileListDblClickCell(2, 2);
        QVERIFY(window.playback().player().views().at(0).parts.empty());
        table.setCurrentCell(0, FileListGrid::kNameColumn);
        play_trip->trigger();
        QCOMPARE(window.playback().player().views().at(0).parts.size(), std::size_t(3));

        QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, arrow.center());
        QVERIFY(!list.isTripOpen(0));
        QVERIFY(table.isRowHidden(1));

        // Closed, a double-click plays the trip.
        window.controllers().library().asgrdFileListDblClickCell(2, 2);
        QVERIFY(window.playback().player().views().at(0).parts.empty());
        doubleClick(table, trip_row.center());
        const std::vector<ViewSource> views = window.playback().player().views();
        QCOMPARE(views.size(), std::size_t(2));
        QCOMPARE(views[0].parts.size(), std::size_t(3));
        QTRY_COMPARE_WITH_TIMEOUT(window.playback().player().state(), PlaybackState::Playing, 10000);

        // Off again: every row as before, the boxes as they were.
        search.chkTrips->click();
        QCOMPARE(table.rowCount(), 4);
        for (int row = 0; row < 4; ++row) {
            QVERIFY(!table.isRowHidden(row));
            QCOMPARE(table.item(row, FileListGrid::kNumberColumn)->text(), QString::number(row + 1));
        }
        QCOMPARE(list.checkedCount(), 3);
        QVERIFY(window.dialogs.messages.isEmpty());
    }

    // A trip of several kinds says so on its row, and lists its recordings in the order they
    // were recorded, not in the list's order of kinds.
    void tripOfSeveralKinds() {
        QTemporaryDir card;
        const char* kinds[] = {"rec", "evt", "rec", "emg"};
        QStringList fronts;
        for (int file = 0; file < 4; ++file) {
            const RecordingFiles written =
                test::writeSmallRecording(card.path(), kinds[file], at(7).addSecs(3 * file), 3);
            QVERIFY(written.ok());
            fronts << QFileInfo(written.front_path).fileName();
        }
        PlaybackWindow window;
        LibraryController& library = window.controllers().library();
        FileListGrid& list = library.fileList();
        QTableWidget& table = list.table();
        library.chooseFolder(card.path());
        // The list's own order: by kind.
        QCOMPARE(list.fileName(1), fronts[3]);
        window.windows.main().searchPage().ui().chkTrips->click();
        QCOMPARE(list.tripCount(), 1);
        QCOMPARE(table.item(0, FileListGrid::kKindColumn)->text(),
                 QStringLiteral("EMG \u00b7 EVT \u00b7 NOR"));
        list.toggleTrip(0);
        for (int file = 0; file < 4; ++file) {
            QCOMPARE(table.item(1 + file, FileListGrid::kNameColumn)->text(), fronts[file]);
            QCOMPARE(list.fileName(1 + file), fronts[file]);
        }
        QTest::qWait(50);
        if (const QString folder = qEnvironmentVariable("TREVANO_SCREENSHOT_DIR"); !folder.isEmpty())
            window.windows.main().grab().save(QDir(folder).filePath("trip-rows.png"));
    }

    // Nothing of the window lies over the rear view's picture, in any of its sizes.
    void nothingCoversTheRearView() {
        PlaybackWindow window;
        MainWindow& main = window.windows.main();
        window.controllers().library().chooseFolder(card_.path());
        window.controllers().library().fileList().setAllChecked(true);
        window.controllers().library().asgrdFileListDblClickCell(1, 2);
        QTRY_COMPARE_WITH_TIMEOUT(window.playback().player().state(), PlaybackState::Playing, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(window.rearView().currentFrameTimeMs() > 300, 5000);
        window.ui().btnCtrlPause->click();
        QTest::qWait(300);
        QWidget* rear = window.ui().pnlSubView;
        // The pixels of the rear view that something else in the window covers. A paused
        // picture is drawn again at a new view size a moment after a layout change, so
        // the count is taken until both grabs show the same picture.
        const auto covered_pixels = [&] {
            const QImage in_window = main.grab(QRect(rear->mapTo(&main, QPoint(0, 0)), rear->size()))
                                         .toImage()
                                         .convertToFormat(QImage::Format_RGB32);
            const QImage own = rear->grab().toImage().convertToFormat(QImage::Format_RGB32);
            if (in_window.size() != own.size())
                return -1;
            // The guide line between the views may cross the rear view while that is
            // moved over the front one; it is drawn there on purpose.
            QWidget* guide = main.ui().ViewIGuide_Shp;
            const QRect guide_in_rear =
                guide->isVisible() ? guide->geometry().translated(-rear->pos()) : QRect();
            int covered = 0;
            for (int y = 0; y < own.height(); ++y)
                for (int x = 0; x < own.width(); ++x)
                    covered += in_window.pixel(x, y) != own.pixel(x, y) && !guide_in_rear.contains(x, y);
            return covered;
        };
        // A machine busy with other work may take seconds to draw the paused picture again.
        for (int layout = 0; layout < 3; ++layout) {
            QTRY_COMPARE_WITH_TIMEOUT(covered_pixels(), 0, 10000);
            window.controllers().viewLayout().pnlSubViewDblClick();
        }
        QVERIFY(main.ui().Shape1->isHidden());
        QVERIFY(main.ui().Shape3->isHidden());
    }

    // A 16:9 picture in a 4:3 view keeps its shape, with black bars above and below;
    // the 4:3 rear picture fills its 4:3 view.
    void picturesKeepTheirShape() {
        PlaybackWindow window;
        window.controllers().opener().openFile(wide_pair_.front_path);
        QTRY_COMPARE_WITH_TIMEOUT(window.playback().player().state(), PlaybackState::Playing, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(window.rearView().currentFrameTimeMs() > 300, 5000);
        window.ui().btnCtrlPause->click();
        for (int layout = 0; layout < 3; ++layout) {
            QTest::qWait(300); // the paused pictures follow a new view size
            VideoView& front = window.frontView();
            const QRect shown = paintedPicture(front);
            const double shape = double(shown.width()) / shown.height();
            QVERIFY2(std::abs(shape / (16.0 / 9) - 1) < 0.01, qPrintable(QStringLiteral("%1x%2 in %3x%4")
                                                                             .arg(shown.width())
                                                                             .arg(shown.height())
                                                                             .arg(front.width())
                                                                             .arg(front.height())));
            if (double(front.width()) / front.height() < 16.0 / 9 - 0.05) {
                QVERIFY(shown.top() > 5); // black bars above and below
                QCOMPARE(shown.width(), front.width());
                QVERIFY(std::abs((front.height() - shown.bottom() - 1) - shown.top()) <= 1);
            }
            const QRect rear_shown = paintedPicture(window.rearView());
            QVERIFY(std::abs(double(rear_shown.width()) / rear_shown.height() / (4.0 / 3) - 1) < 0.01);
            window.controllers().viewLayout().pnlMainViewDblClick();
            window.controllers().viewLayout().pnlSubViewDblClick();
        }
    }

    // Screen Print saves the paused pictures at the recording's own size, while the
    // player converts them only to the smaller views' sizes for the screen.
    void screenPrintSavesTheRecordingsOwnSize() {
        PlaybackWindow window;
        window.controllers().opener().openFile(hd_pair_.front_path);
        QTRY_COMPARE_WITH_TIMEOUT(window.playback().player().state(), PlaybackState::Playing, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(window.rearView().currentFrameTimeMs() > 300, 5000);
        window.ui().btnCtrlPause->click();
        QTest::qWait(300); // the last pictures on their way are shown
        const QSize front_size(1280, 720);
        const QSize rear_size(640, 480);
        QVERIFY(window.frontView().width() < front_size.width());
        QVERIFY(window.rearView().width() < rear_size.width());
        QVERIFY(window.frontView().currentFrame().width() <= window.frontView().width());
        QVERIFY(window.rearView().currentFrame().width() <= window.rearView().width());

        window.dialogs.modal_handler = [](QDialog*) { return 0; };
        window.ui().btnMImagePrint->click();
        ScreenPrintWindow& print = window.windows.imagePrint();
        QCOMPARE(print.frontPicture().size(), front_size);
        QCOMPARE(print.rearPicture().size(), rear_size);
        QTemporaryDir out;
        window.dialogs.file_answers << QDir(out.path()).filePath(QStringLiteral("shot.jpg"));
        window.dialogs.selected_filter_answers << QStringLiteral("JPEG Image File (*.jpg)");
        print.ui().btnSPSaveImage->click();
        QCOMPARE(QImageReader(QDir(out.path()).filePath(QStringLiteral("shot_1.jpg"))).size(), front_size);
        QCOMPARE(QImageReader(QDir(out.path()).filePath(QStringLiteral("shot_2.jpg"))).size(), rear_size);
        // The pictures on screen stay at the views' sizes.
        QVERIFY(window.frontView().currentFrame().width() <= window.frontView().width());
    }

    // The word beside the search page's speed threshold follows the unit picked on the
    // information page.
    void searchPageSpeedUnitFollowsTheChosenUnit() {
        QSettings().remove(QStringLiteral("Display/SpeedUnit"));
        PlaybackWindow window;
        QLabel* label = window.windows.main().searchPage().ui().lblSpeedUnit;
        QComboBox* units = window.info().cmbSpeedUnit;
        QCOMPARE(label->text(), QStringLiteral("mph"));
        units->setCurrentIndex(units->findText(QStringLiteral("km/h")));
        QCOMPARE(label->text(), QStringLiteral("km/h"));
        units->setCurrentIndex(units->findText(QStringLiteral("mph")));
        QCOMPARE(label->text(), QStringLiteral("mph"));
        QSettings().remove(QStringLiteral("Display/SpeedUnit"));
    }

    // Stop takes every read-out back to the start with the picture: the clock, the bar,
    // the speed, the date and position of the first second (no fix yet in these
    // recordings), the first g values and the marker where the opening put it.
    void stopShowsTheStartEverywhere() {
        PlaybackWindow window;
        Ui::InfoPage& info = window.info();
        window.controllers().opener().openFile(long_pair_.front_path);
        QTRY_VERIFY_WITH_TIMEOUT(window.progress() > 4300, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(info.lblInfo_Latitude->text() != GpsSecondReadout::kDataNotValid, 3000);
        const QString date_while_playing = info.lblInfo_Time->text();
        QVERIFY(date_while_playing != GpsSecondReadout::kDataNotValid);

        window.ui().btnCtrlStop->click();
        QVERIFY(window.showsPlay());
        QTest::qWait(300); // reports under way when Stop was pressed
        QCOMPARE(window.progress(), 0);
        QCOMPARE(info.lblMovieCurrentTime->text(), QStringLiteral("00:00:00"));
        QCOMPARE(window.playback().timeText(), QStringLiteral("00:00:00"));
        QCOMPARE(window.ui().AdvSmoothLedLabel1->intValue(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(window.frontView().currentFrameTimeMs() < 100, 3000);
        QCOMPARE(info.lblInfo_Time->text(), GpsSecondReadout::kDataNotValid);
        QCOMPARE(info.lblInfo_Latitude->text(), GpsSecondReadout::kDataNotValid);
        QCOMPARE(info.lblInfo_Longitude->text(), GpsSecondReadout::kDataNotValid);

        const SensorData& data = window.controllers().sensorData();
        // The G values of the picture at the start: the frame at 0 ms lies in the window of
        // the first sample and of the second (the lookup gives a frame at the very start the
        // second, whose window includes the first's time); Stop shows the first until that
        // picture's report comes through the queue.
        QStringList start_texts;
        for (size_t i = 0; i < data.store.sampleCount() && start_texts.size() < 2; ++i)
            if (data.store.slot(i).data[0] == SensorSampleFormat::kGSensorKind)
                start_texts << AccelerationReadout::text(
                    AccelerationReadout::valueForCount(
                        data.store.slot(i).data[SensorSampleFormat::kAxisXOffset]),
                    DecimalCommaMode::Point);
        QCOMPARE(start_texts.size(), 2);
        QTRY_VERIFY2_WITH_TIMEOUT(start_texts.contains(info.lblGX->text()),
                                  qPrintable(info.lblGX->text() + " / " + start_texts.join(", ")), 3000);
        const auto first_fix = std::find_if(data.gps.begin(), data.gps.end(), [](const GpsInfo& gps) {
            return gps.isValid() && gps.latitude != 0;
        });
        QVERIFY(first_fix != data.gps.end());
        QCOMPARE(window.controllers().sensor().mapPosition().latitude, first_fix->latitude);
        QCOMPARE(window.controllers().sensor().mapPosition().longitude, first_fix->longitude);
    }

    // At the end the last picture stays, the clock and the bar show the end and the
    // button offers Play, which starts the recording over.
    void endOfRecordingKeepsTheEnd() {
        PlaybackWindow window;
        window.controllers().opener().openFile(two_view_file_.front_path);
        QTRY_VERIFY_WITH_TIMEOUT(window.showsPlay(), 15000);
        QTest::qWait(300); // anything that would move the picture or the read-outs again
        QCOMPARE(window.info().lblMoviePlayEndTime->text(), QStringLiteral("00:00:04"));
        QCOMPARE(window.info().lblMovieCurrentTime->text(), QStringLiteral("00:00:04"));
        QCOMPARE(window.playback().timeText(), QStringLiteral("00:00:04"));
        QCOMPARE(window.progress(), window.info().trbarProgress->maximum());
        QVERIFY(window.progress() >= 3700);
        QVERIFY2(window.frontView().currentFrameTimeMs() >= 3800,
                 qPrintable(QString::number(window.frontView().currentFrameTimeMs())));
        QVERIFY(window.rearView().currentFrameTimeMs() >= 3800);

        window.ui().btnCtrlPlay->click();
        QVERIFY(!window.showsPlay());
        QTRY_VERIFY_WITH_TIMEOUT(window.frontView().currentFrameTimeMs() < 2000, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(window.progress() > 300 && window.progress() < 3000, 5000);
    }
};

QTEST_MAIN(TestMainWindowPlayback)
#include "tst_main_window_playback.moc"
