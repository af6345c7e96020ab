/*
 * Checks how what the playback window plays becomes a clip export request. The static
 * ClipRequestBuilder helpers (range from the marks, default file name, role of a view) are tested
 * directly against data rows. An end-to-end case opens a recording, sets the marks and the sound
 * view, and answers the export dialog through a scripted modal handler. The request is then caught
 * by an exporter that only records it. initTestCase must run first: it points QSettings at a
 * temporary folder and writes the pair, the two-track file and the three-file trip that the later
 * tests open.
 */
#include "app/MainWindowControllers.h"
#include "app/ProgramWindows.h"
#include "gui/export/ClipExportController.h"
#include "gui/export/ClipExportDialog.h"
#include "gui/export/ClipRangeMarks.h"
#include "gui/export/ClipRequestBuilder.h"
#include "gui/playback/PlaybackController.h"
#include "gui/playback/RecordingOpener.h"
#include "gui/sensor/SpeedUnitSetting.h"
#include "ui_ClipExportDialog.h"
#include "ui_InfoPage.h"
#include "ui_MainWindow.h"

#include "PlaybackWindowFixture.h"
#include "RecordingFixtures.h"
#include "ScriptedUserDialogs.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <optional>

using namespace trevano;
using test::at;
using test::PlaybackWindow;

namespace {

// Three files of one drive under a card's names that say the camera and the time
// ("..._001F.MP4", "..._002R.MP4"), front and rear, 3 s each; the fronts' paths.
QStringList writeTrip(const QString& movie) {
    QStringList fronts;
    QDir().mkpath(movie);
    for (int file = 0; file < 3; ++file) {
        // Each file starts 3 s after the one before it: file 0 at at(7), file 1 at +3 s, file 2 at
        // +6 s, so the trip's timeline is about 9 s long.
        const RecordingFiles written = test::writeSmallRecording(movie, "rec", at(7).addSecs(3 * file), 3);
        const QString stamp = at(7).addSecs(3 * file).toString("yyyy_MMdd_HHmmss");
        const QString front =
            QDir(movie).filePath(stamp + QStringLiteral("_%1F.MP4").arg(2 * file + 1, 3, 10, QChar('0')));
        const QString rear =
            QDir(movie).filePath(stamp + QStringLiteral("_%1R.MP4").arg(2 * file + 2, 3, 10, QChar('0')));
        // Any failed write or rename returns an empty list, which initTestCase catches by
        // requiring exactly 3 paths.
        if (!written.ok() || !QFile::rename(written.front_path, front) ||
            !QFile::rename(written.rear_path, rear))
            return {};
        fronts << front;
    }
    return fronts;
}

// Subtracts the smaller from the larger so the unsigned difference cannot wrap: near(9050, 9000,
// 100) gives 50 <= 100, true.
bool near(std::uint32_t a, std::uint32_t b, std::uint32_t tolerance) {
    return (a > b ? a - b : b - a) <= tolerance;
}

} // namespace

// Private slots run in declaration order after initTestCase; the fields hold the recordings it
// writes and the tests share.
class TestClipRequestBuilder : public QObject {
    Q_OBJECT

    QTemporaryDir card_;
    // Receives every QSettings file of the run, so saved choices such as the speed unit stay
    // inside the test.
    QTemporaryDir settings_dir_;
    // A front and rear file of one recording, 4 s long, under the card's "pair" folder.
    RecordingFiles pair_;
    // One file of the SingleFile layout whose two video tracks make the two views, which is why
    // the test expects its front path for both.
    RecordingFiles two_track_;
    // The three front paths from writeTrip, in timeline order.
    QStringList trip_fronts_;

private slots:
    void initTestCase() {
        QVERIFY(card_.isValid() && settings_dir_.isValid());
        // Both the native and the INI format are redirected, whichever one the code under test
        // uses.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_dir_.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings_dir_.path());
        QVERIFY(QDir().mkpath(card_.filePath("pair")) && QDir().mkpath(card_.filePath("single")));
        pair_ = test::writeSmallRecording(card_.filePath("pair"), "rec", at(1), 4);
        QVERIFY(pair_.ok());
        two_track_ =
            test::writeSmallRecording(card_.filePath("single"), "evt", at(2), 4, RecordingLayout::SingleFile);
        QVERIFY(two_track_.ok());
        trip_fronts_ = writeTrip(card_.filePath("trip/DCIM/Movie"));
        QCOMPARE(trip_fronts_.size(), 3);
    }

