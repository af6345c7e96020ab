#include "engine/FrameConverter.h"

#include <QTest>

#include <cmath>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

using namespace trevano;

class TestFrameConverter : public QObject {
    Q_OBJECT

private slots:
    void convert_anyViewSize_data();
    void convert_anyViewSize();
    void convert_oddSizesManyTimes_leavesTheHeapIntact();
    void fittedSize_keepsThePictureShape_data();
    void fittedSize_keepsThePictureShape();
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

void TestFrameConverter::convert_anyViewSize_data()
{
    QTest::addColumn<QSize>("view");
    QTest::addColumn<QSize>("fitted"); // the 16:9 picture's shape inside the view
    QTest::newRow("the recorder's own size") << QSize(1280, 720) << QSize(1280, 720);
    QTest::newRow("medium view") << QSize(640, 480) << QSize(640, 360);
    QTest::newRow("width not a multiple of 8") << QSize(1018, 571) << QSize(1015, 571);
    QTest::newRow("small odd view") << QSize(101, 77) << QSize(101, 57);
    QTest::newRow("larger than the picture") << QSize(1501, 1001) << QSize(1501, 844);
    QTest::newRow("tall view") << QSize(300, 900) << QSize(300, 169);
}

void TestFrameConverter::convert_anyViewSize()
{
    QFETCH(QSize, view);
    QFETCH(QSize, fitted);
    const FramePtr frame = recorderPicture(1280, 720);
    QVERIFY(frame);
    FrameConverter converter(4);
    const QImage image = converter.convert(*frame, view, FrameConverter::kNeutralBrightness);
    QCOMPARE(image.size(), fitted);
    QCOMPARE(image.format(), QImage::Format_RGB32);
    QVERIFY2(qGray(image.pixel(fitted.width() / 8, fitted.height() / 2)) > 240, "white half");
    const int grey = qGray(image.pixel(fitted.width() - 1, fitted.height() - 1));
    QVERIFY2(grey > 115 && grey < 140, qPrintable(QString::number(grey)));
}

// libswscale writes whole blocks of pixels; into pictures whose rows end inside a
// block it used to write past the end of the allocation, which broke the heap of a
// viewer with views of such widths within seconds.
void TestFrameConverter::convert_oddSizesManyTimes_leavesTheHeapIntact()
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
        const AVFrame& picture = round % 2 ? *front : *rear;
        shown.push_back(converter.convert(picture, view, 1 + round % 9));
        const QSize fitted = FrameConverter::fittedSize(picture, view);
        QCOMPARE(shown.back().size(), fitted);
        QVERIFY(fitted.width() == view.width() || fitted.height() == view.height());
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

// Recorder pictures of any shape, in views of any shape: the picture fills the view
// in one direction and keeps its display shape (pixel aspect included) within 1 %.
void TestFrameConverter::fittedSize_keepsThePictureShape_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("pixel_aspect"); // num, den; 0/1 is unknown (square)
    QTest::addColumn<QSize>("view");
    QTest::addColumn<double>("shape");
    QTest::newRow("16:9 in a 4:3 view: bars above and below")
        << QSize(1280, 720) << QSize(0, 1) << QSize(640, 480) << 16.0 / 9;
    QTest::newRow("4:3 in a 16:9 view: bars left and right")
        << QSize(640, 480) << QSize(1, 1) << QSize(1024, 576) << 4.0 / 3;
    QTest::newRow("16:9 in the large view") << QSize(1280, 720) << QSize(1, 1) << QSize(1024, 770) << 16.0 / 9;
    QTest::newRow("4:3 rear in the small view") << QSize(640, 480) << QSize(1, 1) << QSize(500, 375) << 4.0 / 3;
    QTest::newRow("wide pixels") << QSize(720, 576) << QSize(16, 11) << QSize(640, 480) << 720.0 * 16 / 11 / 576;
}

void TestFrameConverter::fittedSize_keepsThePictureShape()
{
    QFETCH(QSize, picture);
    QFETCH(QSize, pixel_aspect);
    QFETCH(QSize, view);
    QFETCH(double, shape);
    const FramePtr frame = recorderPicture(picture.width(), picture.height());
    QVERIFY(frame);
    frame->sample_aspect_ratio = AVRational{pixel_aspect.width(), pixel_aspect.height()};
    FrameConverter converter(2);
    const QImage image = converter.convert(*frame, view, FrameConverter::kNeutralBrightness);
    QVERIFY(!image.isNull());
    QVERIFY(image.width() <= view.width() && image.height() <= view.height());
    QVERIFY(image.width() == view.width() || image.height() == view.height());
    const double shown_shape = double(image.width()) / image.height();
    QVERIFY2(std::abs(shown_shape / shape - 1) < 0.01,
             qPrintable(QStringLiteral("%1x%2").arg(image.width()).arg(image.height())));
}

QTEST_GUILESS_MAIN(TestFrameConverter)
#include "tst_frame_converter.moc"
