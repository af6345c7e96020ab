#include "gui/playback/VideoView.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <thread>

using namespace trevano;

class TestVideoView : public QObject {
    Q_OBJECT

private slots:
    void frameSizeFollowsTheWidget();
    void pictureFromAnotherThreadIsPainted();
    void clearFrameShowsBlack();
    void pictureKeepsItsShapeInsideBlackBars_data();
    void pictureKeepsItsShapeInsideBlackBars();
};

namespace {

// The rectangle of the view's painted image that is not black.
QRect paintedPicture(const QImage& painted)
{
    QRect found;
    for (int y = 0; y < painted.height(); ++y)
        for (int x = 0; x < painted.width(); ++x)
            if (painted.pixel(x, y) != qRgb(0, 0, 0))
                found |= QRect(x, y, 1, 1);
    return found;
}

} // namespace

void TestVideoView::frameSizeFollowsTheWidget()
{
    VideoView view;
    view.resize(320, 180);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCOMPARE(view.frameSize(), QSize(320, 180));
    view.resize(200, 150);
    QTRY_COMPARE(view.frameSize(), QSize(200, 150));
}

void TestVideoView::pictureFromAnotherThreadIsPainted()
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

void TestVideoView::clearFrameShowsBlack()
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

// A picture of another shape than the view is painted centred, its shape kept, with
// black bars around it: converted to the fitted size by the player, or (the view was
// just resized) any other size, scaled here.
void TestVideoView::pictureKeepsItsShapeInsideBlackBars_data()
{
    QTest::addColumn<QSize>("view_size");
    QTest::addColumn<QSize>("picture_size");
    QTest::addColumn<QRect>("expected");
    QTest::newRow("16:9 fitted into 4:3") << QSize(640, 480) << QSize(640, 360) << QRect(0, 60, 640, 360);
    QTest::newRow("4:3 fitted into 16:9") << QSize(320, 180) << QSize(240, 180) << QRect(40, 0, 240, 180);
    QTest::newRow("16:9 of the old size in a resized 4:3 view")
        << QSize(400, 300) << QSize(1280, 720) << QRect(0, 37, 400, 225);
}

void TestVideoView::pictureKeepsItsShapeInsideBlackBars()
{
    QFETCH(QSize, view_size);
    QFETCH(QSize, picture_size);
    QFETCH(QRect, expected);
    VideoView view;
    view.resize(view_size);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QImage picture(picture_size, QImage::Format_RGB32);
    picture.fill(QColor(220, 200, 40));
    view.presentFrame(picture, 40);
    QTRY_COMPARE(view.grab().toImage().pixelColor(view_size.width() / 2, view_size.height() / 2),
                 QColor(220, 200, 40));
    const QImage painted = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect shown = paintedPicture(painted);
    QCOMPARE(shown, expected);
    QCOMPARE(VideoView::pictureRect(picture_size, view_size), expected);
    const double shape = double(picture_size.width()) / picture_size.height();
    QVERIFY2(std::abs(double(shown.width()) / shown.height() / shape - 1) < 0.01,
             qPrintable(QStringLiteral("%1x%2").arg(shown.width()).arg(shown.height())));
}

QTEST_MAIN(TestVideoView)
#include "tst_video_view.moc"
