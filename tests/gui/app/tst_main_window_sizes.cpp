#include "app/MainWindowControllers.h"
#include "app/ProgramWindows.h"
#include "core/playback/PairViewGeometry.h"
#include "core/playback/PlayTime.h"
#include "gui/library/LibraryController.h"
#include "gui/playback/FullScreenControlBar.h"
#include "gui/playback/PlaybackController.h"
#include "gui/playback/RecordingOpener.h"
#include "gui/playback/VideoView.h"
#include "gui/playback/ViewLayoutController.h"
#include "ui_InfoPage.h"
#include "ui_MainWindow.h"

#include "PlaybackWindowFixture.h"
#include "RecordingFixtures.h"
#include "ScriptedUserDialogs.h"

#include <QLCDNumber>
#include <QLabel>
#include <QSettings>
#include <QSlider>
#include <QTabWidget>
#include <QTest>

#include <cmath>

using namespace trevano;

namespace {

using test::at;
using test::PlaybackWindow;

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

// For looking at the window by eye: TREVANO_SHOTS=folder.
void saveShot(QWidget& window, const QString& name) {
    const QString folder = qEnvironmentVariable("TREVANO_SHOTS");
    if (folder.isEmpty())
        return;
    QCoreApplication::processEvents();
    window.grab().save(QDir(folder).filePath(name));
}

// The window's controls below the video area, with their places at its first size.
struct BottomControl {
    QWidget* widget;
    QRect first_place;
};

} // namespace

// The main window at any size: the views take the room, the pages and the dashboard keep
// their size and layout at the bottom; the double-click cycle, F11 and Esc, and the bar of
// controls on the whole screen.
class TestMainWindowSizes : public QObject {
    Q_OBJECT

    QTemporaryDir card_;
    QTemporaryDir settings_dir_;
    RecordingFiles pair_;

    // Opens the card's pair from the folder list (front and rear files) and pauses it.
    static bool openPair(PlaybackWindow& window, const QString& card) {
        window.controllers().library().chooseFolder(card);
        window.controllers().library().fileList().setAllChecked(true);
        window.controllers().library().asgrdFileListDblClickCell(1, 2);
        if (!QTest::qWaitFor([&] { return window.rearView().currentFrameTimeMs() > 300; }, 15000))
            return false;
        window.ui().btnCtrlPause->click();
        QTest::qWait(300);
        return window.windows.main().state().rear_files;
    }

