/*
 * Checks ClipExportDialog on its own, with ScriptedUserDialogs standing in for the folder picker.
 * Each test calls setUp with a range in ms, the number of views, a folder and a proposed name. It
 * then works the generated ui controls and reads the outcome back through choices(). Together the
 * tests show that choosing Fast disables and overrides the options that change the pictures, and
 * that one view forces a file per view. They also show how the range is written out, and that a
 * bad name or an empty folder disables OK and empties the output path.
 */
#include "gui/export/ClipExportDialog.h"
#include "ui_ClipExportDialog.h"

#include "ScriptedUserDialogs.h"

#include <QDir>
#include <QPushButton>
#include <QTest>

using namespace trevano;

class TestClipExportDialog : public QObject {
    Q_OBJECT

private slots:
    void fastTurnsOffWhatChangesThePictures() {
        ScriptedUserDialogs dialogs;
        ClipExportDialog dialog(dialogs);
        // A 30 s range over two views, so every layout can be offered.
        dialog.setUp({12000, 42000}, 2, QStringLiteral("/tmp"), QStringLiteral("clip.mp4"));
        auto& ui = dialog.ui();
        // Exact at first: everything can be chosen.
        QVERIFY(ui.rbtExact->isChecked());
        for (QWidget* control : std::initializer_list<QWidget*>{
                 ui.rbtSideBySide, ui.rbtPictureInPicture, ui.chkOverlay, ui.chkBlurFaces, ui.chkBlurPlates})
            QVERIFY2(control->isEnabled(), qPrintable(control->objectName()));
        ui.rbtPictureInPicture->setChecked(true);
        ui.chkOverlay->setChecked(true);
        ui.chkBlurFaces->setChecked(true);
        ui.chkBlurPlates->setChecked(true);
        ClipChoices choices = dialog.choices();
        QCOMPARE(choices.quality, ClipQuality::Exact);
        QCOMPARE(choices.layout, ClipLayout::PictureInPicture);
        QCOMPARE(choices.overlay, ClipOverlay::On);
        QCOMPARE(choices.blur, unsigned(BlurFaces | BlurPlates));

        // Fast leaves the boxes as they were but disables them; choices() below shows they no
        // longer count.
        ui.rbtFast->setChecked(true);
        for (QWidget* control : std::initializer_list<QWidget*>{
                 ui.rbtSideBySide, ui.rbtPictureInPicture, ui.chkOverlay, ui.chkBlurFaces, ui.chkBlurPlates})
            QVERIFY2(!control->isEnabled(), qPrintable(control->objectName()));
        QVERIFY(ui.rbtEachView->isEnabled());
        // Fast switches the layout to each view, which stays enabled.
        QVERIFY(ui.rbtEachView->isChecked());
        QVERIFY(ui.chkSound->isEnabled());
        // What fast cannot do is not asked of it, whatever the boxes still show.
        choices = dialog.choices();
        QCOMPARE(choices.quality, ClipQuality::Fast);
        QCOMPARE(choices.layout, ClipLayout::EachView);
        QCOMPARE(choices.overlay, ClipOverlay::Off);
        QCOMPARE(choices.blur, unsigned(BlurNothing));
        // The plain words about where fast cuts and what detection misses.
        QVERIFY(ui.lblFastNote->text().contains(QStringLiteral("keyframe before the start mark")));
        QCOMPARE(ui.lblBlurWarning->text(),
                 QStringLiteral("Detection can miss faces and plates: check the clip before you share it."));

        // Back to exact, the choices come back.
        ui.rbtExact->setChecked(true);
        QVERIFY(ui.chkOverlay->isEnabled());
        // Picture-in-picture is selected again, so the dialog kept the earlier layout while Fast
        // was on.
        QVERIFY(ui.rbtPictureInPicture->isChecked());
        QCOMPARE(dialog.choices().layout, ClipLayout::PictureInPicture);
    }

    void oneViewIsItsOwnFile() {
        ScriptedUserDialogs dialogs;
        ClipExportDialog dialog(dialogs);
        // One view: a layout combining two views cannot be offered.
        dialog.setUp({0, 4000}, 1, QStringLiteral("/tmp"), QStringLiteral("clip.mp4"));
        QVERIFY(dialog.ui().rbtEachView->isChecked());
        QVERIFY(!dialog.ui().rbtSideBySide->isEnabled());
        QCOMPARE(dialog.choices().layout, ClipLayout::EachView);
    }

