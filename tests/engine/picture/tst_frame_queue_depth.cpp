#include "engine/FrameQueueDepth.h"

extern "C" {
#include <libavutil/pixfmt.h>
}

#include <QTest>

using namespace trevano;

class TestFrameQueueDepth : public QObject {
    Q_OBJECT

private slots:
    void depth_data();
    void depth();
    void decodedBytes_data();
    void decodedBytes();
    void queuesOfAPair_stayWithinTheBudget();
};

void TestFrameQueueDepth::depth_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("views");
    QTest::addColumn<int>("capacity");
    QTest::addColumn<int>("refill_at");

    // 24 MB shared: 12 MB per view of a pair, 6 MB per view of four.
    QTest::newRow("1080p of a pair") << 1920 << 1080 << 2 << 4 << 1;
    QTest::newRow("720p of a pair") << 1280 << 720 << 2 << 9 << 2;
    QTest::newRow("480p of a pair") << 640 << 480 << 2 << 16 << 4;
    QTest::newRow("1080p alone") << 1920 << 1080 << 1 << 8 << 2;
    QTest::newRow("720p of four") << 1280 << 720 << 4 << 4 << 1;
    QTest::newRow("4K alone, never below the fewest") << 3840 << 2160 << 1 << 4 << 1;
    QTest::newRow("tiny, never above the most") << 160 << 120 << 1 << 16 << 4;
    QTest::newRow("size unknown: the most") << 0 << 0 << 2 << 16 << 4;
    QTest::newRow("no views given counts as one") << 1920 << 1080 << 0 << 8 << 2;
}

void TestFrameQueueDepth::depth() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, views);
    QFETCH(int, capacity);
    QFETCH(int, refill_at);
    const FrameQueueDepth depth = FrameQueueDepth::forPictures(
        FrameQueueDepth::decodedPictureBytes(width, height, AV_PIX_FMT_YUV420P), views);
    QCOMPARE(depth.capacity, std::size_t(capacity));
    QCOMPARE(depth.refill_at, std::size_t(refill_at));
    QVERIFY(depth.refill_at < depth.capacity);
}

void TestFrameQueueDepth::decodedBytes_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("bytes");
    QTest::newRow("4:2:0 8-bit") << int(AV_PIX_FMT_YUV420P) << 1920 * 1080 * 3 / 2;
    QTest::newRow("4:2:0 10-bit takes twice") << int(AV_PIX_FMT_YUV420P10LE) << 1920 * 1080 * 3;
    QTest::newRow("4:2:2 8-bit") << int(AV_PIX_FMT_YUV422P) << 1920 * 1080 * 2;
    QTest::newRow("unknown format: as 4:2:0") << int(AV_PIX_FMT_NONE) << 1920 * 1080 * 3 / 2;
    QTest::newRow("out of range: as 4:2:0") << 100000 << 1920 * 1080 * 3 / 2;
}

void TestFrameQueueDepth::decodedBytes() {
    QFETCH(int, format);
    QFETCH(int, bytes);
    QCOMPARE(FrameQueueDepth::decodedPictureBytes(1920, 1080, format), std::size_t(bytes));
    QCOMPARE(FrameQueueDepth::decodedPictureBytes(0, 1080, format), std::size_t(0));
    QCOMPARE(FrameQueueDepth::decodedPictureBytes(1920, -2, format), std::size_t(0));
}

void TestFrameQueueDepth::queuesOfAPair_stayWithinTheBudget() {
    // The recorder's pair: what both queues can hold of decoded pictures together.
    const std::size_t front = FrameQueueDepth::decodedPictureBytes(1920, 1080, AV_PIX_FMT_YUV420P);
    const std::size_t rear = FrameQueueDepth::decodedPictureBytes(1280, 720, AV_PIX_FMT_YUV420P);
    const std::size_t held = FrameQueueDepth::forPictures(front, 2).capacity * front +
                             FrameQueueDepth::forPictures(rear, 2).capacity * rear;
    QVERIFY2(held <= FrameQueueDepth::kAllViewsBudgetBytes + front, qPrintable(QString::number(held)));
    QVERIFY(held >= FrameQueueDepth::kAllViewsBudgetBytes / 2);
}

QTEST_GUILESS_MAIN(TestFrameQueueDepth)
#include "tst_frame_queue_depth.moc"
