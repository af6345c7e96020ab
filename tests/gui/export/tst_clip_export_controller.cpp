/*
 * Drives the clip export controller through a playback window fixture, with the exporter replaced
 * by scripted functions or by the real exporter. Each playback test opens the small recording
 * written once in initTestCase. It then marks 1000 to 3000 ms through playAndMark and clicks the
 * export button, whose dialog the scripted modal handler accepts unchanged. The controller's
 * finished signal carries a ClipExportResult, which a QSignalSpy catches; the tests then check the
 * progress window, the export button and the messages recorded by ScriptedUserDialogs. SlowExport
 * shares its counters with the running export through a shared_ptr, so they can still be read
 * after the window that ran it is gone.
 */
#include "app/MainWindowControllers.h"
#include "app/ProgramWindows.h"
#include "export/ClipExporter.h"
#include "gui/export/ClipExportController.h"
#include "gui/export/ClipExportDialog.h"
#include "gui/export/ClipExportProgressWindow.h"
#include "gui/export/ClipRangeMarks.h"
#include "gui/playback/PlaybackController.h"
#include "ui_ClipExportDialog.h"
#include "ui_ClipExportProgressWindow.h"
#include "ui_InfoPage.h"
#include "ui_MainWindow.h"

#include "PlaybackWindowFixture.h"
#include "RecordingFixtures.h"
#include "ScriptedUserDialogs.h"

#include <QAction>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace trevano;
using test::at;
using test::PlaybackWindow;

// Lets ClipExportResult travel in a QVariant, which QSignalSpy needs to record the finished
// signal's argument and which value<>() needs to read it back.
Q_DECLARE_METATYPE(trevano::ClipExportResult)

namespace {

// An export that takes its time: it reports a fortieth more of the clip every step (up to
// all of it) until its steps are done, or until it is cancelled; what it saw is kept for
// the test.
struct SlowExport {
    // Counters that the export writes and the test reads from another thread, hence atomics.
    struct Seen {
        std::atomic<int> reports{0};
        std::atomic<bool> cancelled{false};
        std::atomic<bool> returned{false};
    };
    // Shared, so the lambda's copy and the test's SlowExport see the same counters, and the
    // counters outlive a window destroyed mid-export.
    std::shared_ptr<Seen> seen = std::make_shared<Seen>();
    // With 1000 steps of 60 ms, an unbroken run lasts a minute, so in these tests only
    // cancellation ends it.
    std::chrono::milliseconds step{60};
    int steps = 1000; // far longer than any test waits, unless it says otherwise
    QStringList files;

    // Captures copies of the settings, so changes made to this SlowExport later do not reach an
    // export already started.
    ClipExportController::ExportFunction function() const {
        return [seen = seen, step = step, steps = steps, files = files](const ClipRequest& request,
                                                                        const ClipProgressReport& report,
                                                                        const ClipCancelFlag& cancel) {
            // Clip length in ms: for the marks playAndMark sets, 3000 - 1000 = 2000.
            const std::uint32_t total = request.to_ms - request.from_ms;
            ClipExportResult result;
            for (int done = 1; done <= steps; ++done) {
                // The flag is checked before each step's sleep, so a cancel is seen within about
                // one step.
                if (cancel.load()) {
                    seen->cancelled = true;
                    result.status = ClipExportStatus::Cancelled;
                    seen->returned = true;
                    return result;
                }
                std::this_thread::sleep_for(step);
                // Each step reports done/40 of the length: with 2000 ms, step 1 reports 50, step
                // 20 reports 1000, and step 40 onwards reports 2000, held there by the min.
                report(std::min<std::uint32_t>(total, total * static_cast<std::uint32_t>(done) / 40), total);
                // Counted after the report, so reports > 0 means at least one progress report has
                // gone out.
                ++seen->reports;
            }
            result.status = ClipExportStatus::Written;
            result.written_files = files;
            seen->returned = true;
            return result;
        };
    }
};

// Accepts the export dialog as it is.
int acceptClipDialog(QDialog* dialog) {
    // Accepted for the export dialog; 0, a rejection, for any other modal dialog.
    return qobject_cast<ClipExportDialog*>(dialog) ? int(QDialog::Accepted) : 0;
}

} // namespace

class TestClipExportController : public QObject {
    Q_OBJECT

    QTemporaryDir card_;
    QTemporaryDir settings_dir_;
    RecordingFiles pair_;

