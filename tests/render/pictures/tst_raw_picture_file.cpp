#include "render/pictures/RawPictureFile.h"

#include <QTest>
#include <QtEndian>

using namespace trevano;

namespace {
// A 3x2 picture with every channel and some transparency, so a swapped channel, a lost
// alpha or a flipped row shows.
QImage samplePicture() {
    QImage picture(3, 2, QImage::Format_ARGB32);
    const QRgb pixels[2][3] = {{qRgba(255, 0, 0, 255), qRgba(0, 255, 0, 128), qRgba(0, 0, 255, 0)},
                               {qRgba(10, 20, 30, 40), qRgba(200, 100, 50, 255), qRgba(1, 2, 3, 4)}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            picture.setPixel(x, y, pixels[y][x]);
    return picture;
}

QByteArray withSize(QByteArray bytes, quint32 width, quint32 height) {
    qToLittleEndian<quint32>(width, bytes.data() + 8);
    qToLittleEndian<quint32>(height, bytes.data() + 12);
    return bytes;
}
} // namespace

class TestRawPictureFile : public QObject {
    Q_OBJECT

private slots:
    void roundTrip() {
        const QImage picture = samplePicture();
        const QByteArray bytes = RawPictureFile::encode(picture);
        QCOMPARE(bytes.size(), RawPictureFile::kHeaderBytes + 3 * 2 * 4);
        QVERIFY(bytes.startsWith("TRVPIX01"));
        const QImage back = RawPictureFile::decode(bytes.constData(), bytes.size());
        QCOMPARE(back.format(), QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(back, picture.convertToFormat(QImage::Format_ARGB32_Premultiplied));
        // The pixels are stored little-endian whatever the machine: red, fully opaque,
        // is B G R A = 00 00 FF FF.
        QCOMPARE(bytes.mid(RawPictureFile::kHeaderBytes, 4), QByteArray("\x00\x00\xff\xff", 4));
    }

    void refusesWhatIsNotAWholePicture_data() {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray good = RawPictureFile::encode(samplePicture());
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("the header only") << good.left(RawPictureFile::kHeaderBytes);
        QTest::newRow("a row short") << good.left(good.size() - 3 * 4);
        QTest::newRow("a byte too many") << good + QByteArray(1, '\0');
        QTest::newRow("another magic") << QByteArray("TRVPIX02") + good.mid(8);
        QTest::newRow("no width") << withSize(good, 0, 2);
        QTest::newRow("no height") << withSize(good, 3, 0);
        QTest::newRow("a side over the largest") << withSize(good, RawPictureFile::kLargestSide_px + 1, 1);
        QTest::newRow("a width of 2^31") << withSize(good, 0x80000000u, 2);
        QTest::newRow("sizes that do not match the pixels") << withSize(good, 2, 2);
    }

    void refusesWhatIsNotAWholePicture() {
        QFETCH(QByteArray, bytes);
        QVERIFY(RawPictureFile::decode(bytes.constData(), bytes.size()).isNull());
    }

    void nullPictureIsNotEncoded() {
        QVERIFY(RawPictureFile::encode(QImage()).isEmpty());
        QVERIFY(RawPictureFile::decode(nullptr, 100).isNull());
    }
};

QTEST_GUILESS_MAIN(TestRawPictureFile)
#include "tst_raw_picture_file.moc"
