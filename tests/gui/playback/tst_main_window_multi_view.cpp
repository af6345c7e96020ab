#include "app/MainWindowControllers.h"
#include "app/ProgramWindows.h"
#include "core/playback/MultiViewGeometry.h"
#include "gui/playback/PlaybackController.h"
#include "gui/playback/RecordingOpener.h"
#include "gui/playback/VideoView.h"
#include "gui/playback/ViewLayoutController.h"
#include "ui_InfoPage.h"
#include "ui_MainWindow.h"

#include "ColourArea.h"
#include "PlaybackWindowFixture.h"
#include "RecordingFixtures.h"
#include "ScriptedUserDialogs.h"
#include "TestPaths.h"

#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include <algorithm>

using namespace trevano;

namespace {

using test::at;

// The main window as the program wires it, with the view panels of several cameras.
struct PlaybackWindow : test::PlaybackWindow {
    ViewLayoutController& layout() { return controllers().viewLayout(); }
    QWidget& panel(int view) { return windows.main().viewPanel(view); }
    VideoView& view(int view) { return windows.main().view(view); }
    QRect area() { return layout().videoArea(); }
    QList<QRect> panelRects(int count) {
        QList<QRect> rects;
        for (int view = 0; view < count; ++view)
            rects.append(panel(view).geometry());
        return rects;
    }
    void saveShot(const QString& name) {
        // For looking at the window by eye: TREVANO_MULTI_VIEW_SHOTS=folder.
        const QString folder = qEnvironmentVariable("TREVANO_MULTI_VIEW_SHOTS");
        if (!folder.isEmpty())
            windows.main().grab().save(QDir(folder).filePath(name));
    }
};

bool fitsExactly(QSize picture, QSize view) {
    return !picture.isEmpty() && picture.width() <= view.width() && picture.height() <= view.height() &&
           (picture.width() == view.width() || picture.height() == view.height());
}

// True when the panel as painted has the main view's blue frame along its edges.
bool framedInBlue(QWidget& panel) {
    const QImage shown = panel.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb blue = qRgb(0x2f, 0xa8, 0xff);
    const int right = shown.width() - 1, bottom = shown.height() - 1;
    for (const QPoint at : {QPoint(0, 0), QPoint(right / 2, 1), QPoint(right, bottom), QPoint(1, bottom / 2)})
        if (shown.pixel(at) != blue)
            return false;
    return true;
}

qint64 areaOf(const QRect& rect) {
    return qint64(rect.width()) * rect.height();
}

using test::meanGrey;

} // namespace

class TestMainWindowMultiView : public QObject {
    Q_OBJECT

    QTemporaryDir first_dir_;
    QTemporaryDir second_dir_;
    QTemporaryDir settings_dir_;
    RecordingFiles first_;
    RecordingFiles second_;

