/*
 * Checks ClipCompositor's geometry and its drawing. The geometry rows give a layout, view sizes
 * and a main view, and expect the canvases plus every placement's view and rectangle. A second
 * data-driven test checks rules on awkward sizes: even sizes and offsets, every rectangle inside
 * its canvas, insets clear of the top half, and no two insets overlapping. Two compose tests draw
 * solid pictures through a layout and read pixels back. They check that each view lands in its
 * rectangle, that insets get a light frame, and that a picture of another size is scaled to fill
 * its place.
 */
#include "export/ClipCompositor.h"

#include <QtTest>

using namespace trevano;

// Registers ClipLayout with Qt's meta-type system, which addColumn and QFETCH need for a custom
// type.
Q_DECLARE_METATYPE(trevano::ClipLayout)

class TestClipCompositor : public QObject {
    Q_OBJECT

private slots:
    void geometry_data();
    void geometry();
    void sizesAreEvenAndInsetsStayInside_data();
    void sizesAreEvenAndInsetsStayInside();
    void composeDrawsEachViewWhereItsPlaced();
    void composeScalesAPictureOfAnotherSize();
};

void TestClipCompositor::geometry_data() {
    QTest::addColumn<ClipLayout>("layout");
    QTest::addColumn<QList<QSize>>("view_sizes");
    QTest::addColumn<int>("main_view");
    QTest::addColumn<QList<QSize>>("canvases");
    QTest::addColumn<QList<int>>("views");   // every output's placements, one after another
    QTest::addColumn<QList<QRect>>("rects"); // in the same order

    const QSize full_hd(1920, 1080);
    const QSize hd(1280, 720);
    const QSize vga(640, 480);

    QTest::newRow("side by side, one view")
        << ClipLayout::SideBySide << QList<QSize>{full_hd} << 0 << QList<QSize>{full_hd} << QList<int>{0}
        << QList<QRect>{QRect(0, 0, 1920, 1080)};
    // The 720p rear is scaled to the main view's 1080 lines and keeps its 16:9 shape, so both
    // views are 1920 wide and the canvas is their sum, 3840.
    QTest::newRow("side by side, 1080p and 720p: the rear scaled up to 1080")
        << ClipLayout::SideBySide << QList<QSize>{full_hd, hd} << 0 << QList<QSize>{QSize(3840, 1080)}
        << QList<int>{0, 1} << QList<QRect>{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1920, 1080)};
    // The main view's height is capped at 1080 lines, so 2560x1440 becomes 1920x1080. The 4:3 VGA
    // view at 1080 lines is 1440 wide, which gives 1920 + 1440 = 3360.
    QTest::newRow("side by side, 1440p main capped at 1080")
        << ClipLayout::SideBySide << QList<QSize>{QSize(2560, 1440), vga} << 0
        << QList<QSize>{QSize(3360, 1080)} << QList<int>{0, 1}
        << QList<QRect>{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1440, 1080)};
    // The main view sets the height (720) and comes first on the canvas although it is view 1. The
    // VGA view at 720 lines is 960 wide.
    QTest::newRow("side by side, the second view is the main one")
        << ClipLayout::SideBySide << QList<QSize>{vga, hd} << 1 << QList<QSize>{QSize(2240, 720)}
        << QList<int>{1, 0} << QList<QRect>{QRect(0, 0, 1280, 720), QRect(1280, 0, 960, 720)};
    // The main view's 720 lines hold for every view, so even the 1080p view shrinks to 1280x720.
    // The 4:3 views become 960 wide: 1280 + 960 + 960 + 1280 = 4480.
    QTest::newRow("side by side, four views of mixed sizes")
        << ClipLayout::SideBySide << QList<QSize>{hd, vga, QSize(320, 240), full_hd} << 0
        << QList<QSize>{QSize(4480, 720)} << QList<int>{0, 1, 2, 3}
        << QList<QRect>{QRect(0, 0, 1280, 720), QRect(1280, 0, 960, 720), QRect(2240, 0, 960, 720),
                        QRect(3200, 0, 1280, 720)};
    // Height 769 rounds down to 768. Then 1366 x 768/769 ≈ 1364.2 and 1000 x 768/563 ≈ 1364.1 both
    // come to the even 1364.
    QTest::newRow("side by side, odd sizes become even")
        << ClipLayout::SideBySide << QList<QSize>{QSize(1366, 769), QSize(1000, 563)} << 0
        << QList<QSize>{QSize(2728, 768)} << QList<int>{0, 1}
        << QList<QRect>{QRect(0, 0, 1364, 768), QRect(1364, 0, 1364, 768)};

    QTest::newRow("picture in picture, one view")
        << ClipLayout::PictureInPicture << QList<QSize>{hd} << 0 << QList<QSize>{hd} << QList<int>{0}
        << QList<QRect>{QRect(0, 0, 1280, 720)};
    // The inset is 0.3 of the canvas each way (576x324 on 1920x1080) and sits 38 pixels from the
    // right and bottom edges: 1920 − 576 − 38 = 1306 and 1080 − 324 − 38 = 718.
    QTest::newRow("picture in picture, two views: the inset in the lower-right corner")
        << ClipLayout::PictureInPicture << QList<QSize>{full_hd, hd} << 0 << QList<QSize>{full_hd}
        << QList<int>{0, 1} << QList<QRect>{QRect(0, 0, 1920, 1080), QRect(1306, 718, 576, 324)};
    // The next inset goes left of the first with the same 38-pixel gap (1306 − 38 − 576 = 692) and
    // is bottom-aligned. The 4:3 VGA inset is 432 tall, so its top is 1080 − 38 − 432 = 610.
    QTest::newRow("picture in picture, three views stacked leftwards")
        << ClipLayout::PictureInPicture << QList<QSize>{full_hd, hd, vga} << 0 << QList<QSize>{full_hd}
        << QList<int>{0, 1, 2}
        << QList<QRect>{QRect(0, 0, 1920, 1080), QRect(1306, 718, 576, 324), QRect(692, 610, 576, 432)};
    QTest::newRow("picture in picture, four views along the bottom")
        << ClipLayout::PictureInPicture << QList<QSize>{full_hd, hd, hd, hd} << 0 << QList<QSize>{full_hd}
        << QList<int>{0, 1, 2, 3}
        << QList<QRect>{QRect(0, 0, 1920, 1080), QRect(1306, 718, 576, 324), QRect(692, 718, 576, 324),
                        QRect(78, 718, 576, 324)};
    // Four 576-wide insets no longer fit, so they shrink to 432x244. The row then runs from 40 to
    // 1882 with 38-pixel gaps: 40 + 4 x 432 + 3 x 38 = 1882, which leaves 38 on the right.
    QTest::newRow("picture in picture, five views share the bottom's width")
        << ClipLayout::PictureInPicture << QList<QSize>{full_hd, hd, hd, hd, hd} << 0 << QList<QSize>{full_hd}
        << QList<int>{0, 1, 2, 3, 4}
        << QList<QRect>{QRect(0, 0, 1920, 1080), QRect(1450, 798, 432, 244), QRect(980, 798, 432, 244),
                        QRect(510, 798, 432, 244), QRect(40, 798, 432, 244)};
    // At 0.3 of the width (192), a 3:4 inset would be 256 tall and reach into the top half. The
    // row expects 126x168 instead, with its top on 180, exactly half of 360.
    QTest::newRow("picture in picture, a tall inset keeps to the lower half")
        << ClipLayout::PictureInPicture << QList<QSize>{QSize(640, 360), QSize(480, 640)} << 0
        << QList<QSize>{QSize(640, 360)} << QList<int>{0, 1}
        << QList<QRect>{QRect(0, 0, 640, 360), QRect(502, 180, 126, 168)};
    // On the 1280x720 canvas of main view 1, the VGA inset is 384x288 (0.3 of 1280 wide) and sits
    // 26 pixels in from the edges: 1280 − 384 − 26 = 870 and 720 − 288 − 26 = 406.
    QTest::newRow("picture in picture, the second view is the main one")
        << ClipLayout::PictureInPicture << QList<QSize>{vga, hd} << 1 << QList<QSize>{hd} << QList<int>{1, 0}
        << QList<QRect>{QRect(0, 0, 1280, 720), QRect(870, 406, 384, 288)};

    // Each view gets a canvas of its own with no scaling; only odd dimensions are rounded down, so
    // 1281x721 becomes 1280x720.
    QTest::newRow("each view, its own size rounded down to even")
        << ClipLayout::EachView << QList<QSize>{full_hd, QSize(1281, 721), QSize(320, 240)} << 0
        << QList<QSize>{full_hd, hd, QSize(320, 240)} << QList<int>{0, 1, 2}
        << QList<QRect>{QRect(0, 0, 1920, 1080), QRect(0, 0, 1280, 720), QRect(0, 0, 320, 240)};
}