    // Returns false when the views do not open, so callers can QVERIFY it; the marks give a 2000
    // ms clip that the file name shows as 00-01 to 00-03.
    static bool playAndMark(PlaybackWindow& window, const RecordingFiles& pair) {
        if (!window.openViewsAndWait({pair.front_path, pair.rear_path}))
            return false;
        window.controllers().clipMarks().setMark(RangeMark::Start, 1000);
        window.controllers().clipMarks().setMark(RangeMark::End, 3000);
        window.dialogs.modal_handler = acceptClipDialog;
        return true;
    }

private slots:
    void initTestCase() {
        qRegisterMetaType<ClipExportResult>();
        QVERIFY(card_.isValid() && settings_dir_.isValid());
        // Settings go to a temporary folder, so the tests neither read nor change the user's own.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_dir_.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings_dir_.path());
        // An 8-second recording, written once and shared by every test.
        pair_ = test::writeSmallRecording(card_.path(), "rec", at(1), 8);
        QVERIFY(pair_.ok());
    }

    void timeLeftFromTheRateSoFar_data() {
        QTest::addColumn<unsigned>("done_ms");
        QTest::addColumn<unsigned>("total_ms");
        QTest::addColumn<qint64>("elapsed_ms");
        QTest::addColumn<QString>("text");
        // Too little done to judge the rate: no text at all.
        QTest::newRow("too early to say") << 100u << 30000u << qint64(1000) << "";
        // 15000 of 30000 ms done in 10 s leaves 15000 ms, which at the same rate takes 10 s.
        QTest::newRow("half in 10 s") << 15000u << 30000u << qint64(10000) << "about 10 s left";
        // 3000 ms done in 10 s leaves 27000 ms, which takes 90 s, shown in minutes and seconds.
        QTest::newRow("a tenth in 10 s") << 3000u << 30000u << qint64(10000) << "about 1 min 30 s left";
        // 1000 of 600000 ms done in 10 s leaves 599000 ms, which takes 5990 s or 1 h 39 min 50 s;
        // past an hour the seconds are left off.
        QTest::newRow("slow") << 1000u << 600000u << qint64(10000) << "about 1 h 39 min left";
        // Nothing left gives 0 s, not an empty text.
        QTest::newRow("done") << 30000u << 30000u << qint64(10000) << "about 0 s left";
    }

    void timeLeftFromTheRateSoFar() {
        QFETCH(unsigned, done_ms);
        QFETCH(unsigned, total_ms);
        QFETCH(qint64, elapsed_ms);
        QFETCH(QString, text);
        QCOMPARE(ClipExportProgressWindow::timeLeftText(done_ms, total_ms, elapsed_ms), text);
    }

    // The export runs beside playback: the progress window moves, the viewer plays on,
    // the button says one export runs, and Cancel stops it without a word.
    void progressMovesWhileThePlayerPlaysAndCancelStopsIt() {
        PlaybackWindow window;
        QVERIFY(playAndMark(window, pair_));
        ClipExportController& exports = window.controllers().clipExport();
        SlowExport slow;
        exports.setExporter(slow.function());
        QSignalSpy finished(&exports, &ClipExportController::finished);

        // The click goes through the dialog, which playAndMark's handler accepts, and the export
        // starts at once.
        window.ui().btnExportClip->click();
        QVERIFY(exports.running());
        ClipExportProgressWindow& progress = exports.progressWindow();
        QVERIFY(progress.isVisible());
        QVERIFY(!progress.isModal());
        // Over the middle of the main window, not in a corner of the screen.
        const QPoint off_centre =
            progress.frameGeometry().center() - window.windows.main().frameGeometry().center();
        // Within 2 px of the main window's centre, counting both axes; the offset is printed on
        // failure.
        QVERIFY2(off_centre.manhattanLength() <= 2,
                 qPrintable(QStringLiteral("%1, %2").arg(off_centre.x()).arg(off_centre.y())));
        // The proposed name ends with the marks, 1000 and 3000 ms, in minutes and seconds.
        QVERIFY(progress.ui().lblFile->text().endsWith(QStringLiteral("_clip_00-01_00-03.mp4")));
        QVERIFY(!window.ui().btnExportClip->isEnabled());
        QCOMPARE(window.ui().btnExportClip->text(), QStringLiteral("Exporting…"));

        // Taken while the export runs, to show that playback advances during it.
        const std::uint32_t position_before = window.playback().player().positionMs();
        // Two rises of the bar, so progress is seen to move and not only to start.
        QTRY_VERIFY_WITH_TIMEOUT(progress.ui().prgExport->value() > 0, 5000);
        const int first_value = progress.ui().prgExport->value();
        QTRY_VERIFY_WITH_TIMEOUT(progress.ui().prgExport->value() > first_value, 5000);
        // The time-left label fills in once the rate can be judged, as timeLeftText allows.
        QTRY_VERIFY_WITH_TIMEOUT(progress.ui().lblTimeLeft->text().endsWith(QStringLiteral("left")), 5000);
        // The viewer keeps playing meanwhile.
        QCOMPARE(window.playback().player().state(), PlaybackState::Playing);
        QVERIFY(window.playback().player().positionMs() > position_before);
        // Screenshots are saved only when the screenshot folder variable is set.
        if (qEnvironmentVariableIsSet("TREVANO_SHOTS")) {
            progress.grab().save(qEnvironmentVariable("TREVANO_SHOTS") + "/progress.png");
            window.windows.main().grab().save(qEnvironmentVariable("TREVANO_SHOTS") +
                                              "/exporting-window.png");
        }

        // A second export waits for this one.
        QAction* export_action = window.windows.main().findChild<QAction*>("actExportClip");
        QVERIFY(export_action);
        QCOMPARE(export_action->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_E));
        // The shortcut is checked and the action triggered: no dialog opens while an export runs,
        // and one message says why.
        const int dialogs_before = window.dialogs.modal_dialogs.size();
        export_action->trigger();
        QCOMPARE(window.dialogs.modal_dialogs.size(), dialogs_before);
        QCOMPARE(window.dialogs.messages.size(), 1);
        QVERIFY(window.dialogs.messages[0].text.contains(QStringLiteral("being exported")));