    void showsTheRangeAndThePlace_data() {
        QTest::addColumn<unsigned>("from_ms");
        QTest::addColumn<unsigned>("to_ms");
        QTest::addColumn<QString>("range");
        QTest::newRow("half a minute") << 12000u << 42000u << "From 00:12 to 00:42 (00:30 long)";
        // 3599000 ms is 59:59; 3661500 ms runs into hours, 01:01:01.5; the length of 62500 ms is
        // 01:02.5.
        QTest::newRow("past an hour") << 3599000u << 3661500u << "From 59:59 to 01:01:01.5 (01:02.5 long)";
        // The length agrees with the ends as shown, not with the parts of a second left off.
        QTest::newRow("parts of seconds") << 6540u << 12360u << "From 00:06.5 to 00:12.3 (00:05.8 long)";
        // 6990 is cut, not rounded, to 06.9, and 12040 to a whole 12, so the length shown is 12 -
        // 6.9 = 5.1, though the true 5050 ms would read 05.0.
        QTest::newRow("whole ends of parts") << 6990u << 12040u << "From 00:06.9 to 00:12 (00:05.1 long)";
    }

    void showsTheRangeAndThePlace() {
        QFETCH(unsigned, from_ms);
        QFETCH(unsigned, to_ms);
        QFETCH(QString, range);
        ScriptedUserDialogs dialogs;
        ClipExportDialog dialog(dialogs);
        // The folder and the name are joined into output_path with a separator.
        dialog.setUp({from_ms, to_ms}, 2, QStringLiteral("/cards/drive"), QStringLiteral("a_clip.mp4"));
        QCOMPARE(dialog.ui().lblRange->text(), range);
        QCOMPARE(dialog.ui().edtName->text(), QStringLiteral("a_clip.mp4"));
        QCOMPARE(dialog.choices().output_path, QStringLiteral("/cards/drive/a_clip.mp4"));
    }

    void nameAndFolderAreChecked() {
        ScriptedUserDialogs dialogs;
        ClipExportDialog dialog(dialogs);
        // A name without a suffix, to see .mp4 added.
        dialog.setUp({0, 4000}, 2, QStringLiteral("/tmp"), QStringLiteral("clip"));
        QPushButton* ok = dialog.ui().btnsDialog->button(QDialogButtonBox::Ok);
        QVERIFY(ok->isEnabled());
        // A name without a suffix gets ".mp4".
        QCOMPARE(dialog.choices().output_path, QStringLiteral("/tmp/clip.mp4"));
        dialog.ui().edtName->clear();
        // An empty name disables OK and puts a reason in the problem label.
        QVERIFY(!ok->isEnabled());
        QVERIFY(!dialog.ui().lblProblem->text().isEmpty());
        // A name reaching outside the folder is refused as well.
        dialog.ui().edtName->setText(QStringLiteral("../elsewhere.mp4"));
        QVERIFY(!ok->isEnabled());
        dialog.ui().edtName->setText(QStringLiteral("clip.mp4"));
        dialog.ui().edtFolder->clear();
        QVERIFY(!ok->isEnabled());
        // With no folder, no path is offered.
        QCOMPARE(dialog.choices().output_path, QString());
    }

    void browseChoosesTheFolderThroughTheSeam() {
        ScriptedUserDialogs dialogs;
        ClipExportDialog dialog(dialogs);
        dialog.setUp({0, 4000}, 2, QStringLiteral("/cards/drive"), QStringLiteral("clip.mp4"));
        // The scripted answer to the next folder request; the request itself is recorded for the
        // checks below.
        dialogs.folder_answers.enqueue(QStringLiteral("/home/user/clips"));
        dialog.ui().btnBrowse->click();
        QCOMPARE(dialogs.file_requests.size(), 1);
        QCOMPARE(dialogs.file_requests[0].kind, QStringLiteral("folder"));
        // The picker opens in the folder the dialog holds.
        QCOMPARE(dialogs.file_requests[0].directory_or_proposed_path, QStringLiteral("/cards/drive"));
        QCOMPARE(dialog.choices().output_path, QStringLiteral("/home/user/clips/clip.mp4"));
        // Cancelled: the folder stays.
        dialog.ui().btnBrowse->click();
        QCOMPARE(dialog.choices().output_path, QStringLiteral("/home/user/clips/clip.mp4"));
        if (qEnvironmentVariableIsSet("TREVANO_SHOTS")) {
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            dialog.grab().save(qEnvironmentVariable("TREVANO_SHOTS") + "/dialog-exact.png");
            // The Fast screenshot shows the disabled options.
            dialog.ui().rbtFast->setChecked(true);
            dialog.grab().save(qEnvironmentVariable("TREVANO_SHOTS") + "/dialog-fast.png");
        }
    }
};

QTEST_MAIN(TestClipExportDialog)
#include "tst_clip_export_dialog.moc"
