#include "gui/playback/VideoView.h"

#include <QSignalSpy>
#include <QTest>

#include <thread>

using namespace trevano;

class VideoViewTest : public QObject {
    Q_OBJECT

private slots:
    void frameSizeFollowsTheWidget();
    void pictureFromAnotherThreadIsPainted();
    void clearFrameShowsBlack();
};

void VideoViewTest::frameSizeFollowsTheWidget()
{
    VideoView view;
    view.resize(320, 180);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCOMPARE(view.frameSize(), QSize(320, 180));
    view.resize(200, 150);
    QTRY_COMPARE(view.frameSize(), QSize(200, 150));
}

void VideoViewTest::pictureFromAnotherThreadIsPainted()
{
    VideoView view;
    view.resize(64, 48);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCOMPARE(view.currentFrameTimeMs(), std::int64_t(-1));
    QCOMPARE(view.grab().toImage().pixelColor(10, 10), QColor(Qt::black));

    QImage picture(view.frameSize(), QImage::Format_RGB32);
    picture.fill(QColor(200, 30, 40));
    std::thread player([&] { view.presentFrame(picture, 1234); });
    player.join();
    QCOMPARE(view.currentFrameTimeMs(), std::int64_t(1234));
    QTRY_COMPARE(view.grab().toImage().pixelColor(10, 10), QColor(200, 30, 40));
    QCOMPARE(view.currentFrame(), picture);
}

void VideoViewTest::clearFrameShowsBlack()
{
    VideoView view;
    view.resize(64, 48);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QImage picture(view.frameSize(), QImage::Format_RGB32);
    picture.fill(Qt::white);
    view.presentFrame(picture, 5);
    QTRY_COMPARE(view.grab().toImage().pixelColor(5, 5), QColor(Qt::white));
    view.clearFrame();
    QCOMPARE(view.grab().toImage().pixelColor(5, 5), QColor(Qt::black));
    QVERIFY(view.currentFrame().isNull());
}

QTEST_MAIN(VideoViewTest)
#include "VideoViewTest.moc"
