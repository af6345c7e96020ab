#include "app/MainWindowControllers.h"
#include "app/ProgramWindows.h"
#include "gui/app/PageSelector.h"
#include "gui/export/ClipRangeMarks.h"
#include "gui/playback/PlaybackController.h"
#include "gui/playback/RecordingOpener.h"
#include "ui_InfoPage.h"
#include "ui_MainWindow.h"

#include "PlaybackWindowFixture.h"
#include "RecordingFixtures.h"
#include "ScriptedUserDialogs.h"

#include <QSettings>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <cstdlib>

using namespace trevano;
using test::at;
using test::PlaybackWindow;

namespace {

// The colour the handles are expected in; handleColumns allows a margin around it.
const QColor kHandle(255, 140, 0);

// Distance without unsigned wrap: near(1990, 2000, 40) takes 2000 - 1990 = 10.
bool near(std::uint32_t a, std::uint32_t b, std::uint32_t tolerance) {
    return (a > b ? a - b : b - a) <= tolerance;
}

// The x of each column of the bar's lowest rows painted in the handles' colour.
QList<int> handleColumns(QSlider& bar) {
    // Converted so that pixelColor reads one known format, whatever the grab returned.
    const QImage image = bar.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QList<int> columns;
    // The second-lowest row, which the handles cover.
    const int y = image.height() - 2;
    for (int x = 0; x < image.width(); ++x) {
        const QColor colour = image.pixelColor(x, y);
        // Red and green within 30 of the handle colour and little blue, so shading still counts.
        if (std::abs(colour.red() - kHandle.red()) < 30 && std::abs(colour.green() - kHandle.green()) < 30 &&
            colour.blue() < 60)
            columns << x;
    }
    return columns;
}

// True if some painted column lies within tolerance of x, since a handle covers several columns.
bool anyColumnNear(const QList<int>& columns, int x, int tolerance) {
    for (int column : columns)
        if (std::abs(column - x) <= tolerance)
            return true;
    return false;
}

} // namespace

class TestClipRangeMarks : public QObject {
    Q_OBJECT

    QTemporaryDir card_;
    QTemporaryDir settings_dir_;
    RecordingFiles pair_;
    RecordingFiles other_pair_;

    // Pauses playback at a position, as a user would before pressing I or O.
    static void pauseAt(PlaybackWindow& window, std::uint32_t position_ms) {
        // Paused first, so the position stays put between the seek and the mark.
        window.playback().btnCtrlPauseClick();
        window.playback().player().seek(position_ms, SeekMode::ExactFrame);
        // The seek may land up to 40 ms from the asked position, and the marks are checked with
        // the same margin.
        QTRY_VERIFY_WITH_TIMEOUT(near(window.playback().player().positionMs(), position_ms, 40), 10000);
    }

private slots:
    void initTestCase() {
        QVERIFY(card_.isValid() && settings_dir_.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_dir_.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings_dir_.path());
        // An 8 s recording, so the bar runs from 0 to 8000.
        pair_ = test::writeSmallRecording(card_.path(), "rec", at(1), 8);
        QVERIFY(pair_.ok());
        // A second recording of 4 s, to open over the first.
        other_pair_ = test::writeSmallRecording(card_.path(), "evt", at(2), 4);
        QVERIFY(other_pair_.ok());
    }

    void keysAndButtonsMarkThePlayersPosition_data() {
        QTest::addColumn<bool>("by_keys");
        QTest::newRow("I and O") << true;
        QTest::newRow("the buttons") << false;
    }

    void keysAndButtonsMarkThePlayersPosition() {
        QFETCH(bool, by_keys);
        PlaybackWindow window;
        QVERIFY(window.openViewsAndWait({pair_.front_path, pair_.rear_path}));
        ClipRangeMarks& marks = window.controllers().clipMarks();
        // A freshly opened recording has no marks.
        QVERIFY(!marks.hasMarks());

        pauseAt(window, 2000);
        if (by_keys)
            QTest::keyClick(&window.windows.main(), Qt::Key_I);
        else
            window.ui().btnMarkIn->click();
        QVERIFY(marks.start().has_value());
        QVERIFY2(near(*marks.start(), 2000, 40), qPrintable(QString::number(*marks.start())));
        // Marking the start leaves the end unset.
        QVERIFY(!marks.end().has_value());

        pauseAt(window, 6000);
        if (by_keys)
            QTest::keyClick(&window.windows.main(), Qt::Key_O);
        else
            window.ui().btnMarkOut->click();
        QVERIFY(marks.end().has_value());
        QVERIFY(near(*marks.end(), 6000, 40));
        // Setting the end keeps the start.
        QVERIFY(near(*marks.start(), 2000, 40));

        // The tooltips name the keys.
        QCOMPARE(window.ui().btnMarkIn->toolTip(), QStringLiteral("Mark start (I)"));
        QCOMPARE(window.ui().btnMarkOut->toolTip(), QStringLiteral("Mark end (O)"));
    }