// Flattens the placements of every canvas, in order, into one list of views and one of rectangles,
// so a row's expected lists read across all outputs at once.
void TestClipCompositor::geometry() {
    QFETCH(ClipLayout, layout);
    QFETCH(QList<QSize>, view_sizes);
    QFETCH(int, main_view);
    QFETCH(QList<QSize>, canvases);
    QFETCH(QList<int>, views);
    QFETCH(QList<QRect>, rects);

    const std::vector<ClipCanvasLayout> outputs =
        ClipCompositor::layout(layout, std::vector<QSize>(view_sizes.begin(), view_sizes.end()), main_view);
    // The cast matches the vector's size_t count to QList's qsizetype so that QCOMPARE sees one
    // type.
    QCOMPARE(qsizetype(outputs.size()), canvases.size());
    QList<int> got_views;
    QList<QRect> got_rects;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        QCOMPARE(outputs[i].size, canvases[qsizetype(i)]);
        for (const ClipViewPlacement& placement : outputs[i].placements) {
            got_views << placement.view;
            got_rects << placement.rect;
            // Only picture in picture's insets are framed: the first placement fills its picture.
            const bool inset =
                layout == ClipLayout::PictureInPicture && &placement != &outputs[i].placements.front();
            QCOMPARE(placement.frame, inset ? ClipInsetFrame::Light : ClipInsetFrame::None);
        }
    }
    QCOMPARE(got_views, views);
    QCOMPARE(got_rects, rects);
}