    void rangeFromTheMarks_data() {
        QTest::addColumn<int>("start"); // -1: no mark
        QTest::addColumn<int>("end");   // -1: no mark
        QTest::addColumn<unsigned>("from_ms");
        QTest::addColumn<unsigned>("to_ms");
        // The timeline is 60000 ms: a missing start becomes 0, a missing end becomes 60000, and an
        // end past it is cut back (90000 to 60000).
        QTest::newRow("no marks: the whole timeline") << -1 << -1 << 0u << 60000u;
        QTest::newRow("both") << 12000 << 42000 << 12000u << 42000u;
        QTest::newRow("start only: to the end") << 12000 << -1 << 12000u << 60000u;
        QTest::newRow("end only: from the start") << -1 << 42000 << 0u << 42000u;
        QTest::newRow("past the end") << 12000 << 90000 << 12000u << 60000u;
    }

    void rangeFromTheMarks() {
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(unsigned, from_ms);
        QFETCH(unsigned, to_ms);
        const auto mark = [](int ms) {
            // Maps the -1 of the data rows to no mark, and any other value to a mark at that
            // millisecond.
            return ms < 0 ? std::nullopt : std::optional<std::uint32_t>(static_cast<std::uint32_t>(ms));
        };
        const ClipRequestBuilder::Range range = ClipRequestBuilder::rangeOf(mark(start), mark(end), 60000);
        QCOMPARE(range.from_ms, from_ms);
        QCOMPARE(range.to_ms, to_ms);
    }

    void defaultNames_data() {
        QTest::addColumn<QString>("first_file");
        QTest::addColumn<unsigned>("from_ms");
        QTest::addColumn<unsigned>("to_ms");
        QTest::addColumn<QString>("name");
        // Name pattern: base name of the first file, "_clip_", then start and end, each formatted
        // on its own as minutes-seconds with seconds truncated (4500 ms gives 00-04), with hours
        // added only past an hour: 3590000 ms is 59-50, 3725000 ms is 01-02-05.
        QTest::newRow("camera's name") << "/card/2014_1023_081204_001F.MP4" << 12000u << 42000u
                                       << "2014_1023_081204_001F_clip_00-12_00-42.mp4";
        QTest::newRow("recorder's name")
            << "/card/rec_141023_081204_1.mp4" << 0u << 4500u << "rec_141023_081204_1_clip_00-00_00-04.mp4";
        QTest::newRow("past an hour")
            << "/card/trip.mp4" << 3590000u << 3725000u << "trip_clip_59-50_01-02-05.mp4";
    }

    void defaultNames() {
        QFETCH(QString, first_file);
        QFETCH(unsigned, from_ms);
        QFETCH(unsigned, to_ms);
        QFETCH(QString, name);
        QCOMPARE(ClipRequestBuilder::defaultFileName(ViewSource{first_file}, {from_ms, to_ms}), name);
    }