    void aMarkPastTheOtherClearsIt() {
        QSlider bar;
        bar.setOrientation(Qt::Horizontal);
        bar.setRange(0, 10000);
        bar.resize(500, 25);
        // ClipRangeMarks can be built over a lone slider, without a player.
        ClipRangeMarks marks(bar);
        marks.setMark(RangeMark::Start, 3000);
        marks.setMark(RangeMark::End, 7000);
        // 8000 is past the end at 7000, so the end is cleared rather than swapped.
        marks.setMark(RangeMark::Start, 8000);
        QCOMPARE(marks.start(), std::optional<std::uint32_t>(8000));
        QVERIFY(!marks.end());
        // 5000 is before the start at 8000, so this time the start is cleared.
        marks.setMark(RangeMark::End, 5000);
        QCOMPARE(marks.end(), std::optional<std::uint32_t>(5000));
        QVERIFY(!marks.start());
    }

    void marksAreDrawnWhereTheyAreOnTheBar() {
        PlaybackWindow window;
        QVERIFY(window.openViewsAndWait({pair_.front_path, pair_.rear_path}));
        QSlider& bar = *window.info().trbarProgress;
        ClipRangeMarks& marks = window.controllers().clipMarks();
        // The bar's range is the recording's length in ms.
        QCOMPARE(bar.maximum(), 8000);
        // With no marks, nothing is painted in the handle colour.
        QVERIFY(handleColumns(bar).isEmpty());

        marks.setMark(RangeMark::Start, 2000);
        marks.setMark(RangeMark::End, 6000);
        // A quarter and three quarters of the way along the bar's track.
        const QList<int> columns = handleColumns(bar);
        QVERIFY(!columns.isEmpty());
        QVERIFY2(anyColumnNear(columns, marks.xOf(2000), 1), qPrintable(QString::number(marks.xOf(2000))));
        QVERIFY(anyColumnNear(columns, marks.xOf(6000), 1));
        // With, say, xOf(0) = 10 and xOf(8000) = 490, the quarter is 10 + 480 / 4 = 130, and
        // xOf(2000) must be within 1 px of it.
        const int quarter = marks.xOf(0) + (marks.xOf(8000) - marks.xOf(0)) / 4;
        QVERIFY(std::abs(marks.xOf(2000) - quarter) <= 1);
        // Nothing of the handles' colour far from them.
        for (int column : columns)
            QVERIFY2(std::abs(column - marks.xOf(2000)) <= ClipRangeMarks::kGrabDistancePx + 1 ||
                         std::abs(column - marks.xOf(6000)) <= ClipRangeMarks::kGrabDistancePx + 1,
                     qPrintable(QString::number(column)));
        if (qEnvironmentVariableIsSet("TREVANO_SHOTS")) {
            window.windows.main().pageSelector().setActivePage(PageSelector::Page::Information);
            // A short wait lets the page switch repaint before the grab.
            QTest::qWait(300);
            window.windows.main().grab().save(qEnvironmentVariable("TREVANO_SHOTS") + "/marks-window.png");
            bar.grab().save(qEnvironmentVariable("TREVANO_SHOTS") + "/marks-bar.png");
            window.windows.about().grab().save(qEnvironmentVariable("TREVANO_SHOTS") + "/about.png");
        }
    }