    QStringList views(int count) const {
        return QStringList{first_.front_path, first_.rear_path, second_.front_path, second_.rear_path}.first(
            count);
    }

private slots:
    void initTestCase() {
        QVERIFY(first_dir_.isValid() && second_dir_.isValid() && settings_dir_.isValid());
        first_ = test::writeSmallRecording(first_dir_.path(), "rec", at(1), 6);
        QVERIFY2(first_.ok(), qPrintable(first_.error));
        // The further views: 16:9 pictures of another drive, as side cameras record them.
        RecordingRequest second = test::smallRecording("rec", at(1), 6);
        second.front_width = 320;
        second.front_height = 180;
        second.rear_width = 320;
        second.rear_height = 180;
        second.seed = 7;
        second_ = RecordingWriter::writeRecording(second_dir_.path(), second);
        QVERIFY2(second_.ok(), qPrintable(second_.error));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_dir_.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings_dir_.path());
    }

    void everyViewGetsItsPlace_data() {
        QTest::addColumn<int>("count");
        QTest::newRow("front, rear and interior") << 3;
        QTest::newRow("front, rear, left and right") << 4;
    }
    // Each view of the recording shows in a panel of its own inside the area the two panels
    // cover, the first one large; the panels of views it does not have stay hidden.
    void everyViewGetsItsPlace() {
        QFETCH(int, count);
        PlaybackWindow window;
        const QRect tabs = window.ui().tabSearchInfo->geometry();
        QVERIFY(window.openViewsAndWait(views(count)));
        QCOMPARE(window.playback().player().viewCount(), count);
        QCOMPARE(window.layout().sharedViewCount(), count);
        QCOMPARE(window.layout().mainView(), 0);
        QCOMPARE(window.layout().arrangement(), MultiViewArrangement::MainWithStrip);

        const QRect area = window.area();
        const QList<QRect> rects = window.panelRects(count);
        QCOMPARE(rects, MultiViewGeometry::layout(area, count, 0, MultiViewArrangement::MainWithStrip));
        for (int view = 0; view < count; ++view) {
            QVERIFY2(window.panel(view).isVisible(), qPrintable(window.panel(view).objectName()));
            QVERIFY(area.contains(rects[view]));
            for (int other = view + 1; other < count; ++other)
                QVERIFY(!rects[view].intersects(rects[other]));
            if (view > 0)
                QVERIFY(areaOf(rects[0]) > areaOf(rects[view]));
        }
        for (int view = count; view < MainWindow::kViewCount; ++view)
            QVERIFY2(window.panel(view).isHidden(), qPrintable(window.panel(view).objectName()));
        QVERIFY(window.ui().ViewIGuide_Shp->isHidden());
        QVERIFY(window.ui().Shape1->isHidden() && window.ui().Shape3->isHidden());
        QVERIFY(window.ui().Label32->isHidden() && window.ui().Label33->isHidden());
        // Between the views only the dark background shows, none of the names painted on it.
        const QImage shown = window.windows.main().grab().toImage().convertToFormat(QImage::Format_RGB32);
        int gap_pixels = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QPoint at(x, y);
                if (std::any_of(rects.begin(), rects.end(),
                                [at](const QRect& rect) { return rect.contains(at); }))
                    continue;
                ++gap_pixels;
                QVERIFY2(qGray(shown.pixel(at)) < 60, qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
            }
        QVERIFY(gap_pixels > 0);
        QCOMPARE(window.ui().tabSearchInfo->geometry(), tabs);

        // Every panel is drawn into, at its own size, and the pictures go on.
        for (int view = 0; view < count; ++view) {
            QVERIFY(!window.view(view).currentFrame().isNull());
            // The player converts to the largest picture of its shape that fits the view.
            QTRY_VERIFY_WITH_TIMEOUT(
                fitsExactly(window.view(view).currentFrame().size(), window.view(view).size()), 5000);
            QCOMPARE(window.view(view).size(), rects[view].size());
        }
        const std::int64_t third_at = window.view(2).currentFrameTimeMs();
        QTRY_VERIFY_WITH_TIMEOUT(window.view(2).currentFrameTimeMs() > third_at + 300, 5000);
        QVERIFY(window.dialogs.messages.isEmpty());
    }

    // A click makes a view the main one; a double-click switches to the grid and back; the
    // views cannot be dragged away.
    void clickAndDoubleClickArrangeTheViews() {
        PlaybackWindow window;
        QVERIFY(window.openViewsAndWait(views(4)));
        const QRect area = window.area();
        window.saveShot(QStringLiteral("multi-view-strip.png"));

        QTest::mouseClick(&window.panel(2), Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(window.layout().mainView(), 2);
        QCOMPARE(window.panelRects(4),
                 MultiViewGeometry::layout(area, 4, 2, MultiViewArrangement::MainWithStrip));
        for (int view : {0, 1, 3})
            QVERIFY(areaOf(window.panel(2).geometry()) > areaOf(window.panel(view).geometry()));
        // The picture follows its panel to the larger size.
        QTRY_VERIFY_WITH_TIMEOUT(window.view(2).currentFrame().width() > 400, 5000);

        // Pressing and moving over a view makes it the main one but does not drag it.
        QTest::mousePress(&window.panel(1), Qt::LeftButton, {}, QPoint(10, 10));
        QTest::mouseMove(&window.panel(1), QPoint(80, 40));
        QTest::mouseRelease(&window.panel(1), Qt::LeftButton, {}, QPoint(80, 40));
        QCOMPARE(window.layout().mainView(), 1);
        QCOMPARE(window.panelRects(4),
                 MultiViewGeometry::layout(area, 4, 1, MultiViewArrangement::MainWithStrip));

        QTest::mouseDClick(&window.panel(1), Qt::LeftButton, {}, QPoint(30, 30));
        QCOMPARE(window.layout().arrangement(), MultiViewArrangement::Grid);
        QCOMPARE(window.layout().mainView(), 1);
        const QList<QRect> grid = window.panelRects(4);
        QCOMPARE(grid, MultiViewGeometry::layout(area, 4, 1, MultiViewArrangement::Grid));
        for (const QRect& cell : grid) {
            QVERIFY(qAbs(cell.width() - grid.front().width()) <= 1);
            QVERIFY(qAbs(cell.height() - grid.front().height()) <= 1);
        }
        // The main view is framed, so the user sees which one the first bar sets.
        for (int view = 0; view < 4; ++view)
            QCOMPARE(framedInBlue(window.panel(view)), view == 1);
        QTRY_VERIFY_WITH_TIMEOUT(window.view(0).currentFrame().height() == window.view(0).height(), 5000);
        QTest::qWait(300);
        window.saveShot(QStringLiteral("multi-view-grid.png"));

        // A click in the grid moves nothing; a double-click enlarges the view clicked.
        QTest::mouseClick(&window.panel(3), Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(window.layout().mainView(), 3);
        QCOMPARE(window.panelRects(4), grid);
        for (int view = 0; view < 4; ++view)
            QCOMPARE(framedInBlue(window.panel(view)), view == 3);
        QTest::mouseDClick(&window.panel(3), Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(window.layout().arrangement(), MultiViewArrangement::MainWithStrip);
        QCOMPARE(window.panelRects(4),
                 MultiViewGeometry::layout(area, 4, 3, MultiViewArrangement::MainWithStrip));
        // The strip needs no frame: the main view is the large one.
        for (int view = 0; view < 4; ++view) {
            QVERIFY(!framedInBlue(window.panel(view)));
            QCOMPARE(window.view(view).size(), window.panel(view).size());
        }
    }

    // The first bar sets the main view's brightness, the second every other view's, and
    // they keep that meaning when another view becomes the main one.
    void brightnessBarsFollowTheMainView() {
        PlaybackWindow window;
        QSlider& main_bar = *window.ui().AdvTrackBar_bright;
        QSlider& others_bar = *window.ui().AdvTrackBar_bright2;
        QVERIFY(window.openViewsAndWait(views(4)));
        const auto levels = [&window] {
            QList<int> found;
            for (int view = 0; view < 4; ++view)
                found.append(window.playback().brightness(view));
            return found;
        };

        others_bar.setValue(2);
        emit others_bar.sliderReleased();
        main_bar.setValue(8);
        emit main_bar.sliderReleased();
        QCOMPARE(levels(), (QList<int>{8, 2, 2, 2}));
        // The front view's pictures are drawn at the brighter level, the rear view's darker.
        QTest::qWait(400);
        const double dark = meanGrey(window.view(1).currentFrame());
        const double bright = meanGrey(window.view(0).currentFrame());
        QVERIFY(dark >= 0 && bright > dark + 40);

        QTest::mouseClick(&window.panel(1), Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(levels(), (QList<int>{2, 8, 2, 2}));
        QTRY_VERIFY_WITH_TIMEOUT(meanGrey(window.view(1).currentFrame()) > dark + 40, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(meanGrey(window.view(0).currentFrame()) < bright - 40, 5000);

        // In the grid the bars still mean the main view and the others.
        QTest::mouseDClick(&window.panel(1), Qt::LeftButton, {}, QPoint(10, 10));
        QTest::mouseClick(&window.panel(3), Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(levels(), (QList<int>{2, 2, 2, 8}));
        main_bar.setValue(6);
        emit main_bar.sliderReleased();
        QCOMPARE(levels(), (QList<int>{2, 2, 2, 6}));

        // The next recording opens with its first view main again, in the grid chosen.
        QVERIFY(window.openViewsAndWait(views(3)));
        QCOMPARE(window.layout().mainView(), 0);
        QCOMPARE(window.layout().arrangement(), MultiViewArrangement::Grid);
        QCOMPARE(window.panelRects(3),
                 MultiViewGeometry::layout(window.area(), 3, 0, MultiViewArrangement::Grid));
        QCOMPARE(levels().first(3), (QList<int>{6, 2, 2}));
    }

    // The main view is the one heard: a click that makes a view main moves the sound to it,
    // in either arrangement, without pausing or moving the recording.
    void clickMakesTheMainViewHeard() {
        PlaybackWindow window;
        RecordingPlayer& player = window.playback().player();
        QVERIFY(window.openViewsAndWait(views(4)));
        QCOMPARE(player.soundView(), 0);

        QTest::mouseClick(&window.panel(2), Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(window.layout().mainView(), 2);
        QCOMPARE(player.soundView(), 2);
        QCOMPARE(player.state(), PlaybackState::Playing);
        const quint32 position_ms = player.positionMs();
        QTRY_VERIFY_WITH_TIMEOUT(player.positionMs() > position_ms, 5000);

        // In the grid a click still makes the view main, and heard; paused stays paused.
        QTest::mouseDClick(&window.panel(2), Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(window.layout().arrangement(), MultiViewArrangement::Grid);
        QVERIFY(player.pause());
        QTest::qWait(300); // the last position report of the playing views comes in
        const quint32 paused_at_ms = player.positionMs();
        QTest::mouseClick(&window.panel(3), Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(window.layout().mainView(), 3);
        QCOMPARE(player.soundView(), 3);
        QTest::qWait(300);
        QCOMPARE(player.state(), PlaybackState::Paused);
        QCOMPARE(player.positionMs(), paused_at_ms);
        window.saveShot(QStringLiteral("multi-view-heard-view.png"));
        QTest::mouseDClick(&window.panel(3), Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(window.layout().arrangement(), MultiViewArrangement::MainWithStrip);

        // The next recording is heard from its first view again.
        QVERIFY(window.openViewsAndWait(views(3)));
        QCOMPARE(window.layout().mainView(), 0);
        QCOMPARE(player.soundView(), 0);

        // Two views keep their panels: a click there moves no sound.
        QVERIFY(window.openViewsAndWait(views(2)));
        QTest::mouseClick(&window.panel(1), Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(player.soundView(), 0);
    }

    // After three or more views, a recording of one or two views gets the two panels back
    // exactly as they were, with double-click sizes and the guide.
    void twoViewsGetTheirPanelsBack() {
        PlaybackWindow window;
        QSignalSpy laid_out(&window.playback(), &PlaybackController::layoutRequested);
        window.controllers().opener().openFile(first_.front_path);
        QTRY_COMPARE_WITH_TIMEOUT(laid_out.count(), 1, 10000);
        QCOMPARE(window.playback().player().viewCount(), 2);
        const QRect main_before = window.ui().pnlMainView->geometry();
        const QRect sub_before = window.ui().pnlSubView->geometry();
        const QRect guide_before = window.ui().ViewIGuide_Shp->geometry();
        const bool guide_shown_before = window.ui().ViewIGuide_Shp->isVisible();
        QCOMPARE(window.layout().sharedViewCount(), 0);

        QVERIFY(window.openViewsAndWait(views(4)));
        QCOMPARE(window.layout().sharedViewCount(), 4);
        QVERIFY(window.ui().pnlMainView->geometry() != main_before);
        QTest::mouseDClick(&window.panel(2), Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(window.layout().arrangement(), MultiViewArrangement::Grid);

        laid_out.clear();
        window.controllers().opener().openFile(first_.front_path);
        QTRY_COMPARE_WITH_TIMEOUT(laid_out.count(), 1, 10000);
        QCOMPARE(window.layout().sharedViewCount(), 0);
        QCOMPARE(window.ui().pnlMainView->geometry(), main_before);
        QCOMPARE(window.ui().pnlSubView->geometry(), sub_before);
        QCOMPARE(window.ui().ViewIGuide_Shp->geometry(), guide_before);
        QCOMPARE(window.ui().ViewIGuide_Shp->isVisible(), guide_shown_before);
        QVERIFY(window.ui().pnlMainView->isVisible() && window.ui().pnlSubView->isVisible());
        QVERIFY(window.ui().Label32->isVisible() && window.ui().Label33->isVisible());
        // The grid's frame of its main view is gone: the pictures fill their panels again.
        for (int view = 0; view < 2; ++view) {
            QCOMPARE(window.panel(view).styleSheet(), QStringLiteral("background: black;"));
            QCOMPARE(window.view(view).size(), window.panel(view).size());
        }
        for (int view = 2; view < MainWindow::kViewCount; ++view)
            QVERIFY2(window.panel(view).isHidden(), qPrintable(window.panel(view).objectName()));
        QTRY_VERIFY_WITH_TIMEOUT(!window.view(1).currentFrame().isNull(), 5000);

        // The two panels' own mouse handling is back: a double-click gives the next size.
        QTest::mouseDClick(window.ui().pnlMainView, Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(window.ui().pnlMainView->geometry() != main_before);
        QCOMPARE(window.layout().sharedViewCount(), 0);
        QVERIFY(window.dialogs.messages.isEmpty());
    }
};

QTEST_MAIN(TestMainWindowMultiView)
#include "tst_main_window_multi_view.moc"