    void roles_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("second_track");
        QTest::addColumn<QString>("role");
        // A recorder's name ends in _1 for front and _2 for rear, a camera's in F or R; a view
        // from the second video track is rear even when its file ends in _1.
        QTest::newRow("recorder's front") << "/c/rec_141023_081204_1.mp4" << false << "front";
        QTest::newRow("recorder's rear") << "/c/rec_141023_081204_2.mp4" << false << "rear";
        QTest::newRow("second track") << "/c/evt_141023_081204_1.mp4" << true << "rear";
        QTest::newRow("camera's front") << "/c/DCIM/Movie/2014_1023_081204_001F.MP4" << false << "front";
        QTest::newRow("camera's rear") << "/c/DCIM/Movie/2014_1023_081204_002R.MP4" << false << "rear";
    }

    void roles() {
        QFETCH(QString, file);
        QFETCH(bool, second_track);
        QFETCH(QString, role);
        const ViewSource view{file, second_track ? VideoTrackChoice::SecondVideoTrack
                                                 : VideoTrackChoice::FirstVideoTrack};
        QCOMPARE(ClipRequestBuilder::roleOf(view), role);
    }

    void twoViewsOfOneCameraGetNamesOfTheirOwn() {
        ClipPlayingState playing;
        // Both names end in _1, so both views are fronts; the second gets "front2" so no two views
        // share a role name.
        playing.views = {ViewSource{"/c/a_1.mp4"}, ViewSource{"/c/b_1.mp4"}};
        playing.duration_ms = 5000;
        const ClipRequest request = ClipRequestBuilder::build(playing, {0, 5000}, {});
        QCOMPARE(request.views.size(), std::size_t(2));
        QCOMPARE(request.views[0].role_name, QStringLiteral("front"));
        QCOMPARE(request.views[1].role_name, QStringLiteral("front2"));
        // With one file per view, the part's duration is the whole playing duration.
        QCOMPARE(request.views[1].parts[0].duration_ms, 5000u);
    }

    // What plays becomes the exporter's request, through the button, the dialog and the
    // wiring: views, parts, roles, range, main and sound view, the settings of the overlay.
    void theRequestOfWhatPlays_data() {
        QTest::addColumn<QString>("what"); // "pair", "two tracks", "trip"
        QTest::addColumn<QStringList>("roles");
        QTest::addColumn<QList<int>>("tracks");
        QTest::addColumn<int>("parts"); // of every view
        QTest::addColumn<unsigned>("duration_ms");
        QTest::addColumn<QDateTime>("timeline_start");
        // The trip expects 3 parts per view totalling about 9000 ms, and a timeline that starts at
        // the first file's time at(7), though playback starts from the second file.
        QTest::newRow("pair") << "pair" << QStringList{"front", "rear"} << QList<int>{0, 0} << 1 << 4000u
                              << at(1);
        QTest::newRow("two tracks") << "two tracks" << QStringList{"front", "rear"} << QList<int>{0, 1} << 1
                                    << 4000u << at(2);
        QTest::newRow("trip") << "trip" << QStringList{"front", "rear"} << QList<int>{0, 0} << 3 << 9000u
                              << at(7);
    }

    void theRequestOfWhatPlays() {
        QFETCH(QString, what);
        QFETCH(QStringList, roles);
        QFETCH(QList<int>, tracks);
        QFETCH(int, parts);
        QFETCH(unsigned, duration_ms);
        QFETCH(QDateTime, timeline_start);

        // The request's speed unit comes from this saved setting.
        SpeedUnitSetting::save(SpeedUnit::KilometresPerHour);
        PlaybackWindow window;
        std::optional<ClipRequest> asked;
        // Returning Cancelled keeps the export from writing anything; the request itself is kept
        // in asked.
        window.controllers().clipExport().setExporter(
            [&asked](const ClipRequest& request, const ClipProgressReport&, const ClipCancelFlag&) {
                asked = request;
                return ClipExportResult{ClipExportStatus::Cancelled, {}, {}};
            });
        QStringList first_files;
        if (what == "pair") {
            window.controllers().opener().openFile(pair_.front_path);
            first_files = {pair_.front_path, pair_.rear_path};
        } else if (what == "two tracks") {
            // Set before opening, so the single file opens as two views, one per video track.
            window.windows.main().state().two_video = true;
            window.controllers().opener().openFile(two_track_.front_path);
            first_files = {two_track_.front_path, two_track_.front_path};
        } else {
            window.controllers().opener().playTrip(trip_fronts_[1]);
            // Playing from the middle file still yields the whole trip; its rear is found by
            // writeTrip's numbering, 001F to 002R.
            first_files = {trip_fronts_[0], QString(trip_fronts_[0]).replace("001F", "002R")};
        }
        QTRY_COMPARE_WITH_TIMEOUT(window.playback().player().state(), PlaybackState::Playing, 10000);
        QCOMPARE(window.playback().player().viewCount(), 2);
        // The rear view's sound.
        window.playback().setSoundView(1);
        // 1000 and 2500 ms give the request's range and the name part 00-01_00-02, since 2500 ms
        // truncates to 2 s.
        window.controllers().clipMarks().setMark(RangeMark::Start, 1000);
        window.controllers().clipMarks().setMark(RangeMark::End, 2500);

        QString dialog_name;
        // Any other dialog gets 0; the clip dialog's proposed name is read before anything
        // changes, then picture-in-picture and the overlay are chosen and the dialog is accepted.
        window.dialogs.modal_handler = [&dialog_name](QDialog* dialog) {
            auto* clip = qobject_cast<ClipExportDialog*>(dialog);
            if (!clip)
                return 0;
            dialog_name = clip->ui().edtName->text();
            clip->ui().rbtPictureInPicture->setChecked(true);
            clip->ui().chkOverlay->setChecked(true);
            return int(QDialog::Accepted);
        };
        window.ui().btnExportClip->click();
        // The export runs asynchronously: wait for the request, then for the controller to stop,
        // so the window is not destroyed while it runs.
        QTRY_VERIFY_WITH_TIMEOUT(asked.has_value(), 5000);
        QTRY_VERIFY(!window.controllers().clipExport().running());

        const ClipRequest& request = *asked;
        QCOMPARE(int(request.views.size()), roles.size());
        for (int view = 0; view < roles.size(); ++view) {
            const ClipView& clip_view = request.views[std::size_t(view)];
            QCOMPARE(clip_view.role_name, roles[view]);
            QCOMPARE(clip_view.video_track, tracks[view]);
            QCOMPARE(int(clip_view.parts.size()), parts);
            QCOMPARE(clip_view.parts.front().path, first_files[view]);
            std::uint32_t total = 0;
            for (const ClipViewPart& part : clip_view.parts)
                total += part.duration_ms;
            // Allows 100 ms of slack because the written files' durations need not add up to
            // exactly 3 s each.
            QVERIFY2(near(total, duration_ms, 100), qPrintable(QString::number(total)));
        }
        QCOMPARE(request.from_ms, 1000u);
        QCOMPARE(request.to_ms, 2500u);
        QCOMPARE(request.main_view, 0);
        QCOMPARE(request.sound_view, 1);
        QCOMPARE(request.layout, ClipLayout::PictureInPicture);
        // The handler never touches the quality control, so Exact is what the dialog offers
        // unchanged.
        QCOMPARE(request.quality, ClipQuality::Exact);
        QCOMPARE(request.overlay, ClipOverlay::On);
        QCOMPARE(request.speed_unit, SpeedUnit::KilometresPerHour);
        QCOMPARE(request.timeline_start, timeline_start);
        QVERIFY(!request.map_tiles.isEmpty());
        // Beside the first file, named after it and the range.
        const QString expected_name =
            QFileInfo(first_files[0]).completeBaseName() + QStringLiteral("_clip_00-01_00-02.mp4");
        QCOMPARE(dialog_name, expected_name);
        // The output goes into the folder of the first view's first file, under the name the
        // dialog proposed.
        QCOMPARE(request.output_path, QFileInfo(first_files[0]).absoluteDir().filePath(expected_name));
    }

    void nothingPlaysNothingToExport() {
        PlaybackWindow window;
        bool exported = false;
        window.controllers().clipExport().setExporter(
            [&exported](const ClipRequest&, const ClipProgressReport&, const ClipCancelFlag&) {
                exported = true;
                return ClipExportResult{};
            });
        // Ctrl+E with nothing open must give exactly one message, no modal dialog, and no call to
        // the exporter.
        QTest::keyClick(&window.windows.main(), Qt::Key_E, Qt::ControlModifier);
        QCOMPARE(window.dialogs.messages.size(), 1);
        QVERIFY(window.dialogs.messages[0].text.contains(QStringLiteral("Open a recording")));
        QVERIFY(window.dialogs.modal_dialogs.isEmpty());
        QVERIFY(!exported);
    }
};

QTEST_MAIN(TestClipRequestBuilder)
#include "tst_clip_request_builder.moc"
