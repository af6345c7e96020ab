#include "engine/PicturePool.h"

#include <QTest>

#include <algorithm>
#include <vector>

using namespace trevano;

class TestPicturePool : public QObject {
    Q_OBJECT

private slots:
    void picture_isReusedOnceNobodyHoldsIt();
    void heldPicture_isNeverHandedOutAgain();
    void newSize_givesAPictureOfThatSize();
    void fullPool_stillGivesPictures();
};

namespace {
const QSize kSize(64, 48);

void fill(PicturePool::Picture& picture, QRgb colour)
{
    auto* pixels = reinterpret_cast<QRgb*>(picture.pixels);
    const auto count = static_cast<std::size_t>(picture.image.bytesPerLine() / 4 * picture.image.height());
    std::fill(pixels, pixels + count, colour);
}
} // namespace

void TestPicturePool::picture_isReusedOnceNobodyHoldsIt()
{
    PicturePool pool(4);
    const uchar* first_pixels = nullptr;
    {
        PicturePool::Picture picture = pool.take(kSize, QImage::Format_RGB32);
        QVERIFY(!picture.image.isNull());
        QCOMPARE(picture.pixels, picture.image.constBits());
        first_pixels = picture.pixels;
    }
    const PicturePool::Picture again = pool.take(kSize, QImage::Format_RGB32);
    QCOMPARE(again.pixels, first_pixels);
    QCOMPARE(again.image.constBits(), first_pixels);
}

void TestPicturePool::heldPicture_isNeverHandedOutAgain()
{
    PicturePool pool(4);
    PicturePool::Picture shown = pool.take(kSize, QImage::Format_RGB32);
    fill(shown, qRgb(255, 0, 0));
    const QImage view_copy = shown.image; // as a view holds the picture it paints
    shown = {};

    PicturePool::Picture next = pool.take(kSize, QImage::Format_RGB32);
    QVERIFY(next.pixels != view_copy.constBits());
    fill(next, qRgb(0, 0, 255));
    QCOMPARE(view_copy.pixel(10, 10), qRgb(255, 0, 0));
    QCOMPARE(next.image.pixel(10, 10), qRgb(0, 0, 255));
}

void TestPicturePool::newSize_givesAPictureOfThatSize()
{
    PicturePool pool(4);
    pool.take(kSize, QImage::Format_RGB32);
    const PicturePool::Picture larger = pool.take(QSize(320, 240), QImage::Format_RGB32);
    QCOMPARE(larger.image.size(), QSize(320, 240));
    QCOMPARE(larger.image.format(), QImage::Format_RGB32);
    const PicturePool::Picture other_format = pool.take(QSize(320, 240), QImage::Format_ARGB32);
    QCOMPARE(other_format.image.format(), QImage::Format_ARGB32);
}

void TestPicturePool::fullPool_stillGivesPictures()
{
    PicturePool pool(2);
    std::vector<PicturePool::Picture> held;
    for (int i = 0; i < 5; ++i) {
        held.push_back(pool.take(kSize, QImage::Format_RGB32));
        QVERIFY(!held.back().image.isNull());
        fill(held.back(), qRgb(i, i, i));
    }
    for (int i = 0; i < 5; ++i)
        QCOMPARE(held[static_cast<std::size_t>(i)].image.pixel(1, 1), qRgb(i, i, i));
}

QTEST_GUILESS_MAIN(TestPicturePool)
#include "tst_picture_pool.moc"
