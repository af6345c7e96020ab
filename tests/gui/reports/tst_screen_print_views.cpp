#include "ColourArea.h"
#include "PdfProbe.h"
#include "PlaybackWindowFixture.h"
#include "RecordingFixtures.h"
#include "ScriptedUserDialogs.h"
#include "TestPaths.h"

#include "app/MainWindowControllers.h"
#include "app/ProgramWindows.h"
#include "gui/playback/PlaybackController.h"
#include "gui/playback/VideoView.h"
#include "gui/reports/EventReportWindow.h"
#include "gui/reports/ImageCaptureWindow.h"
#include "gui/reports/ScreenPrintWindow.h"
#include "render/reports/ReportRenderer.h"
#include "ui_ImageCaptureWindow.h"
#include "ui_InfoPage.h"
#include "ui_MainWindow.h"
#include "ui_ScreenPrintWindow.h"

#include <QImageReader>
#include <QLabel>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace trevano;

namespace {

// The main window as the program wires it, with its Screen Print window.
struct PrintWindow : test::PlaybackWindow {
    ScreenPrintWindow& print() { return windows.imagePrint(); }
    // Opens the views, waits until every one has shown a picture, and holds them there.
    bool openAndPause(const QStringList& paths) {
        return openViewsAndWait(paths) && playback().player().pause();
    }
    // "Screen Print" on the main window.
    void screenPrint() {
        QTest::mouseClick(windows.main().ui().btnMImagePrint, Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    void saveShot(const QString& name) {
        // For looking at the window by eye: TREVANO_SCREEN_PRINT_SHOTS=folder.
        const QString folder = qEnvironmentVariable("TREVANO_SCREEN_PRINT_SHOTS");
        if (!folder.isEmpty())
            print().grab().save(QDir(folder).filePath(name));
    }
};

using test::meanGrey;

bool copyAs(const QString& from, const QString& to) {
    return QDir().mkpath(QFileInfo(to).absolutePath()) && QFile::copy(from, to);
}

// pdfimages' "-list" columns for a picture of that size.
QString listedSize(const QSize& size) {
    return QStringLiteral("%1 %2 ").arg(size.width(), 4).arg(size.height(), 5);
}

} // namespace

class TestScreenPrintViews : public QObject {
    Q_OBJECT

    QTemporaryDir recordings_;
    QTemporaryDir settings_dir_;
    // The views of each card's recording, in the order the camera's views are opened.
    QStringList tesla_;
    QStringList novatek_;
    QStringList plain_;
    // The recordings' picture sizes, in the same order: the first recording's front and
    // rear, then the second's.
    const QList<QSize> sizes_{QSize(320, 240), QSize(192, 144), QSize(320, 180), QSize(256, 144)};

    QStringList views(const QString& card, int count) const {
        if (card == QLatin1String("tesla"))
            return tesla_.first(count);
        if (card == QLatin1String("novatek"))
            return novatek_.first(count);
        return plain_.first(count);
    }

private slots:
    void initTestCase() {
        QVERIFY(recordings_.isValid() && settings_dir_.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_dir_.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings_dir_.path());
        const QDateTime start(QDate(2023, 1, 1), QTime(12, 0, 0));
        QVERIFY(QDir(recordings_.path()).mkpath("first") && QDir(recordings_.path()).mkpath("second"));
        const RecordingFiles first =
            test::writeSmallRecording(recordings_.filePath("first"), "rec", start, 6);
        QVERIFY2(first.ok(), qPrintable(first.error));
        RecordingRequest request = test::smallRecording("rec", start, 6);
        request.front_width = sizes_[2].width();
        request.front_height = sizes_[2].height();
        request.rear_width = sizes_[3].width();
        request.rear_height = sizes_[3].height();
        request.seed = 7;
        const RecordingFiles second =
            RecordingWriter::writeRecording(recordings_.filePath("second"), request);
        QVERIFY2(second.ok(), qPrintable(second.error));
        const QStringList made{first.front_path, first.rear_path, second.front_path, second.rear_path};
        plain_ = made;
        // The same files under the names two cameras give their views.
        const QString clips = recordings_.filePath("tesla/TeslaCam/RecentClips/2023-01-01_12-00-00-");
        const QStringList tesla_cameras{"front", "back", "left_repeater", "right_repeater"};
        const QString movie = recordings_.filePath("novatek/DCIM/Movie/2023_0101_120000_");
        const QStringList novatek_cameras{"001F", "002R", "003I"};
        for (int view = 0; view < 4; ++view) {
            tesla_ << clips + tesla_cameras[view] + QStringLiteral(".mp4");
            QVERIFY(copyAs(made[view], tesla_.last()));
            if (view < 3) {
                novatek_ << movie + novatek_cameras[view] + QStringLiteral(".MP4");
                QVERIFY(copyAs(made[view], novatek_.last()));
            }
        }
    }

