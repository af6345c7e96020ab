#include "core/library/LibrarySample.h"
#include "core/sensor/GpsInfo.h"
#include "core/sensor/SampleStore.h"
#include "core/sensor/SensorRecordCodec.h"
#include "core/sensor/SensorSampleDecoder.h"

#include <QTest>

#include <cstring>

using namespace trevano;

using Codec = SensorRecordCodec;

namespace {

QByteArray gpsRecord(const QByteArray& text) {
    QByteArray record = 'G' + text;
    record.resize(128, '\0');
    return record;
}

QByteArray gSensorRecord(unsigned char x, unsigned char y, unsigned char z) {
    QByteArray record(18, '\0');
    record[0] = 'M';
    record[1] = char(x);
    record[2] = char(y);
    record[3] = char(z);
    for (int i = 4; i < 16; ++i)
        record[i] = char(0xa0 + i);
    return record;
}

std::optional<double> number(const QByteArray& text) {
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

// What the sensor display reads from one record.
struct Displayed {
    GSensorList gsensor;
    GpsList gps;
    SensorDecodeResult result;
};

Displayed display(const QByteArray& record) {
    SampleStore store;
    store.setSampleCount(1);
    std::memcpy(store.slot(0).data.data(), record.constData(),
                std::min<std::size_t>(store.slot(0).data.size(), std::size_t(record.size())));
    Displayed shown;
    shown.result = SensorSampleDecoder::decode(store, DecimalCommaMode::Point, shown.gsensor, shown.gps);
    return shown;
}

} // namespace

// The one reading of the recorder's data-track records, and the sensor display and the
// library build reading the same record to the same values through it.
class TestSensorRecordCodec : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qputenv("TZ", "UTC"); }

    void kinds_data() {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<int>("kind");
        QTest::newRow("G-sensor") << QByteArray("M\x01\x02\x03") << int(Codec::Kind::GSensor);
        QTest::newRow("GPS") << QByteArray("G$GPRMC") << int(Codec::Kind::Gps);
        QTest::newRow("lower-case m") << QByteArray("m\x01") << int(Codec::Kind::Other);
        QTest::newRow("other") << QByteArray("Zabc") << int(Codec::Kind::Other);
        QTest::newRow("empty") << QByteArray() << int(Codec::Kind::Other);
    }
    void kinds() {
        QFETCH(QByteArray, record);
        QFETCH(int, kind);
        QCOMPARE(int(Codec::kind(record)), kind);
    }

    void gSensorBytes_data() {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QList<int>>("counts");
        QTest::addColumn<int>("first_raw");
        QTest::addColumn<int>("last_raw");
        QTest::newRow("whole record")
            << gSensorRecord(127, 0, 255) << QList<int>{127, 0, 255} << 0xa4 << 0xaf;
        // Bytes past a short record read as 0.
        QTest::newRow("two counts only") << QByteArray("M\x05\x06") << QList<int>{5, 6, 0} << 0 << 0;
        QTest::newRow("kind byte only") << QByteArray("M") << QList<int>{0, 0, 0} << 0 << 0;
        // Bytes past the 18 of a G-sensor record are not its own.
        QTest::newRow("longer than a record")
            << gSensorRecord(1, 2, 3) + QByteArray(20, '\x7f') << QList<int>{1, 2, 3} << 0xa4 << 0xaf;
    }
    void gSensorBytes() {
        QFETCH(QByteArray, record);
        QFETCH(QList<int>, counts);
        QFETCH(int, first_raw);
        QFETCH(int, last_raw);
        const auto axes = Codec::axisCounts(record);
        QCOMPARE((QList<int>{axes[0], axes[1], axes[2]}), counts);
        const auto raw = Codec::rawBytes(record);
        QCOMPARE(int(raw.front()), first_raw);
        QCOMPARE(int(raw.back()), last_raw);
    }

    void gpsTextEndsAtNulOrRecord_data() {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("padded") << gpsRecord("$GPRMC,1,A") << QByteArray("$GPRMC,1,A");
        QTest::newRow("kind byte only") << QByteArray("G") << QByteArray();
        QTest::newRow("no NUL: 127 bytes of text") << 'G' + QByteArray(200, 'x') << QByteArray(127, 'x');
    }
    void gpsTextEndsAtNulOrRecord() {
        QFETCH(QByteArray, record);
        QFETCH(QByteArray, text);
        QCOMPARE(Codec::gpsText(record).toByteArray(), text);
    }

    void fieldsAndPieces_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QList<QByteArray>>("fields");
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::newRow("plain") << QByteArray("$GPRMC,1,A") << QList<QByteArray>{"$GPRMC", "1", "A"}
                               << QList<QByteArray>{"$GPRMC", "1", "A"};
        // The display counts an empty field; the library leaves it out.
        QTest::newRow("empty field") << QByteArray("a,,b") << QList<QByteArray>{"a", "", "b"}
                                     << QList<QByteArray>{"a", "b"};
        // CR and LF split both; a blank splits only the display's fields.
        QTest::newRow("line end") << QByteArray("a,b\r\n") << QList<QByteArray>{"a", "b"}
                                  << QList<QByteArray>{"a", "b"};
        QTest::newRow("blank") << QByteArray("a b,c") << QList<QByteArray>{"a", "b", "c"}
                               << QList<QByteArray>{"a b", "c"};
    }
    void fieldsAndPieces() {
        QFETCH(QByteArray, text);
        QFETCH(QList<QByteArray>, fields);
        QFETCH(QList<QByteArray>, pieces);
        const std::vector<QByteArray> split = Codec::gpsFields(gpsRecord(text));
        QCOMPARE(QList<QByteArray>(split.begin(), split.end()), fields);
        QCOMPARE(Codec::gpsPieces(gpsRecord(text)), pieces);
    }

    void coordinates_data() {
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<QByteArray>("hemisphere");
        QTest::addColumn<bool>("latitude");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<double>("degrees");
        QTest::newRow("north") << QByteArray("3731.5000") << QByteArray("N") << true << true << 37.525;
        QTest::newRow("south") << QByteArray("3731.5000") << QByteArray("S") << true << true << -37.525;
        QTest::newRow("east") << QByteArray("12700.0000") << QByteArray("E") << false << true << 127.0;
        QTest::newRow("west") << QByteArray("00330.0000") << QByteArray("W") << false << true << -3.5;
        QTest::newRow("no hemisphere is negative")
            << QByteArray("12700.0000") << QByteArray() << false << true << -127.0;
        // Only seven characters of minutes count.
        QTest::newRow("long minutes")
            << QByteArray("3730.00009999") << QByteArray("N") << true << true << 37.5;
        QTest::newRow("letters in degrees")
            << QByteArray("3x30.0000") << QByteArray("N") << true << false << 0.0;
        QTest::newRow("empty") << QByteArray() << QByteArray("N") << true << false << 0.0;
    }
    void coordinates() {
        QFETCH(QByteArray, field);
        QFETCH(QByteArray, hemisphere);
        QFETCH(bool, latitude);
        QFETCH(bool, readable);
        QFETCH(double, degrees);
        const auto value = Codec::coordinate(
            field, hemisphere, latitude ? Codec::Axis::Latitude : Codec::Axis::Longitude, number);
        QCOMPARE(value.has_value(), readable);
        if (readable)
            QCOMPARE(*value, degrees);
    }

    // The sensor display and the library build read a record through the codec: the
    // same accelerations, positions and speeds (the library stores the accelerations to
    // four decimals and the positions to 15 digits).
    void displayAndLibraryAgree_data() {
        QTest::addColumn<QByteArray>("record");
        QTest::newRow("G-sensor 127 0 255") << gSensorRecord(127, 0, 255);
        QTest::newRow("G-sensor 191 32 128") << gSensorRecord(191, 32, 128);
        QTest::newRow("fix north west")
            << gpsRecord("$GPRMC,123519.000,A,3723.2475,N,12158.3416,W,55.3,84.4,231014,,,A*6A");
        QTest::newRow("fix south east")
            << gpsRecord("$GPRMC,123519.000,A,3731.5000,S,12700.0000,E,10.0,0,231014,,,A*6A");
        QTest::newRow("fix on the line")
            << gpsRecord("$GPRMC,000000.000,A,0000.0000,N,00000.0000,E,0.0,0,010100,,,A*6A");
    }
    void displayAndLibraryAgree() {
        QFETCH(QByteArray, record);
        const Displayed shown = display(record);
        QVERIFY2(shown.result.ok(), qPrintable(shown.result.error));
        const std::optional<LibrarySample> stored = LibrarySample::fromRecord(record);
        QVERIFY(stored);
        if (stored->type == SampleType::GSensor) {
            QCOMPARE(shown.gsensor.size(), std::size_t(1));
            const GSensorRecord& g = shown.gsensor.front();
            QCOMPARE(QByteArray::number(g.gx, 'f', 4).toDouble(), stored->gx);
            QCOMPARE(QByteArray::number(g.gy, 'f', 4).toDouble(), stored->gy);
            QCOMPARE(QByteArray::number(g.gz, 'f', 4).toDouble(), stored->gz);
        } else {
            QCOMPARE(shown.gps.size(), std::size_t(1));
            const GpsInfo& fix = shown.gps.front();
            QVERIFY(fix.isValid());
            QCOMPARE(LibrarySample::storedCoordinate(fix.latitude), stored->latitude);
            QCOMPARE(LibrarySample::storedCoordinate(fix.longitude), stored->longitude);
            QCOMPARE(double(fix.speed), stored->speed_mph);
        }
    }
};

QTEST_GUILESS_MAIN(TestSensorRecordCodec)
#include "tst_sensor_record_codec.moc"