    // Nothing of the two views lies over the other or outside the video area, and the
    // window's controls below are where they belong; what failed, or empty.
    static QString layoutFaults(PlaybackWindow& window) {
        MainWindow& main = window.windows.main();
        auto& ui = window.ui();
        QStringList faults;
        const QRect area = main.viewArea();
        const QRect front = ui.pnlMainView->isVisible() ? ui.pnlMainView->geometry() : QRect();
        const QRect rear = ui.pnlSubView->isVisible() ? ui.pnlSubView->geometry() : QRect();
        if (front.intersects(rear))
            faults << "the views overlap";
        for (const QRect& view : {front, rear})
            if (!view.isEmpty() && !area.contains(view))
                faults << QStringLiteral("a view outside the area: %1,%2 %3x%4")
                              .arg(view.x())
                              .arg(view.y())
                              .arg(view.width())
                              .arg(view.height());
        if (main.isFullScreenShown())
            return faults.join("; ");
        const QPoint offset((main.width() - 1018) / 2, main.height() - 768);
        if (ui.tabSearchInfo->size() != QSize(1022, 229))
            faults << "the pages changed size";
        if (ui.tabSearchInfo->pos() != QPoint(0, 434) + offset)
            faults << "the pages moved out of place";
        if (ui.imgCtrlDash->geometry() != QRect(QPoint(0, 662) + offset, QSize(1024, 106)))
            faults << "the dashboard moved out of place";
        if (ui.btnCtrlPlay->pos() != QPoint(348, 687) + offset)
            faults << "Play moved out of place";
        for (QWidget* control :
             {static_cast<QWidget*>(ui.tabSearchInfo), static_cast<QWidget*>(ui.imgCtrlDash),
              static_cast<QWidget*>(ui.imgTabSearch), static_cast<QWidget*>(ui.AdvTrackBar_bright),
              static_cast<QWidget*>(ui.btnExit)})
            for (const QRect& view : {front, rear})
                if (view.intersects(control->geometry()))
                    faults << "a view over " + control->objectName();
        // The title strip's bottom line runs under the views' top edge, as designed; its
        // picture and buttons above it stay clear.
        for (const QRect& view : {front, rear})
            if (!view.isEmpty() && view.top() < ui.imgTitle->geometry().bottom())
                faults << "a view over the title strip";
        if (ui.btnExit->geometry().right() != main.width() - 4)
            faults << "the close button is not at the right end";
        return faults.join("; ");
    }

private slots:
    void initTestCase() {
        QVERIFY(card_.isValid() && settings_dir_.isValid());
        RecordingRequest wide = test::smallRecording("rec", at(1), 6);
        wide.front_width = 320;
        wide.front_height = 180;
        pair_ = RecordingWriter::writeRecording(card_.path(), wide);
        QVERIFY2(pair_.ok(), qPrintable(pair_.error));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_dir_.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings_dir_.path());
    }

    void viewsTakeTheRoom_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("first size") << QSize(1018, 768);
        QTest::newRow("1920 x 1080") << QSize(1920, 1080);
        QTest::newRow("1366 x 768") << QSize(1366, 768);
        QTest::newRow("smallest") << QSize(1018, 600);
    }
    // At any size the two views share the video area side by side, each picture whole in
    // its own shape; the pages and the dashboard keep their size and layout.
    void viewsTakeTheRoom() {
        QFETCH(QSize, size);
        PlaybackWindow window;
        QVERIFY(QTest::qWaitForWindowActive(&window.windows.main()));
        MainWindow& main = window.windows.main();
        QVERIFY(main.minimumSize().width() <= 1018 && main.minimumSize().height() <= 600);
        QVERIFY(main.maximumSize().width() >= 1920 && main.maximumSize().height() >= 1080);
        QVERIFY(openPair(window, card_.path()));
        main.resize(size);
        QTRY_COMPARE(main.size(), size);
        QTest::qWait(300); // the paused pictures are drawn again at the views' new sizes
        QVERIFY2(layoutFaults(window).isEmpty(), qPrintable(layoutFaults(window)));
        auto& ui = window.ui();
        const QRect area = main.viewArea();
        QCOMPARE(area, QRect(0, 23, size.width(), size.height() - 768 + 382));
        const PairLayout expected =
            PairViewGeometry::layout(area, PairViewGeometry::kWindowMargins, PairLayoutStep::SideBySide,
                                     ViewPanel::Main, ViewGuide::Shown);
        QCOMPARE(ui.pnlMainView->geometry(), expected.main);
        QCOMPARE(ui.pnlSubView->geometry(), expected.sub);
        QVERIFY(ui.ViewIGuide_Shp->isVisible());
        QCOMPARE(ui.ViewIGuide_Shp->geometry(), expected.guide);
        if (size == QSize(1018, 768)) {
            QCOMPARE(ui.pnlMainView->geometry(), QRect(5, 26, 500, 375));
            QCOMPARE(ui.pnlSubView->geometry(), QRect(513, 26, 500, 375));
        }
        // The 16:9 front picture and the 4:3 rear picture, each whole in its own shape.
        QTRY_VERIFY_WITH_TIMEOUT(window.frontView().currentFrame().width() == window.frontView().width() ||
                                     window.frontView().currentFrame().height() ==
                                         window.frontView().height(),
                                 5000);
        const QRect front = paintedPicture(window.frontView());
        QVERIFY2(std::abs(double(front.width()) / front.height() / (16.0 / 9) - 1) < 0.02,
                 qPrintable(QStringLiteral("%1x%2").arg(front.width()).arg(front.height())));
        const QRect rear = paintedPicture(window.rearView());
        QVERIFY(std::abs(double(rear.width()) / rear.height() / (4.0 / 3) - 1) < 0.02);
        saveShot(main, QStringLiteral("window-%1x%2.png").arg(size.width()).arg(size.height()));
        QVERIFY(window.dialogs.messages.isEmpty());
    }

    // The title strip's button maximises the window and brings it back.
    void maximiseAndBack() {
        PlaybackWindow window;
        QVERIFY(QTest::qWaitForWindowActive(&window.windows.main()));
        MainWindow& main = window.windows.main();
        const QRect before = main.geometry();
        auto* maximise = main.findChild<QToolButton*>(QStringLiteral("btnMaximize"));
        QVERIFY(maximise);
        QVERIFY(maximise->isVisible());
        QVERIFY(maximise->geometry().right() < window.ui().btnExit->geometry().left());
        QVERIFY(maximise->geometry().left() > window.ui().btnMinimize->geometry().right());
        maximise->click();
        QVERIFY(main.isMaximisedShown());
        const QRect screen = main.screen()->availableGeometry();
        QTRY_COMPARE(main.size(), screen.size().expandedTo(main.minimumSize()));
        QVERIFY2(layoutFaults(window).isEmpty(), qPrintable(layoutFaults(window)));
        maximise->click();
        QVERIFY(!main.isMaximisedShown());
        QTRY_COMPARE(main.geometry(), before);
        // A double-click on the title strip does the same.
        QTest::mouseDClick(window.ui().imgTitle, Qt::LeftButton, {}, QPoint(300, 10));
        QVERIFY(main.isMaximisedShown());
        QTest::mouseDClick(window.ui().imgTitle, Qt::LeftButton, {}, QPoint(300, 10));
        QTRY_COMPARE(main.geometry(), before);
    }

    // Double-clicks on a view: larger, alone, on the whole screen, then back to side by side.
    // No step puts one view over the other, and every step keeps a way back.
    void doubleClickCycle_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1920 x 1080") << QSize(1920, 1080);
        QTest::newRow("1366 x 768") << QSize(1366, 768);
    }
    void doubleClickCycle() {
        QFETCH(QSize, size);
        PlaybackWindow window;
        QVERIFY(QTest::qWaitForWindowActive(&window.windows.main()));
        MainWindow& main = window.windows.main();
        auto& ui = window.ui();
        QVERIFY(openPair(window, card_.path()));
        main.resize(size);
        QTRY_COMPARE(main.size(), size);
        const QRect windowed = main.geometry();
        ViewLayoutController& layout = window.controllers().viewLayout();
        QCOMPARE(layout.step(), PairLayoutStep::SideBySide);
        const QRect inner = main.viewArea().marginsRemoved(PairViewGeometry::kWindowMargins);

        QTest::mouseDClick(ui.pnlSubView, Qt::LeftButton, {}, QPoint(40, 40));
        QCOMPARE(layout.step(), PairLayoutStep::Emphasised);
        QVERIFY(ui.pnlSubView->width() > ui.pnlMainView->width());
        QVERIFY(ui.pnlMainView->isVisible() && ui.pnlSubView->isVisible());
        QVERIFY2(layoutFaults(window).isEmpty(), qPrintable(layoutFaults(window)));
        saveShot(main, QStringLiteral("cycle-%1-emphasised.png").arg(size.width()));

        QTest::mouseDClick(ui.pnlSubView, Qt::LeftButton, {}, QPoint(40, 40));
        QCOMPARE(layout.step(), PairLayoutStep::Alone);
        QVERIFY(!ui.pnlMainView->isVisible());
        QCOMPARE(ui.pnlSubView->geometry(), inner);
        QVERIFY(!ui.ViewIGuide_Shp->isVisible());
        QVERIFY2(layoutFaults(window).isEmpty(), qPrintable(layoutFaults(window)));
        QVERIFY(ui.btnCtrlPlay->isVisible());
        saveShot(main, QStringLiteral("cycle-%1-alone.png").arg(size.width()));

        QTest::mouseDClick(ui.pnlSubView, Qt::LeftButton, {}, QPoint(40, 40));
        QCOMPARE(layout.step(), PairLayoutStep::FullScreen);
        QVERIFY(main.isFullScreenShown());
        QTRY_COMPARE(ui.pnlSubView->geometry(), main.rect());
        FullScreenControlBar& bar = window.controllers().fullScreenBar();
        QVERIFY(bar.isVisible());
        QVERIFY(main.rect().contains(bar.geometry()));
        QVERIFY2(layoutFaults(window).isEmpty(), qPrintable(layoutFaults(window)));
        QTest::qWait(300);
        saveShot(main, QStringLiteral("cycle-%1-full-screen.png").arg(size.width()));

        QTest::mouseDClick(ui.pnlSubView, Qt::LeftButton, {}, QPoint(40, 40));
        QCOMPARE(layout.step(), PairLayoutStep::SideBySide);
        QVERIFY(!main.isFullScreenShown());
        QTRY_COMPARE(main.geometry(), windowed);
        QVERIFY(!bar.isVisible());
        QVERIFY(ui.pnlMainView->isVisible() && ui.pnlSubView->isVisible());
        QVERIFY2(layoutFaults(window).isEmpty(), qPrintable(layoutFaults(window)));
        QVERIFY(window.dialogs.messages.isEmpty());
    }

    // F11 shows the views as they are on the whole screen with a bar of controls that hides
    // while the mouse is still; Esc comes back to the window as it was.
    void fullScreenBar() {
        PlaybackWindow window;
        QVERIFY(QTest::qWaitForWindowActive(&window.windows.main()));
        MainWindow& main = window.windows.main();
        auto& ui = window.ui();
        QVERIFY(openPair(window, card_.path()));
        main.resize(1366, 768);
        QTRY_COMPARE(main.size(), QSize(1366, 768));
        const QRect windowed = main.geometry();
        FullScreenControlBar& bar = window.controllers().fullScreenBar();
        bar.setHideAfterMs(400);

        QTest::keyClick(&main, Qt::Key_F11);
        QVERIFY(main.isFullScreenShown());
        QCOMPARE(window.controllers().viewLayout().step(), PairLayoutStep::SideBySide);
        QTRY_VERIFY(ui.pnlMainView->geometry().left() == 0 &&
                    ui.pnlSubView->geometry().right() == main.width() - 1);
        QVERIFY(!ui.pnlMainView->geometry().intersects(ui.pnlSubView->geometry()));
        // The bar lies over the views, above everything else of the window; of the rest only
        // the views show (the pages under them are covered).
        const auto shownAt = [&main](QPoint at) {
            QWidget* widget = main.childAt(at);
            while (widget && widget->parentWidget() != &main)
                widget = widget->parentWidget();
            return widget;
        };
        QVERIFY(bar.isVisible());
        QCOMPARE(shownAt(bar.geometry().center()), static_cast<QWidget*>(&bar));
        for (QWidget* covered : {static_cast<QWidget*>(ui.tabSearchInfo), static_cast<QWidget*>(ui.imgTitle),
                                 static_cast<QWidget*>(ui.AdvSmoothLedLabel1)}) {
            QWidget* shown = shownAt(covered->geometry().center());
            QVERIFY2(shown == ui.pnlMainView || shown == ui.pnlSubView || shown == &bar ||
                         shown == ui.ViewIGuide_Shp ||
                         (shown && shown->objectName() == QLatin1String("pnlFullScreenGround")),
                     qPrintable(covered->objectName() + " shows"));
        }
        QCOMPARE(bar.timeLabel().text(), PlayTime::format(std::uint32_t(window.progress())) + " / " +
                                             window.info().lblMoviePlayEndTime->text());
        saveShot(main, QStringLiteral("full-screen-bar.png"));

        // Still: the bar and the pointer go. A move brings them back.
        QTRY_VERIFY_WITH_TIMEOUT(!bar.isVisible(), 3000);
        QCOMPARE(main.cursor().shape(), Qt::BlankCursor);
        QTest::mouseMove(ui.pnlMainView, QPoint(50, 50));
        QMouseEvent move(QEvent::MouseMove, QPointF(60, 60), ui.pnlMainView->mapToGlobal(QPointF(60, 60)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(ui.pnlMainView, &move);
        QVERIFY(bar.isVisible());
        QVERIFY(main.cursor().shape() != Qt::BlankCursor);

        // Its button plays and pauses; its bar seeks as the window's does.
        QVERIFY(window.showsPlay());
        bar.playPauseButton().click();
        QVERIFY(!window.showsPlay());
        QTRY_VERIFY_WITH_TIMEOUT(window.progress() > 1200, 5000);
        bar.playPauseButton().click();
        QVERIFY(window.showsPlay());
        QSlider& seek = bar.seekBar();
        QCOMPARE(seek.maximum(), window.info().trbarProgress->maximum());
        QTest::mousePress(&seek, Qt::LeftButton, {}, QPoint(seek.width() / 4, seek.height() / 2));
        QTest::mouseRelease(&seek, Qt::LeftButton, {}, QPoint(seek.width() / 4, seek.height() / 2));
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(window.frontView().currentFrameTimeMs() - seek.maximum() / 4) < 600,
                                 5000);
        QCOMPARE(seek.value(), window.info().trbarProgress->value());

        // Esc: back to the window as it was, its controls uncovered.
        QTest::keyClick(&main, Qt::Key_Escape);
        QVERIFY(!main.isFullScreenShown());
        QTRY_COMPARE(main.geometry(), windowed);
        QVERIFY(!bar.isVisible());
        QCOMPARE(main.cursor().shape(), Qt::ArrowCursor);
        QVERIFY(!ui.pnlMainView->geometry().intersects(ui.tabSearchInfo->geometry()));
        QWidget* at_play = main.childAt(ui.btnCtrlPause->isVisible() ? ui.btnCtrlPause->geometry().center()
                                                                     : ui.btnCtrlPlay->geometry().center());
        QVERIFY(at_play == ui.btnCtrlPlay || at_play == ui.btnCtrlPause);
        QVERIFY2(layoutFaults(window).isEmpty(), qPrintable(layoutFaults(window)));
        saveShot(main, QStringLiteral("after-full-screen.png"));
    }

    // A recording of one view (a front file without its partner) fills the video area
    // alone, with no empty half beside it; a double-click takes it to the whole screen and
    // another brings it back.
    void oneViewFillsTheArea() {
        QTemporaryDir alone;
        QVERIFY(alone.isValid());
        const RecordingFiles written =
            RecordingWriter::writeRecording(alone.path(), test::smallRecording("rec", at(2), 4));
        QVERIFY2(written.ok(), qPrintable(written.error));
        QVERIFY(QFile::remove(written.rear_path));
        PlaybackWindow window;
        QVERIFY(QTest::qWaitForWindowActive(&window.windows.main()));
        MainWindow& main = window.windows.main();
        auto& ui = window.ui();
        main.resize(1366, 768);
        QTRY_COMPARE(main.size(), QSize(1366, 768));
        window.controllers().opener().openFile(written.front_path);
        QTRY_VERIFY_WITH_TIMEOUT(window.frontView().currentFrameTimeMs() > 300, 15000);
        QCOMPARE(window.playback().player().viewCount(), 1);
        const QRect inner = main.viewArea().marginsRemoved(PairViewGeometry::kWindowMargins);
        QTRY_COMPARE(ui.pnlMainView->geometry(), inner);
        QVERIFY(!ui.pnlSubView->isVisible());
        QVERIFY(!ui.ViewIGuide_Shp->isVisible());
        QVERIFY2(layoutFaults(window).isEmpty(), qPrintable(layoutFaults(window)));
        saveShot(main, QStringLiteral("one-view.png"));

        QTest::mouseDClick(ui.pnlMainView, Qt::LeftButton, {}, QPoint(40, 40));
        QVERIFY(main.isFullScreenShown());
        QTRY_COMPARE(ui.pnlMainView->geometry(), main.rect());
        QVERIFY(!ui.pnlSubView->isVisible());
        QTest::mouseDClick(ui.pnlMainView, Qt::LeftButton, {}, QPoint(40, 40));
        QVERIFY(!main.isFullScreenShown());
        QTRY_COMPARE(ui.pnlMainView->geometry(),
                     main.viewArea().marginsRemoved(PairViewGeometry::kWindowMargins));
        QVERIFY(!ui.pnlSubView->isVisible());
    }

    // The speed picture says the speed itself and draws slower and faster differently.
    void speedPictureReadsClearly() {
        PlaybackWindow window;
        QVERIFY(QTest::qWaitForWindowActive(&window.windows.main()));
        auto& ui = window.ui();
        QVERIFY(openPair(window, card_.path()));
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(&window.windows.main(), Qt::Key_BracketRight);
        QCOMPARE(window.playback().speedPercent(), 150);
        QVERIFY(ui.imgSpeedMinusPlus->isVisible());
        const QImage faster = ui.imgSpeedMinusPlus->pixmap().toImage();
        QCOMPARE(ui.imgSpeedMinusPlus->toolTip(), QStringLiteral("Playback speed 150 % (faster)"));
        for (int i = 0; i < 10; ++i)
            QTest::keyClick(&window.windows.main(), Qt::Key_BracketLeft);
        QCOMPARE(window.playback().speedPercent(), 50);
        const QImage slower = ui.imgSpeedMinusPlus->pixmap().toImage();
        QCOMPARE(ui.imgSpeedMinusPlus->toolTip(), QStringLiteral("Playback speed 50 % (slower)"));
        QCOMPARE(ui.imgSpeed1MinusPlus->toolTip(), QStringLiteral("Playback speed 50 % (slower)"));
        // Drawn differently: more than the digits differ (colour and bars).
        QCOMPARE(faster.size(), slower.size());
        int differing = 0;
        for (int y = 0; y < faster.height(); ++y)
            for (int x = 0; x < faster.width(); ++x)
                differing += faster.pixel(x, y) != slower.pixel(x, y);
        QVERIFY2(differing > faster.width() * faster.height() / 4, qPrintable(QString::number(differing)));
        saveShot(*ui.imgSpeedMinusPlus, QStringLiteral("speed-50.png"));
    }
};

QTEST_MAIN(TestMainWindowSizes)
#include "tst_main_window_sizes.moc"
