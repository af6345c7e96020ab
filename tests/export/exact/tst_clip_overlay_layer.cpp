/*
 * Checks that ClipOverlayLayer, which draws the overlay straight into a YUV 4:2:0 frame, looks the
 * same as ClipOverlayPainter drawing with QPainter onto an RGB picture. Both start from one
 * solid-colour frame and the same moving-car telemetry. The layer's frame and the unpainted
 * original are converted to RGB the way a player shows them, and the painter draws onto the
 * original's RGB copy. The readout and map rectangles are then compared. Luma outside the layer's
 * regions must keep the filled value.
 */
#include "export/ClipFramePool.h"
#include "export/ClipOverlayLayer.h"
#include "export/ClipOverlayPainter.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <QPainter>
#include <QtTest>

#include <cstring>

using namespace trevano;

namespace {

// Six GPS fixes one second apart at a steady 14 m/s on course 45°, each step moving north and
// east. Sixty acceleration samples follow, 100 ms apart, so 0 and 2500 ms both fall inside the
// recorded span.
Telemetry movingCar() {
    Telemetry telemetry;
    for (int i = 0; i < 6; ++i) {
        GpsFix fix;
        fix.time_ms = std::uint32_t(i * 1000);
        fix.utc_ms = qint64(1'780'000'000'000) + i * 1000;
        fix.latitude_deg = 47.37 + i * 0.0004;
        fix.longitude_deg = 8.54 + i * 0.0006;
        fix.speed_mps = 14.0;
        fix.course_deg = 45.0;
        telemetry.fixes.push_back(fix);
    }
    for (int i = 0; i < 60; ++i)
        telemetry.acceleration.push_back({std::uint32_t(i * 100), 0.1, -0.2, 1.0});
    return telemetry;
}

// A picture of one colour everywhere, in YUV 4:2:0.
void fill(AVFrame* frame, std::uint8_t y, std::uint8_t u, std::uint8_t v) {
    for (int row = 0; row < frame->height; ++row)
        std::memset(frame->data[0] + row * frame->linesize[0], y, std::size_t(frame->width));
    // Chroma planes are half size rounded up, so an odd width or height still has a chroma sample
    // for its last column or row: 641 wide gives 321.
    for (int row = 0; row < (frame->height + 1) / 2; ++row) {
        std::memset(frame->data[1] + row * frame->linesize[1], u, std::size_t((frame->width + 1) / 2));
        std::memset(frame->data[2] + row * frame->linesize[2], v, std::size_t((frame->width + 1) / 2));
    }
}

// The picture as a player shows it: BT.709 from 720 lines, BT.601 below, limited range.
QImage toRgb(const AVFrame* frame) {
    QImage image(frame->width, frame->height, QImage::Format_RGB32);
    // Point sampling at an unchanged size, so the conversion itself adds no blurring to the
    // comparison.
    SwsContext* sws = sws_getContext(frame->width, frame->height, AV_PIX_FMT_YUV420P, frame->width,
                                     frame->height, AV_PIX_FMT_RGB32, SWS_POINT, nullptr, nullptr, nullptr);
    const int space = frame->height >= 720 ? SWS_CS_ITU709 : SWS_CS_ITU601;
    // Source range 0 is limited range and destination range 1 is full range. Brightness 0, with
    // contrast and saturation of 1 << 16 (1.0 in 16.16 fixed point), leaves the colours as they
    // are.
    sws_setColorspaceDetails(sws, sws_getCoefficients(space), 0, sws_getCoefficients(space), 1, 0, 1 << 16,
                             1 << 16);
    // RGB32 is a single packed plane, so the other three plane pointers and strides stay null and
    // zero.
    std::uint8_t* planes[4] = {image.bits(), nullptr, nullptr, nullptr};
    const int strides[4] = {int(image.bytesPerLine()), 0, 0, 0};
    sws_scale(sws, frame->data, frame->linesize, 0, frame->height, planes, strides);
    sws_freeContext(sws);
    return image;
}

// Mean absolute difference per colour channel (0..255) over the rectangle. The right and bottom
// edges are included, matching the width times height divisor.
double meanDifference(const QImage& a, const QImage& b, const QRect& rect) {
    double sum = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            sum +=
                std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * rect.width() * rect.height());
}

} // namespace

class TestClipOverlayLayer : public QObject {
    Q_OBJECT

private slots:
    void blendsAsPaintingOntoThePictureWould_data();
    void blendsAsPaintingOntoThePictureWould();
};

void TestClipOverlayLayer::blendsAsPaintingOntoThePictureWould_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("360 lines, BT.601") << QSize(640, 360);
    QTest::newRow("720 lines, BT.709") << QSize(1280, 720);
    QTest::newRow("side by side") << QSize(1120, 360);
    // An odd width: its last chroma column covers one pixel column (read and written within
    // the picture, which the sanitizer builds check).
    QTest::newRow("odd width") << QSize(641, 361);
}

void TestClipOverlayLayer::blendsAsPaintingOntoThePictureWould() {
    QFETCH(QSize, size);
    const Telemetry telemetry = movingCar();
    ClipOverlayOptions options;
    ClipOverlayPainter layer_painter(telemetry, options);
    // A second painter on the same telemetry and options draws the RGB reference, apart from the
    // one the layer paints with.
    ClipOverlayPainter reference_painter(telemetry, options);
    ClipFramePool pool(size);
    FramePtr canvas = pool.take();
    FramePtr original = pool.take();
    QVERIFY(canvas && original);
    // Both frames start the same colour. The original is never painted on; it gives the
    // reference's base and the plain picture for the "something was drawn" check.
    fill(canvas.get(), 120, 110, 150);
    fill(original.get(), 120, 110, 150);

    ClipOverlayLayer layer(layer_painter, size);
    for (const std::uint32_t time_ms : {0u, 2500u}) {
        // The canvas is refilled on each pass, so the 2500 ms paint starts from the plain picture
        // and not on top of the 0 ms overlay.
        fill(canvas.get(), 120, 110, 150);
        layer.paint(canvas.get(), time_ms);
        QImage expected = toRgb(original.get());
        {
            QPainter painter(&expected);
            reference_painter.paint(painter, expected.rect(), time_ms);
        }
        const QImage blended = toRgb(canvas.get());
        const QRect area(QPoint(0, 0), size);
        const QRect readouts = reference_painter.readoutRect(area);
        const QRect map = reference_painter.mapRect(area);
        QVERIFY(!readouts.isEmpty());
        QVERIFY(!map.isEmpty());
        QVERIFY(!layer.regions().empty());
        for (const QRect& rect : {readouts, map}) {
            // The overlay is there, and looks as it does painted onto an RGB picture.
            QVERIFY2(meanDifference(blended, toRgb(original.get()), rect) > 5.0, "nothing was drawn");
            const double difference = meanDifference(blended, expected, rect);
            // The layer must come within a mean of 3.5 per channel of the reference, while the
            // line above requires it to differ from the plain picture by more than 5.
            QVERIFY2(difference < 3.5, qPrintable(QString::number(difference)));
        }
        // Outside the overlay's regions the picture is untouched, byte for byte.
        for (int y = 0; y < size.height(); y += 7) {
            for (int x = 0; x < size.width(); x += 5) {
                bool inside = false;
                for (const QRect& region : layer.regions())
                    inside = inside || region.contains(x, y);
                if (!inside)
                    QCOMPARE(int(canvas->data[0][y * canvas->linesize[0] + x]), 120);
            }
        }
    }
}

QTEST_MAIN(TestClipOverlayLayer)
#include "tst_clip_overlay_layer.moc"
