#include "app/MainWindowControllers.h"
#include "app/ProgramWindows.h"
#include "gui/playback/PlaybackController.h"
#include "gui/playback/VideoView.h"
#include "ui_InfoPage.h"
#include "ui_MainWindow.h"

#include "FrameNumberReader.h"
#include "PlaybackWindowFixture.h"
#include "RecordingFixtures.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

using namespace trevano;

namespace {

using test::at;

constexpr int kFramesPerSecond = 30;

// The event loop as the program runs it, for a while.
void runFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

// The views of a recording are in step where it counts: in the pictures the window
// paints. Every picture of the recordings carries its number as a row of blocks; the
// views are painted at random moments while they play and the numbers read back.
class TestViewsInStep : public QObject {
    Q_OBJECT

    QTemporaryDir first_dir_;
    QTemporaryDir second_dir_;
    QTemporaryDir settings_dir_;
    RecordingFiles first_;
    RecordingFiles second_;
    QSize first_front_size_;
    QSize first_rear_size_;
    QSize second_front_size_;

private slots:
    void initTestCase() {
        QVERIFY(first_dir_.isValid() && second_dir_.isValid() && settings_dir_.isValid());
        RecordingRequest first = test::smallRecording("rec", at(1), 6);
        first.front_width = 640;
        first.front_height = 360;
        first.rear_width = 320;
        first.rear_height = 240;
        first.frame_numbers = FrameNumbers::Stamped;
        first_ = RecordingWriter::writeRecording(first_dir_.path(), first);
        QVERIFY2(first_.ok(), qPrintable(first_.error));
        first_front_size_ = QSize(first.front_width, first.front_height);
        first_rear_size_ = QSize(first.rear_width, first.rear_height);
        // A third camera of the same moment, as a side camera records it.
        RecordingRequest second = test::smallRecording("rec", at(1), 6);
        second.front_width = 480;
        second.front_height = 270;
        second.seed = 7;
        second.frame_numbers = FrameNumbers::Stamped;
        second_ = RecordingWriter::writeRecording(second_dir_.path(), second);
        QVERIFY2(second_.ok(), qPrintable(second_.error));
        second_front_size_ = QSize(second.front_width, second.front_height);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_dir_.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings_dir_.path());
    }

    // The numbers are read off a view as it paints: a still picture gives its own number.
    void paintedNumber_isThePicturesOwn() {
        test::PlaybackWindow window;
        QVERIFY(window.openViewsAndWait({first_.front_path, first_.rear_path}));
        window.ui().btnCtrlPause->click();
        QVERIFY(QTest::qWaitFor([&] { return window.playback().player().state() == PlaybackState::Paused; }));
        runFor(300); // the last picture delivered before the pause is painted
        VideoView& front = window.frontView();
        const QImage painted = front.grab().toImage();
        const QRect picture = VideoView::pictureRect(front.currentFrame().size(), front.size());
        const int number =
            test::readFrameNumber(painted, picture, first_front_size_.width(), first_front_size_.height());
        const int expected = int(front.currentFrameTimeMs() * kFramesPerSecond / 1000);
        QVERIFY2(std::abs(number - expected) <= 1,
                 qPrintable(QStringLiteral("read %1, picture time says %2").arg(number).arg(expected)));
        // A picture without the row reads as nothing rather than as a number.
        QImage black(painted.size(), QImage::Format_RGB32);
        black.fill(Qt::black);
        QCOMPARE(test::readFrameNumber(black, picture, first_front_size_.width(), first_front_size_.height()),
                 -1);
    }

    void paintedViewsStayInStep_data() {
        QTest::addColumn<int>("views");
        QTest::addColumn<int>("speed_percent");
        QTest::newRow("front and rear") << 2 << 100;
        QTest::newRow("front and rear at 150 %") << 2 << 150;
        QTest::newRow("three views") << 3 << 100;
    }
    // Sampled at random moments through three seconds of playing, the views' painted
    // numbers are at most one picture apart (one may have been painted just before the
    // other's next picture came). The bound is held by nearly every sample; a few
    // samples are allowed more, for a loaded machine may hold one view's thread back
    // for a moment, but a view running behind or ahead of the others fails.
    void paintedViewsStayInStep() {
        QFETCH(int, views);
        QFETCH(int, speed_percent);
        const QStringList paths =
            QStringList{first_.front_path, first_.rear_path, second_.front_path}.first(views);
        const std::vector<QSize> sizes{first_front_size_, first_rear_size_, second_front_size_};
        test::PlaybackWindow window;
        QVERIFY(window.openViewsAndWait(paths));
        for (int tries = 0; tries < 8 && window.playback().speedPercent() < speed_percent; ++tries)
            window.playback().imgSpeedRightClick();
        QCOMPARE(window.playback().speedPercent(), speed_percent);
        runFor(300);

        std::mt19937 random(5);
        std::uniform_int_distribution<int> pause_ms(15, 60);
        int samples = 0;
        int within_one = 0;
        std::vector<int> offsets;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 3000 && window.playback().player().state() == PlaybackState::Playing) {
            runFor(pause_ms(random));
            std::vector<int> numbers;
            for (int i = 0; i < views; ++i) {
                VideoView& view = window.windows.main().view(i);
                const QImage painted = view.grab().toImage();
                const QRect picture = VideoView::pictureRect(view.currentFrame().size(), view.size());
                numbers.push_back(test::readFrameNumber(painted, picture, sizes[std::size_t(i)].width(),
                                                        sizes[std::size_t(i)].height()));
            }
            QVERIFY2(std::find(numbers.begin(), numbers.end(), -1) == numbers.end(),
                     "every painted view carries a readable number");
            int worst = 0;
            for (int i = 1; i < views; ++i)
                worst = std::max(worst, std::abs(numbers[std::size_t(i)] - numbers[0]));
            offsets.push_back(worst);
            ++samples;
            within_one += worst <= 1 ? 1 : 0;
        }
        QVERIFY2(samples >= 20, qPrintable(QStringLiteral("only %1 samples").arg(samples)));
        std::sort(offsets.begin(), offsets.end());
        QVERIFY2(offsets[offsets.size() / 2] == 0,
                 qPrintable(QStringLiteral("median offset %1 pictures").arg(offsets[offsets.size() / 2])));
        QVERIFY2(within_one * 10 >= samples * 9,
                 qPrintable(QStringLiteral("%1 of %2 samples within one picture, largest offset %3")
                                .arg(within_one)
                                .arg(samples)
                                .arg(offsets.back())));
    }
};

QTEST_MAIN(TestViewsInStep)
#include "tst_views_in_step.moc"