void TestClipCompositor::sizesAreEvenAndInsetsStayInside_data() {
    QTest::addColumn<ClipLayout>("layout");
    QTest::addColumn<QList<QSize>>("view_sizes");
    QTest::newRow("side by side") << ClipLayout::SideBySide
                                  << QList<QSize>{QSize(853, 479), QSize(333, 201), QSize(1001, 1001)};
    QTest::newRow("picture in picture, small main")
        << ClipLayout::PictureInPicture << QList<QSize>{QSize(203, 117), QSize(640, 480), QSize(99, 301)};
    QTest::newRow("picture in picture, four wide insets")
        << ClipLayout::PictureInPicture
        << QList<QSize>{QSize(1280, 720), QSize(4000, 500), QSize(4000, 500), QSize(4000, 500)};
}

// No exact rectangles here, only the rules every single-canvas layout must keep, on sizes chosen
// to be odd, tiny, tall or very wide.
void TestClipCompositor::sizesAreEvenAndInsetsStayInside() {
    QFETCH(ClipLayout, layout);
    QFETCH(QList<QSize>, view_sizes);
    const auto outputs =
        ClipCompositor::layout(layout, std::vector<QSize>(view_sizes.begin(), view_sizes.end()), 0);
    QCOMPARE(outputs.size(), std::size_t(1));
    const ClipCanvasLayout& canvas = outputs.front();
    QCOMPARE(canvas.size.width() % 2, 0);
    QCOMPARE(canvas.size.height() % 2, 0);
    QCOMPARE(qsizetype(canvas.placements.size()), view_sizes.size());
    // The overlay's readouts and map live along the top.
    const QRect top_half(0, 0, canvas.size.width(), canvas.size.height() / 2);
    for (const ClipViewPlacement& placement : canvas.placements) {
        // Every placement must lie inside the canvas; the failure message is the view's number.
        QVERIFY2(QRect(QPoint(0, 0), canvas.size).contains(placement.rect),
                 qPrintable(QString::number(placement.view)));
        QCOMPARE(placement.rect.width() % 2, 0);
        QCOMPARE(placement.rect.height() % 2, 0);
        QCOMPARE(placement.rect.left() % 2, 0);
        QCOMPARE(placement.rect.top() % 2, 0);
        // Only framed placements are held out of the top half, since the main view fills the whole
        // canvas.
        if (placement.frame == ClipInsetFrame::Light)
            QVERIFY2(!placement.rect.intersects(top_half), "an inset covers the overlay's place");
    }
    // Insets never overlap one another; side by side, no view overlaps another.
    const std::size_t first = layout == ClipLayout::PictureInPicture ? 1 : 0;
    for (std::size_t i = first; i < canvas.placements.size(); ++i)
        for (std::size_t j = i + 1; j < canvas.placements.size(); ++j)
            QVERIFY(!canvas.placements[i].rect.intersects(canvas.placements[j].rect));
}

