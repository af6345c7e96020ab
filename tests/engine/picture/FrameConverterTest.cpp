#include "engine/FrameConverter.h"

#include <QTest>

#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

using namespace trevano;

class FrameConverterTest : public QObject {
    Q_OBJECT

private slots:
    void convert_anyViewSize_data();
    void convert_anyViewSize();
    void convert_oddSizesManyTimes_leavesTheHeapIntact();
};

namespace {

// A mid-grey recorder picture with a white left half, in the decoder's format.
FramePtr recorderPicture(int width, int height)
{
    FramePtr frame(av_frame_alloc());
    frame->width = width;
    frame->height = height;
    frame->format = AV_PIX_FMT_YUV420P;
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        return nullptr;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            frame->data[0][y * frame->linesize[0] + x] = x < width / 2 ? 235 : 126;
    }
    for (int plane = 1; plane < 3; ++plane) {
        for (int y = 0; y < height / 2; ++y)
            std::fill_n(frame->data[plane] + y * frame->linesize[plane], width / 2, 128);
    }
    return frame;
}

} // namespace

void FrameConverterTest::convert_anyViewSize_data()
{
    QTest::addColumn<QSize>("view");
    QTest::newRow("the recorder's own size") << QSize(1280, 720);
    QTest::newRow("medium view") << QSize(640, 480);
    QTest::newRow("width not a multiple of 8") << QSize(1018, 571);
    QTest::newRow("small odd view") << QSize(101, 77);
    QTest::newRow("larger than the picture") << QSize(1501, 1001);
}

void FrameConverterTest::convert_anyViewSize()
{
    QFETCH(QSize, view);
    const FramePtr frame = recorderPicture(1280, 720);
    QVERIFY(frame);
    FrameConverter converter(4);
    const QImage image = converter.convert(*frame, view, FrameConverter::kNeutralBrightness);
    QCOMPARE(image.size(), view);
    QCOMPARE(image.format(), QImage::Format_RGB32);
    QVERIFY2(qGray(image.pixel(view.width() / 8, view.height() / 2)) > 240, "white half");
    const int grey = qGray(image.pixel(view.width() - 1, view.height() - 1));
    QVERIFY2(grey > 115 && grey < 140, qPrintable(QString::number(grey)));
}

// libswscale writes whole blocks of pixels; into pictures whose rows end inside a
// block it used to write past the end of the allocation, which broke the heap of a
// viewer with views of such widths within seconds.
void FrameConverterTest::convert_oddSizesManyTimes_leavesTheHeapIntact()
{
    const FramePtr front = recorderPicture(1280, 720);
    const FramePtr rear = recorderPicture(640, 480);
    QVERIFY(front && rear);
    FrameConverter converter(2);
    std::vector<QImage> shown;
    std::vector<std::vector<char>> neighbours;
    const QSize views[] = {QSize(1018, 571), QSize(509, 285), QSize(254, 143), QSize(101, 77), QSize(333, 250)};
    for (int round = 0; round < 200; ++round) {
        const QSize view = views[round % std::size(views)];
        shown.push_back(converter.convert(round % 2 ? *front : *rear, view, 1 + round % 9));
        QCOMPARE(shown.back().size(), view);
        // Small allocations between the pictures put other blocks right after them.
        neighbours.emplace_back(static_cast<std::size_t>(64 + round % 200), 'x');
        if (shown.size() > 6)
            shown.erase(shown.begin());
        if (neighbours.size() > 50)
            neighbours.erase(neighbours.begin());
    }
    for (const std::vector<char>& block : neighbours)
        QVERIFY(std::all_of(block.begin(), block.end(), [](char c) { return c == 'x'; }));
}

QTEST_GUILESS_MAIN(FrameConverterTest)
#include "FrameConverterTest.moc"