    void everyViewIsShownSavedAndPrinted_data() {
        QTest::addColumn<QString>("card");
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("front, rear, interior")
            << "novatek" << 3 << QStringList{"shot_1.jpg", "shot_2.jpg", "shot_3_interior.jpg"}
            << QStringList{"Front", "Rear", "Interior"};
        QTest::newRow("four cameras")
            << "tesla" << 4 << QStringList{"shot_1.jpg", "shot_2.jpg", "shot_3_left.jpg", "shot_4_right.jpg"}
            << QStringList{"Front", "Rear", "Left", "Right"};
        // Files no card layout names apart: the further views go by their numbers.
        QTest::newRow("three unnamed")
            << "plain" << 3 << QStringList{"shot_1.jpg", "shot_2.jpg", "shot_3.jpg"}
            << QStringList{"Front", "Rear", "View 3"};
        QTest::newRow("four unnamed")
            << "plain" << 4 << QStringList{"shot_1.jpg", "shot_2.jpg", "shot_3.jpg", "shot_4.jpg"}
            << QStringList{"Front", "Rear", "View 3", "View 4"};
    }
    // A recording of three or four views: the window shows every view in a box of its own
    // where the two pictures go, "Save Image" writes one file per view at the recording's
    // own size, and the printed page holds every picture.
    void everyViewIsShownSavedAndPrinted() {
        QFETCH(QString, card);
        QFETCH(int, count);
        QFETCH(QStringList, files);
        QFETCH(QStringList, labels);
        PrintWindow window;
        QVERIFY(window.openAndPause(views(card, count)));
        QCOMPARE(window.playback().player().viewCount(), count);
        window.screenPrint();
        ScreenPrintWindow& print = window.print();
        QCOMPARE(window.dialogs.modal_dialogs, QList<QDialog*>{&print});
        QCOMPARE(print.viewCount(), count);

        // The window: every box inside the picture area, none over another or the map.
        print.show();
        QVERIFY(QTest::qWaitForWindowExposed(&print));
        QCOMPARE(print.size(), QSize(822, 441));
        const QRect area(6, 6, 810, 305);
        QList<QRect> boxes;
        for (int view = 0; view < count; ++view) {
            QLabel* box = print.pictureBox(view);
            QVERIFY(box->isVisible());
            QVERIFY2(area.contains(box->geometry()), qPrintable(box->objectName()));
            QVERIFY(!box->geometry().intersects(print.ui().imgMap->geometry()));
            for (const QRect& other : boxes)
                QVERIFY(!box->geometry().intersects(other));
            boxes.append(box->geometry());
            QVERIFY2(box->width() >= 190 && box->height() >= 140, qPrintable(box->objectName()));
            QVERIFY(!box->pixmap().isNull());
            QCOMPARE(box->toolTip(), labels[view]);
            QCOMPARE(print.viewLabel(view), labels[view]);
            QCOMPARE(print.picture(view).size(), sizes_[view]);
            QVERIFY2(meanGrey(print.picture(view)) > 20, qPrintable(labels[view]));
        }
        for (int view = count; view < 6; ++view)
            QVERIFY(print.pictureBox(view)->isHidden());
        window.saveShot(QStringLiteral("screen-print-%1-%2.png").arg(card).arg(count));

        // Save Image: one file per view, each at its view's size and showing its view.
        QTemporaryDir out;
        window.dialogs.file_answers << out.filePath("shot.jpg");
        QTest::mouseClick(print.ui().btnSPSaveImage, Qt::LeftButton);
        QVERIFY2(window.dialogs.messages.isEmpty(), qPrintable(window.dialogs.messages.value(0).text));
        QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), files);
        for (int view = 0; view < count; ++view) {
            const QImage saved(out.filePath(files[view]));
            QCOMPARE(saved.size(), sizes_[view]);
            QVERIFY2(meanGrey(saved) > 20, qPrintable(files[view]));
            // The picture of its own view: as the window holds it, up to the JPEG's losses.
            QVERIFY2(qAbs(meanGrey(saved) - meanGrey(print.picture(view))) < 3, qPrintable(files[view]));
        }

        // The page: every picture once, every view named.
        const QString pdf = out.filePath("image-report.pdf");
        ReportRenderer::savePdf(pdf, print.reportDocument());
        const QString images = test::runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
        for (int view = 0; view < count; ++view)
            QCOMPARE(images.count(listedSize(sizes_[view])), 1);
        const QString text = test::pdfText(pdf);
        for (const QString& label : labels)
            QVERIFY2(text.contains(label), qPrintable(label));
        print.hide();
    }