namespace {
// A one-colour RGB32 picture of the given size.
QImage solid(const QSize& size, QRgb colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}
} // namespace

// Gives each view a solid picture exactly the size of its placement, indexed by view rather than
// by placement order. It then composes onto a black canvas and probes pixels.
void TestClipCompositor::composeDrawsEachViewWhereItsPlaced() {
    const std::vector<QSize> sizes{QSize(640, 360), QSize(320, 180), QSize(320, 240)};
    const ClipCanvasLayout canvas_layout = ClipCompositor::pictureInPicture(sizes, 0);
    std::vector<QImage> pictures{QImage(), QImage(), QImage()};
    const QRgb colours[3] = {qRgb(200, 30, 30), qRgb(30, 200, 30), qRgb(30, 30, 200)};
    for (const ClipViewPlacement& placement : canvas_layout.placements)
        pictures[std::size_t(placement.view)] = solid(placement.rect.size(), colours[placement.view]);
    QImage canvas(canvas_layout.size, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    ClipCompositor::compose(canvas_layout, pictures, canvas);

    for (const ClipViewPlacement& placement : canvas_layout.placements) {
        // QRect's bottomRight is the last pixel inside the rectangle, so the two corners with the
        // centre show each picture fills its rectangle to the edges, neither clipped nor shifted.
        QCOMPARE(canvas.pixel(placement.rect.center()), colours[placement.view]);
        QCOMPARE(canvas.pixel(placement.rect.topLeft()), colours[placement.view]);
        QCOMPARE(canvas.pixel(placement.rect.bottomRight()), colours[placement.view]);
        if (placement.frame == ClipInsetFrame::Light) {
            // A light frame just outside the inset, the main view beyond it.
            const QRgb frame = canvas.pixel(placement.rect.topLeft() - QPoint(1, 1));
            QVERIFY2(qGray(frame) > 200, qPrintable(QString::number(frame, 16)));
            // Six pixels out diagonally the main view shows again, so the frame is narrower than
            // that and nothing else is drawn around the inset.
            QCOMPARE(canvas.pixel(placement.rect.topLeft() - QPoint(6, 6)), colours[0]);
        }
    }
    // The main view also shows near the top-left corner, so no inset reaches the top of the
    // canvas.
    QCOMPARE(canvas.pixel(2, 2), colours[0]);
    QCOMPARE(canvas.pixel(canvas.width() - 3, 2), colours[0]); // the top is left to the overlay
}

void TestClipCompositor::composeScalesAPictureOfAnotherSize() {
    // 64x48 stays at 48 lines, and 32x24 is scaled up to 48 lines (64 wide), which gives a 128x48
    // canvas.
    const ClipCanvasLayout canvas_layout = ClipCompositor::sideBySide({QSize(64, 48), QSize(32, 24)}, 0);
    QCOMPARE(canvas_layout.size, QSize(128, 48));
    QImage canvas(canvas_layout.size, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    // The second picture arrives at half its place's size: it still fills the place.
    ClipCompositor::compose(canvas_layout,
                            {solid(QSize(64, 48), qRgb(255, 0, 0)), solid(QSize(32, 24), qRgb(0, 0, 255))},
                            canvas);
    QCOMPARE(canvas.pixel(10, 10), qRgb(255, 0, 0));
    // The second place spans columns 64 to 127. Blue at its first and last pixels shows the 32x24
    // picture was stretched to 64x48.
    QCOMPARE(canvas.pixel(64, 0), qRgb(0, 0, 255));
    QCOMPARE(canvas.pixel(127, 47), qRgb(0, 0, 255));
}

QTEST_MAIN(TestClipCompositor)
#include "tst_clip_compositor.moc"