        // Cancel sets the flag that the export reads before each step; finished arrives later,
        // hence the wait.
        progress.ui().btnCancelExport->click();
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 5000);
        QVERIFY(slow.seen->cancelled);
        QCOMPARE(finished[0][0].value<ClipExportResult>().status, ClipExportStatus::Cancelled);
        QVERIFY(!exports.running());
        QVERIFY(!progress.isVisible());
        QVERIFY(window.ui().btnExportClip->isEnabled());
        QCOMPARE(window.ui().btnExportClip->text(), QStringLiteral("Export clip"));
        // Nothing is left and nothing more is said.
        QCOMPARE(window.dialogs.messages.size(), 1);
    }

    void theEndIsTold_data() {
        QTest::addColumn<bool>("written");
        QTest::newRow("written") << true;
        QTest::newRow("failed") << false;
    }

    void theEndIsTold() {
        QFETCH(bool, written);
        PlaybackWindow window;
        QVERIFY(playAndMark(window, pair_));
        ClipExportController& exports = window.controllers().clipExport();
        exports.setExporter(
            [written](const ClipRequest& request, const ClipProgressReport& report, const ClipCancelFlag&) {
                report(request.to_ms - request.from_ms, request.to_ms - request.from_ms);
                if (written)
                    return ClipExportResult{ClipExportStatus::Written,
                                            {QString(request.output_path).replace(".mp4", "_front.mp4"),
                                             QString(request.output_path).replace(".mp4", "_rear.mp4")},
                                            {}};
                return ClipExportResult{
                    ClipExportStatus::Failed, {}, QStringLiteral("/x/clip.mp4: No space left")};
            });
        QSignalSpy finished(&exports, &ClipExportController::finished);
        window.ui().btnExportClip->click();
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 5000);
        // One message either way, naming the files or the failure.
        QCOMPARE(window.dialogs.messages.size(), 1);
        const ScriptedUserDialogs::Message& message = window.dialogs.messages[0];
        if (written) {
            QCOMPARE(message.kind, MessageKind::Information);
            // Both files appear in the order returned, each on its own line.
            QVERIFY2(message.text.contains(QStringLiteral("rec_141023_120100_1_clip_00-01_00-03_front.mp4\n"
                                                          "rec_141023_120100_1_clip_00-01_00-03_rear.mp4")),
                     qPrintable(message.text));
            // The folder is shown with the platform's separators.
            QVERIFY(
                message.text.contains(QDir::toNativeSeparators(QFileInfo(pair_.front_path).absolutePath())));
        } else {
            QCOMPARE(message.kind, MessageKind::Error);
            QVERIFY(message.text.contains(QStringLiteral("/x/clip.mp4: No space left")));
            // Besides the error, the failure message names the file that was to be written.
            QVERIFY(message.text.contains(QStringLiteral("rec_141023_120100_1_clip_00-01_00-03.mp4")));
        }
        QVERIFY(!exports.progressWindow().isVisible());
    }

    void anExistingFileIsReplacedOnlyWhenTheUserSaysSo() {
        PlaybackWindow window;
        QVERIFY(playAndMark(window, pair_));
        // The name the dialog will propose for these marks, in the recording's folder.
        const QString existing =
            QFileInfo(pair_.front_path).absoluteDir().filePath("rec_141023_120100_1_clip_00-01_00-03.mp4");
        {
            // An empty file is enough to raise the question; closing the scope closes the file
            // before the export.
            QFile file(existing);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        int exports = 0;
        window.controllers().clipExport().setExporter(
            [&exports](const ClipRequest&, const ClipProgressReport&, const ClipCancelFlag&) {
                ++exports;
                // Cancelled, which the cancel test shows ends without any message.
                return ClipExportResult{ClipExportStatus::Cancelled, {}, {}};
            });
        // A No to the replace question: the export must not start.
        window.dialogs.question_answers.enqueue(QMessageBox::No);
        window.ui().btnExportClip->click();
        QCOMPARE(window.dialogs.questions.size(), 1);
        QVERIFY(window.dialogs.questions[0].contains(QStringLiteral("already exists")));
        QVERIFY(!window.controllers().clipExport().running());
        // A Yes: the export now runs, hence the QTRY wait for it to end.
        window.dialogs.question_answers.enqueue(QMessageBox::Yes);
        window.ui().btnExportClip->click();
        QTRY_VERIFY(!window.controllers().clipExport().running());
        QCOMPARE(exports, 1);
        // Removed so that later tests in this run are not asked about it.
        QFile::remove(existing);
    }

    // Closing the window mid-export stops the export and waits for it: no crash, no
    // message to a window that is gone.
    void closingTheWindowMidExportCancelsIt() {
        // Declared outside the window's scope, so its counters can be read after the window is
        // gone.
        SlowExport slow;
        {
            PlaybackWindow window;
            QVERIFY(playAndMark(window, pair_));
            window.controllers().clipExport().setExporter(slow.function());
            window.ui().btnExportClip->click();
            // Waits until the export is truly under way before closing.
            QTRY_VERIFY_WITH_TIMEOUT(slow.seen->reports > 0, 5000);
            window.windows.main().close();
            // The worker has been joined by the time the window has closed.
            QVERIFY(slow.seen->cancelled);
            QVERIFY(slow.seen->returned);
            QVERIFY(!window.controllers().clipExport().running());
            QVERIFY(window.dialogs.messages.isEmpty());
        }
        // And a window destroyed mid-export without being closed.
        SlowExport second;
        {
            PlaybackWindow window;
            QVERIFY(playAndMark(window, pair_));
            window.controllers().clipExport().setExporter(second.function());
            window.ui().btnExportClip->click();
            QTRY_VERIFY_WITH_TIMEOUT(second.seen->reports > 0, 5000);
        }
        // The window's destruction alone cancelled the export and waited for it to return.
        QVERIFY(second.seen->cancelled);
        QVERIFY(second.seen->returned);
        QTest::qWait(100); // any late queued report would land here
    }

    // Through the exporter itself. Until it writes clips it answers with its reason, which
    // must reach the user; once it writes them, the files it names must be there.
    void theRealExporterReachesTheUser() {
        PlaybackWindow window;
        QVERIFY(playAndMark(window, pair_));
        ClipExportController& exports = window.controllers().clipExport();
        // The real exporter; whether it can write clips here decides which branch below runs.
        exports.setExporter(&ClipExporter::exportClip);
        QSignalSpy finished(&exports, &ClipExportController::finished);
        window.ui().btnExportClip->click();
        // A real export may take long, hence two minutes.
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 120000);
        const ClipExportResult result = finished[0][0].value<ClipExportResult>();
        QCOMPARE(window.dialogs.messages.size(), 1);
        const ScriptedUserDialogs::Message& message = window.dialogs.messages[0];
        if (result.status == ClipExportStatus::Failed) {
            QCOMPARE(message.kind, MessageKind::Error);
            QVERIFY(!result.error.isEmpty());
            QVERIFY2(message.text.contains(result.error), qPrintable(message.text));
        } else {
            QCOMPARE(result.status, ClipExportStatus::Written);
            QCOMPARE(message.kind, MessageKind::Information);
            QVERIFY(!result.written_files.isEmpty());
            // Each named file must exist and be named in the message; it is removed afterwards.
            for (const QString& file : result.written_files) {
                QVERIFY2(QFileInfo(file).isFile(), qPrintable(file));
                QVERIFY(message.text.contains(QFileInfo(file).fileName()));
                QFile::remove(file);
            }
        }
    }
};

QTEST_MAIN(TestClipExportController)
#include "tst_clip_export_controller.moc"