    void unwritableFileIsNamed_data() {
        QTest::addColumn<QString>("blocked"); // made a folder, so no file can take its name
        QTest::addColumn<QStringList>("written");
        QTest::newRow("front view") << "shot_1.jpg" << QStringList{};
        QTest::newRow("further view") << "shot_3_left.jpg" << QStringList{"shot_1.jpg", "shot_2.jpg"};
    }
    // A picture that cannot be written is reported by its file's name and the reason; the
    // pictures written before it are whole, no other file is left behind.
    void unwritableFileIsNamed() {
        QFETCH(QString, blocked);
        QFETCH(QStringList, written);
        PrintWindow window;
        QVERIFY(window.openAndPause(views(QStringLiteral("tesla"), 4)));
        window.screenPrint();
        QTemporaryDir out;
        QVERIFY(QDir(out.path()).mkdir(blocked));
        window.dialogs.file_answers << out.filePath("shot.jpg");
        QTest::mouseClick(window.print().ui().btnSPSaveImage, Qt::LeftButton);
        QCOMPARE(window.dialogs.messages.size(), 1);
        QCOMPARE(window.dialogs.messages.first().kind, MessageKind::Error);
        const QString message = window.dialogs.messages.first().text;
        QVERIFY2(message.contains(QDir::toNativeSeparators(out.filePath(blocked))), qPrintable(message));
        QVERIFY2(message.section(QLatin1String(": "), 1).size() > 3, qPrintable(message));
        QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), written);
        for (const QString& name : written)
            QVERIFY(!QImage(out.filePath(name)).isNull());

        // A folder that does not exist: the first file is named.
        window.dialogs.messages.clear();
        window.dialogs.file_answers << QStringLiteral("/no/such/folder/shot.jpg");
        QTest::mouseClick(window.print().ui().btnSPSaveImage, Qt::LeftButton);
        QCOMPARE(window.dialogs.messages.size(), 1);
        QVERIFY(window.dialogs.messages.first().text.contains(QLatin1String("/no/such/folder/shot_1.jpg")));
    }

    void fiveAndSixViewsFitTheWindow_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QSize>("picture");
        QTest::newRow("five, 16:9") << 5 << QSize(320, 180);
        QTest::newRow("six, 16:9") << 6 << QSize(320, 180);
        QTest::newRow("six, 4:3") << 6 << QSize(320, 240);
    }
    // Five or six views: three to a row on two rows, each picture in its own shape, inside
    // the picture area; Save Image writes every one.
    void fiveAndSixViewsFitTheWindow() {
        QFETCH(int, count);
        QFETCH(QSize, picture);
        ScriptedUserDialogs dialogs;
        ScreenPrintWindow print(nullptr, dialogs);
        std::vector<ViewPicture> views;
        const QStringList roles{"front", "rear", "interior", "left", "right", "left_pillar"};
        for (int view = 0; view < count; ++view) {
            QImage image(picture, QImage::Format_RGB32);
            image.fill(QColor::fromHsv(view * 50, 200, 200));
            views.push_back(ViewPicture{image, roles[view], roles[view]});
        }
        print.setCapture(views, InformationPanelValues{});
        print.show();
        QVERIFY(QTest::qWaitForWindowExposed(&print));
        const QRect area(6, 6, 810, 305);
        QList<QRect> boxes;
        for (int view = 0; view < count; ++view) {
            const QRect box = print.pictureBox(view)->geometry();
            QVERIFY(print.pictureBox(view)->isVisible());
            QVERIFY(area.contains(box));
            for (const QRect& other : boxes)
                QVERIFY(!box.intersects(other));
            boxes.append(box);
            QVERIFY(qAbs(double(box.width()) / box.height() - double(picture.width()) / picture.height()) <
                    0.03);
        }
        QCOMPARE(boxes[1].top(), boxes[0].top());
        QCOMPARE(boxes[2].top(), boxes[0].top());
        QVERIFY(boxes[3].top() > boxes[0].bottom());
        QTemporaryDir out;
        dialogs.file_answers << out.filePath("shot.jpg");
        QTest::mouseClick(print.ui().btnSPSaveImage, Qt::LeftButton);
        QStringList expected{"shot_1.jpg", "shot_2.jpg"};
        for (int view = 2; view < count; ++view)
            expected << QStringLiteral("shot_%1_%2.jpg").arg(view + 1).arg(roles[view]);
        expected.sort();
        QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
    }

    void viewFileNames_data() {
        QTest::addColumn<int>("view");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("name");
        QTest::newRow("named") << 2 << "interior"
                               << "a b_3_interior.bmp";
        QTest::newRow("unnamed") << 3 << ""
                                 << "a b_4.bmp";
        QTest::newRow("pillar") << 5 << "right_pillar"
                                << "a b_6_right_pillar.bmp";
        QTest::newRow("leads elsewhere") << 2 << "../x"
                                         << "a b_3.bmp";
    }
    void viewFileNames() {
        QFETCH(int, view);
        QFETCH(QString, role);
        QFETCH(QString, name);
        QCOMPARE(ScreenPrintWindow::viewFilePath(QStringLiteral("/data/shots/a b_1.bmp"), view, role),
                 QStringLiteral("/data/shots/") + name);
    }

    // The Event Report with a recording of four views: each capture takes the front and
    // rear pictures as it does for two views.
    void eventReportTakesFrontAndRearOfFourViews() {
        PrintWindow window;
        QVERIFY(window.openAndPause(views(QStringLiteral("tesla"), 4)));
        QTest::mouseClick(window.windows.main().ui().btnMCapture, Qt::LeftButton);
        QTest::mouseClick(window.windows.collectImage().ui().btnAddImage, Qt::LeftButton);
        const QList<QImage>& captured = window.windows.accPrint().collection().captureList();
        QCOMPARE(captured.size(), 2);
        for (int view = 0; view < 2; ++view) {
            QCOMPARE(captured[view].size(), sizes_[view]);
            QVERIFY(meanGrey(captured[view]) > 20);
        }
        QCOMPARE(window.windows.accPrint().collection().imageList().size(), 2);
        QVERIFY(window.dialogs.messages.isEmpty());
        window.windows.collectImage().hide();
    }

    // After a recording of four views, one of two: the two boxes are back where the window
    // has them, the further boxes hidden, and Save Image writes the two files of old.
    void twoViewsAfterFourAreAsBefore() {
        PrintWindow window;
        ScreenPrintWindow& print = window.print();
        const QRect main_box = print.ui().imgCaptureMain->geometry();
        const QRect sub_box = print.ui().imgCaptureSub->geometry();
        QCOMPARE(main_box, QRect(6, 6, 401, 305));
        QCOMPARE(sub_box, QRect(415, 6, 401, 305));
        QVERIFY(window.openAndPause(views(QStringLiteral("tesla"), 4)));
        window.screenPrint();
        QCOMPARE(print.viewCount(), 4);
        QVERIFY(print.ui().imgCaptureMain->geometry() != main_box);

        QVERIFY(window.openAndPause(views(QStringLiteral("plain"), 2)));
        window.screenPrint();
        QCOMPARE(print.viewCount(), 2);
        QCOMPARE(print.ui().imgCaptureMain->geometry(), main_box);
        QCOMPARE(print.ui().imgCaptureSub->geometry(), sub_box);
        // Each picture in its own shape, as large as its box allows.
        for (int view = 0; view < 2; ++view) {
            QLabel* box = print.pictureBox(view);
            QVERIFY(!box->hasScaledContents());
            const QSize shown = box->pixmap().size();
            const QSize picture = view == 0 ? sizes_[0] : sizes_[1];
            QVERIFY2(
                qAbs(double(shown.width()) / shown.height() - double(picture.width()) / picture.height()) <
                    0.02,
                qPrintable(
                    QStringLiteral("view %1 shown %2x%3").arg(view).arg(shown.width()).arg(shown.height())));
        }
        for (int view = 2; view < 6; ++view)
            QVERIFY(print.pictureBox(view)->isHidden());
        QCOMPARE(print.frontPicture().size(), sizes_[0]);
        QCOMPARE(print.rearPicture().size(), sizes_[1]);
        QCOMPARE(print.viewLabel(0), QStringLiteral("Front"));
        QCOMPARE(print.viewLabel(1), QStringLiteral("Rear"));

        QTemporaryDir out;
        window.dialogs.file_answers << out.filePath("shot.jpg");
        QTest::mouseClick(print.ui().btnSPSaveImage, Qt::LeftButton);
        QVERIFY(window.dialogs.messages.isEmpty());
        QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                 (QStringList{"shot_1.jpg", "shot_2.jpg"}));
        QCOMPARE(QImageReader(out.filePath("shot_1.jpg")).size(), sizes_[0]);
        QCOMPARE(QImageReader(out.filePath("shot_2.jpg")).size(), sizes_[1]);
        const QString pdf = out.filePath("image-report.pdf");
        ReportRenderer::savePdf(pdf, print.reportDocument());
        const QString images = test::runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
        QCOMPARE(images.count(listedSize(sizes_[0])), 1);
        QCOMPARE(images.count(listedSize(sizes_[1])), 1);
        QVERIFY(!test::pdfText(pdf).contains(QLatin1String("Front")));
    }
};

QTEST_MAIN(TestScreenPrintViews)
#include "tst_screen_print_views.moc"
