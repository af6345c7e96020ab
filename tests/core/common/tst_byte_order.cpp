// Numbers read from a file's bytes in either byte order, from char and unsigned bytes.

#include "core/common/ByteOrder.h"

#include <QByteArray>
#include <QTest>

#include <cmath>
#include <cstdint>
#include <limits>

using namespace trevano;

namespace {

// The high bit of each byte is set, so a sign-extending read of a char would show.
const QByteArray kBytes = QByteArray::fromHex("8192a3b4c5d6e7f8");

const auto* unsignedBytes() {
    return reinterpret_cast<const std::uint8_t*>(kBytes.constData());
}

// Reads at compile time too, as IsoBox::fourcc does.
static_assert(be32("moov") == 0x6d6f6f76u);
static_assert(le32("moov") == 0x766f6f6du);
static_assert(be16("\xff\x01") == 0xff01u);

} // namespace

class TestByteOrder : public QObject {
    Q_OBJECT
private slots:
    void integers_data() {
        QTest::addColumn<int>("width_bytes");
        QTest::addColumn<bool>("big_endian");
        QTest::addColumn<quint64>("expected");
        QTest::newRow("be16") << 2 << true << quint64(0x8192);
        QTest::newRow("be32") << 4 << true << quint64(0x8192a3b4);
        QTest::newRow("be64") << 8 << true << quint64(0x8192a3b4c5d6e7f8);
        QTest::newRow("le16") << 2 << false << quint64(0x9281);
        QTest::newRow("le32") << 4 << false << quint64(0xb4a39281);
        QTest::newRow("le64") << 8 << false << quint64(0xf8e7d6c5b4a39281);
    }
    void integers() {
        QFETCH(int, width_bytes);
        QFETCH(bool, big_endian);
        QFETCH(quint64, expected);
        const auto read = [&](const auto* p) -> quint64 {
            switch (width_bytes) {
            case 2:
                return big_endian ? be16(p) : le16(p);
            case 4:
                return big_endian ? be32(p) : le32(p);
            default:
                return big_endian ? be64(p) : le64(p);
            }
        };
        QCOMPARE(read(kBytes.constData()), expected);
        QCOMPARE(read(unsignedBytes()), expected);
    }

    void floats() {
        // 1.5 and -2.25 as IEEE 754 single and double precision, each byte order.
        QCOMPARE(beFloat32(QByteArray::fromHex("3fc00000").constData()), 1.5f);
        QCOMPARE(leFloat32(QByteArray::fromHex("0000c03f").constData()), 1.5f);
        QCOMPARE(beFloat64(QByteArray::fromHex("c002000000000000").constData()), -2.25);
        QCOMPARE(leFloat64(QByteArray::fromHex("00000000000002c0").constData()), -2.25);
        QVERIFY(std::isnan(leFloat32(QByteArray::fromHex("0000c07f").constData())));
        QCOMPARE(beFloat64(QByteArray::fromHex("7ff0000000000000").constData()),
                 std::numeric_limits<double>::infinity());
    }
};

QTEST_GUILESS_MAIN(TestByteOrder)
#include "tst_byte_order.moc"