    void draggingAHandleMovesTheMark() {
        PlaybackWindow window;
        QVERIFY(window.openViewsAndWait({pair_.front_path, pair_.rear_path}));
        QSlider& bar = *window.info().trbarProgress;
        ClipRangeMarks& marks = window.controllers().clipMarks();
        marks.setMark(RangeMark::Start, 2000);
        marks.setMark(RangeMark::End, 6000);
        window.playback().btnCtrlPauseClick();
        const std::uint32_t position_before = window.playback().player().positionMs();

        // Three pixels above the bottom, inside the handle, so the press grabs the mark and not
        // the slider.
        const int handle_y = bar.height() - 3;
        QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(marks.xOf(2000), handle_y));
        QVERIFY(marks.dragging());
        QTest::mouseMove(&bar, QPoint(marks.xOf(4000), handle_y));
        QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(marks.xOf(4000), handle_y));
        QVERIFY(!marks.dragging());
        QVERIFY2(near(*marks.start(), 4000, 40), qPrintable(QString::number(*marks.start())));
        // The end mark does not move at all.
        QVERIFY(near(*marks.end(), 6000, 0));
        // Moving a mark is not a seek.
        QVERIFY(!window.playback().progressDragging());
        // Gives any seek time to take effect before the position is compared.
        QTest::qWait(200);
        QVERIFY(near(window.playback().player().positionMs(), position_before, 40));

        // Dragged past the end mark, the start mark stops just before it.
        QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(marks.xOf(*marks.start()), handle_y));
        // Released at 7500, past the end at 6000, with no move between press and release; the
        // start must stop within 2 ms below the end.
        QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(marks.xOf(7500), handle_y));
        QVERIFY(*marks.start() < *marks.end());
        QVERIFY(near(*marks.start(), 6000, 2));
    }

    void theBarStillSeeks_data() {
        QTest::addColumn<bool>("with_marks");
        QTest::newRow("no marks") << false;
        QTest::newRow("on a mark's line, above its handle") << true;
    }

    void theBarStillSeeks() {
        QFETCH(bool, with_marks);
        PlaybackWindow window;
        QVERIFY(window.openViewsAndWait({pair_.front_path, pair_.rear_path}));
        QSlider& bar = *window.info().trbarProgress;
        ClipRangeMarks& marks = window.controllers().clipMarks();
        if (with_marks) {
            marks.setMark(RangeMark::Start, 5000);
            marks.setMark(RangeMark::End, 7000);
        }
        // A click in the middle of the bar, on the start mark's line: the bar seeks there.
        const QPoint at_5s(marks.xOf(5000), bar.height() / 2);
        // Half the bar's height is above the handles, so the slider itself takes the press.
        QTest::mousePress(&bar, Qt::LeftButton, {}, at_5s);
        QVERIFY(window.playback().progressDragging());
        QVERIFY(!marks.dragging());
        QTest::mouseRelease(&bar, Qt::LeftButton, {}, at_5s);
        // The front view shows a frame from 4900 up to 6500 ms, around the clicked 5 s.
        QTRY_VERIFY_WITH_TIMEOUT(window.frontView().currentFrameTimeMs() >= 4900, 10000);
        QVERIFY(window.frontView().currentFrameTimeMs() < 6500);
        if (with_marks) {
            // The seek leaves both marks where they were.
            QCOMPARE(marks.start(), std::optional<std::uint32_t>(5000));
            QCOMPARE(marks.end(), std::optional<std::uint32_t>(7000));
        }
    }

    void openingAnotherRecordingClearsTheMarks() {
        PlaybackWindow window;
        QVERIFY(window.openViewsAndWait({pair_.front_path, pair_.rear_path}));
        ClipRangeMarks& marks = window.controllers().clipMarks();
        marks.setMark(RangeMark::Start, 1000);
        marks.setMark(RangeMark::End, 3000);
        QVERIFY(!handleColumns(*window.info().trbarProgress).isEmpty());
        // The other recording is opened through the opener, and the test waits for it to play.
        window.controllers().opener().openFile(other_pair_.front_path);
        QTRY_COMPARE_WITH_TIMEOUT(window.playback().player().state(), PlaybackState::Playing, 10000);
        QVERIFY(!marks.hasMarks());
        // Cleared marks are no longer drawn.
        QVERIFY(handleColumns(*window.info().trbarProgress).isEmpty());
        // Nothing open: the keys mark nothing.
        window.playback().stopPlayback();
        QTest::keyClick(&window.windows.main(), Qt::Key_I);
        QVERIFY(!marks.hasMarks());
    }
};

QTEST_MAIN(TestClipRangeMarks)
#include "tst_clip_range_marks.moc"
