#include "SensorFixtures.h"

#include "core/recording/SensorSampleEncoder.h"
#include "core/sensor/RecorderTextFields.h"
#include "core/sensor/SensorSampleDecoder.h"

#include <QTest>

#include <cstring>
#include <ctime>
#include <memory>

using namespace trevano;
using namespace trevano::fixtures;

Q_DECLARE_METATYPE(trevano::DecimalCommaMode)

namespace {

void setTimeZone(const char* zone) {
    qputenv("TZ", zone);
    tzset();
}

} // namespace

class TestSensorSampleDecoder : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<SampleStore> m_store;

    void fill(const std::vector<SensorSample>& samples) {
        m_store->clear();
        m_store->setSampleCount(std::uint32_t(samples.size()));
        for (std::size_t i = 0; i < samples.size(); ++i) {
            auto& slot = m_store->slot(i);
            slot.time_ms = samples[i].time_ms;
            std::memcpy(slot.data.data(), samples[i].bytes.constData(),
                        std::min<std::size_t>(slot.data.size(), std::size_t(samples[i].bytes.size())));
        }
    }

    SensorDecodeResult decode(const std::vector<SensorSample>& samples, GSensorList& g, GpsList& gps,
                              DecimalCommaMode mode = DecimalCommaMode::Point) {
        fill(samples);
        return SensorSampleDecoder::decode(*m_store, mode, g, gps);
    }

private slots:
    void initTestCase() {
        m_store = std::make_unique<SampleStore>();
        setTimeZone("UTC");
    }

    void gSensorCounts_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("g");
        QTest::newRow("127 is exactly 0") << 127 << 0.0;
        QTest::newRow("0") << 0 << -2.0;
        QTest::newRow("255") << 255 << 2.015748;
        QTest::newRow("191") << 191 << 1.007874;
        QTest::newRow("32") << 32 << -1.496063;
        QTest::newRow("128") << 128 << 0.015748;
    }
    void gSensorCounts() {
        QFETCH(int, count);
        QFETCH(double, g);
        const QByteArray raw("ABCDEFGHIJKL");
        GSensorList list;
        GpsList gps;
        QVERIFY(
            decode({{1234, SensorSampleEncoder::gSensor(std::uint8_t(count), 127, std::uint8_t(count), raw)}},
                   list, gps)
                .ok());
        QCOMPARE(list.size(), std::size_t(1));
        QCOMPARE(list[0].time_ms, 1234u);
        QVERIFY(qAbs(list[0].gx - g) < 5e-7);
        QCOMPARE(list[0].gy, 0.0f);
        QCOMPARE(list[0].gz, list[0].gx);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(list[0].raw.data()), 12), raw);
        QVERIFY(gps.empty());
    }

    void validFix_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<int>("speed");
        QTest::addColumn<double>("course");
        QTest::addColumn<QString>("date_time");
        QTest::addColumn<DecimalCommaMode>("mode");
        for (DecimalCommaMode mode : {DecimalCommaMode::Point, DecimalCommaMode::Comma}) {
            const char* m = mode == DecimalCommaMode::Point ? "point" : "comma";
            QTest::addRow("reference fix, %s", m)
                << validRmc("123519.000", "3723.2475", "N", "12158.3416", "W", "10.0", "84.4", "230514")
                << 37.387458 << -121.972360 << 11 << 84.4 << QStringLiteral("14-05-23 12:35:19") << mode;
            QTest::addRow("55.3 knots, %s", m)
                << validRmc("000000", "0000.0000", "S", "00000.0000", "E", "55.3", "x", "010100") << 0.0
                << 0.0 << 63 << 0.0 << QStringLiteral("00-01-01 00:00:00") << mode;
            QTest::addRow("south east, %s", m)
                << validRmc("235959.5", "3352.1234", "S", "15112.5000", "E", "0.0", "359.99", "311299")
                << -33.868723 << 151.208333 << 0 << 359.99 << QStringLiteral("99-12-31 23:59:59") << mode;
        }
        QTest::newRow("empty hemispheres: south and west")
            << validRmc("120000", "1000.0000", "", "02000.0000", "", "1.0", "", "150614") << -10.0 << -20.0
            << 1 << 0.0 << QStringLiteral("14-06-15 12:00:00") << DecimalCommaMode::Point;
        QTest::newRow("blanks end fields")
            << QByteArray("$GPRMC ,120000,A,1000.0000,N,02000.0000,E,1.0,2,150614") << 10.0 << 20.0 << 1
            << 2.0 << QStringLiteral("14-06-15 12:00:00") << DecimalCommaMode::Point;
    }
    void validFix() {
        QFETCH(QByteArray, text);
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        QFETCH(int, speed);
        QFETCH(double, course);
        QFETCH(QString, date_time);
        QFETCH(DecimalCommaMode, mode);
        GSensorList g;
        GpsList gps;
        const SensorDecodeResult r = decode({{100, SensorSampleEncoder::gps(text)}}, g, gps, mode);
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(gps.size(), std::size_t(1));
        const GpsInfo& info = gps[0];
        QCOMPARE(info.time_ms, 100u);
        QCOMPARE(info.status, 'A');
        QVERIFY2(qAbs(info.latitude - latitude) < 5e-7, qPrintable(QString::number(info.latitude, 'f', 8)));
        QVERIFY2(qAbs(info.longitude - longitude) < 5e-7,
                 qPrintable(QString::number(info.longitude, 'f', 8)));
        QCOMPARE(info.speed, speed);
        QVERIFY(qAbs(info.course - course) < 1e-4);
        QCOMPARE(info.date_time, date_time);
    }

    void recordFields() {
        GSensorList g;
        GpsList gps;
        QVERIFY(decode({{0, SensorSampleEncoder::gps(validRmc("123519.000", "3723.2475", "N", "12158.3416",
                                                              "W", "10.0", "84.4", "230514"))}},
                       g, gps)
                    .ok());
        QCOMPARE(gps[0].sentence, QStringLiteral("$GPRMC"));
        QCOMPARE(gps[0].utc_time, QStringLiteral("123519.000"));
        QCOMPARE(gps[0].lat_hemisphere, 'N');
        QCOMPARE(gps[0].lon_hemisphere, 'W');
        QCOMPARE(gps[0].slot, 0u);
    }

    void notValidFixes_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<char>("status");
        QTest::newRow("status V") << QByteArray("$GPRMC,123519.000,V,,,,,,,230514,,,N*00") << 'V';
        QTest::newRow("status V, three fields") << QByteArray("$GPRMC,123519,V") << 'V';
        QTest::newRow("empty status") << QByteArray("$GPRMC,123519,,3723.2475") << GpsInfo::kNoCharacter;
        QTest::newRow("lower-case a") << QByteArray("$GPRMC,123519,a,garbage") << 'a';
    }
    void notValidFixes() {
        QFETCH(QByteArray, text);
        QFETCH(char, status);
        GSensorList g;
        GpsList gps;
        QVERIFY(decode({{5, SensorSampleEncoder::gps(text)}}, g, gps).ok());
        QCOMPARE(gps.size(), std::size_t(1));
        QCOMPARE(gps[0].status, status);
        QCOMPARE(gps[0].date_time, QStringLiteral("Data Not Valid"));
        QCOMPARE(gps[0].latitude, 0.0);
        QVERIFY(!gps[0].isValid());
    }

    // A failing sample ends the decoding: the records before it stay, it is not added.
    void errorsEndTheDecoding_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("two fields") << QByteArray("$GPRMC,123519");
        QTest::newRow("empty text") << QByteArray("");
        QTest::newRow("valid fix with nine fields")
            << QByteArray("$GPRMC,123519,A,3723.2475,N,12158.3416,W,10.0,1");
        QTest::newRow("latitude not a number")
            << validRmc("123519", "37x3.2475", "N", "12158.3416", "W", "1", "1", "230514");
        QTest::newRow("empty latitude") << validRmc("123519", "", "N", "12158.3416", "W", "1", "1", "230514");
        QTest::newRow("longitude not a number")
            << validRmc("123519", "3723.2475", "N", "121--.3416", "W", "1", "1", "230514");
        QTest::newRow("speed not a number")
            << validRmc("123519", "3723.2475", "N", "12158.3416", "W", "fast", "1", "230514");
        QTest::newRow("speed nan") << validRmc("123519", "3723.2475", "N", "12158.3416", "W", "nan", "1",
                                               "230514");
        QTest::newRow("speed beyond 32 bits")
            << validRmc("123519", "3723.2475", "N", "12158.3416", "W", "1e12", "1", "230514");
        QTest::newRow("month 13") << validRmc("123519", "3723.2475", "N", "12158.3416", "W", "1", "1",
                                              "231314");
        QTest::newRow("hour 25") << validRmc("253519", "3723.2475", "N", "12158.3416", "W", "1", "1",
                                             "230514");
        QTest::newRow("short date") << validRmc("123519", "3723.2475", "N", "12158.3416", "W", "1", "1",
                                                "2305");
        QTest::newRow("comma in decimal text")
            << validRmc("123519", "3723,2475", "N", "12158.3416", "W", "1", "1", "230514");
    }
    void errorsEndTheDecoding() {
        QFETCH(QByteArray, text);
        GSensorList g;
        GpsList gps;
        const SensorDecodeResult r = decode({{0, SensorSampleEncoder::gSensor(1, 2, 3)},
                                             {50, SensorSampleEncoder::gps("$GPRMC,000000,V")},
                                             {100, SensorSampleEncoder::gps(text)},
                                             {200, SensorSampleEncoder::gSensor(1, 2, 3)}},
                                            g, gps);
        QVERIFY(!r.ok());
        QCOMPARE(r.failed_slot, 2u);
        QVERIFY(r.error.contains(QStringLiteral("GPS sample 2")));
        QCOMPARE(g.size(), std::size_t(1));
        QCOMPARE(gps.size(), std::size_t(1));
    }

    void otherKindsAreSkipped() {
        GSensorList g;
        GpsList gps;
        QVERIFY(decode({{0, QByteArray("Zzzz")},
                        {1, QByteArray(18, '\0')},
                        {2, SensorSampleEncoder::gSensor(1, 1, 1)}},
                       g, gps)
                    .ok());
        QCOMPARE(g.size(), std::size_t(1));
        QCOMPARE(g[0].time_ms, 2u);
        QVERIFY(gps.empty());
    }

    void localTime_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QByteArray>("date");
        QTest::addColumn<QString>("expected");
        QTest::newRow("UTC") << QByteArray("UTC") << QByteArray("230514")
                             << QStringLiteral("14-05-23 12:35:19");
        QTest::newRow("Los Angeles, summer time") << QByteArray("America/Los_Angeles") << QByteArray("230514")
                                                  << QStringLiteral("14-05-23 05:35:19");
        QTest::newRow("Los Angeles, winter time") << QByteArray("America/Los_Angeles") << QByteArray("230114")
                                                  << QStringLiteral("14-01-23 04:35:19");
        QTest::newRow("Zurich, summer time")
            << QByteArray("Europe/Zurich") << QByteArray("230514") << QStringLiteral("14-05-23 14:35:19");
        QTest::newRow("Zurich, past midnight")
            << QByteArray("Europe/Zurich") << QByteArray("311214") << QStringLiteral("14-12-31 13:35:19");
    }
    void localTime() {
        QFETCH(QByteArray, zone);
        QFETCH(QByteArray, date);
        QFETCH(QString, expected);
        setTimeZone(zone.constData());
        GSensorList g;
        GpsList gps;
        const SensorDecodeResult r =
            decode({{0, SensorSampleEncoder::gps(
                            validRmc("123519.000", "3723.2475", "N", "12158.3416", "W", "1", "1", date))}},
                   g, gps);
        setTimeZone("UTC");
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(gps[0].date_time, expected);
    }

    // Fixes on both sides of a daylight-saving change within one recording.
    void localTimeAcrossTheSpringChange() {
        setTimeZone("America/Los_Angeles");
        GSensorList g;
        GpsList gps;
        const SensorDecodeResult r =
            decode({{0, SensorSampleEncoder::gps(
                            validRmc("095959", "3723.2475", "N", "12158.3416", "W", "1", "1", "090314"))},
                    {1000, SensorSampleEncoder::gps(
                               validRmc("100000", "3723.2475", "N", "12158.3416", "W", "1", "1", "090314"))},
                    {2000, SensorSampleEncoder::gps(
                               validRmc("095959", "3723.2475", "N", "12158.3416", "W", "1", "1", "021114"))},
                    {3000, SensorSampleEncoder::gps(
                               validRmc("090000", "3723.2475", "N", "12158.3416", "W", "1", "1", "021114"))}},
                   g, gps);
        setTimeZone("UTC");
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(gps[0].date_time, QStringLiteral("14-03-09 01:59:59"));
        QCOMPARE(gps[1].date_time, QStringLiteral("14-03-09 03:00:00"));
        QCOMPARE(gps[2].date_time, QStringLiteral("14-11-02 01:59:59")); // after the autumn change
        QCOMPARE(gps[3].date_time, QStringLiteral("14-11-02 01:00:00")); // before it (first 01:00)
    }

    void numbers_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<double>("value");
        QTest::newRow("plain") << QByteArray("10.5") << true << 10.5;
        QTest::newRow("plus sign") << QByteArray("+2.5") << true << 2.5;
        QTest::newRow("minus sign") << QByteArray("-2.5") << true << -2.5;
        QTest::newRow("leading point") << QByteArray(".5") << true << 0.5;
        QTest::newRow("exponent") << QByteArray("1e2") << true << 100.0;
        QTest::newRow("empty") << QByteArray("") << false << 0.0;
        QTest::newRow("two points") << QByteArray("1.2.3") << false << 0.0;
        QTest::newRow("comma") << QByteArray("1,5") << false << 0.0;
        QTest::newRow("infinity") << QByteArray("inf") << false << 0.0;
        QTest::newRow("double sign") << QByteArray("+-1") << false << 0.0;
        QTest::newRow("trailing letters") << QByteArray("12ab") << false << 0.0;
    }
    void numbers() {
        QFETCH(QByteArray, text);
        QFETCH(bool, valid);
        QFETCH(double, value);
        for (DecimalCommaMode mode : {DecimalCommaMode::Point, DecimalCommaMode::Comma}) {
            const std::optional<double> got = SensorSampleDecoder::parseNumber(text, mode);
            QCOMPARE(got.has_value(), valid);
            if (valid)
                QCOMPARE(*got, value);
        }
    }

    void parseUtcDateTime_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << QStringLiteral("14-05-23 12:35:19") << true;
        QTest::newRow("leap day") << QStringLiteral("24-02-29 00:00:00") << true;
        QTest::newRow("not a leap year") << QStringLiteral("23-02-29 00:00:00") << false;
        QTest::newRow("minute 60") << QStringLiteral("14-05-23 12:60:19") << false;
        QTest::newRow("letters") << QStringLiteral("14-0a-23 12:35:19") << false;
        QTest::newRow("missing time") << QStringLiteral("14-05-23 ") << false;
    }
    void parseUtcDateTime() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        const QDateTime t = SensorSampleDecoder::parseUtcDateTime(text);
        QCOMPARE(t.isValid(), valid);
        if (valid)
            QCOMPARE(t.date().year() / 100, QDate::currentDate().year() / 100);
    }

    void fieldSplitting_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QList<QByteArray>>("fields");
        QTest::newRow("empty fields count") << QByteArray("a,,b") << QList<QByteArray>{"a", "", "b"};
        QTest::newRow("trailing comma") << QByteArray("a,b,") << QList<QByteArray>{"a", "b", ""};
        QTest::newRow("blank separates") << QByteArray("a b,c") << QList<QByteArray>{"a", "b", "c"};
        QTest::newRow("blanks around commas") << QByteArray("  a , b ") << QList<QByteArray>{"a", "b"};
        QTest::newRow("control characters") << QByteArray("a\r\n") << QList<QByteArray>{"a"};
        QTest::newRow("quoted") << QByteArray("\"x, \"\"y\"\"\",z") << QList<QByteArray>{"x, \"y\"", "z"};
        QTest::newRow("unterminated quote") << QByteArray("a,\"bc") << QList<QByteArray>{"a", "bc"};
        QTest::newRow("empty") << QByteArray("") << QList<QByteArray>{};
    }
    void fieldSplitting() {
        QFETCH(QByteArray, text);
        QFETCH(QList<QByteArray>, fields);
        const std::vector<QByteArray> got =
            RecorderTextFields::split(text.constData(), std::size_t(text.size()) + 1);
        QCOMPARE(QList<QByteArray>(got.begin(), got.end()), fields);
    }

    void textEndsWithinTheSample() {
        // A GPS slot without NUL in its 128 bytes: the text stops there, whatever follows
        // (the slot holds exactly 128 bytes; the next slot's bytes lie after them).
        SensorSample sample{0, QByteArray(128, 'x')};
        sample.bytes[0] = 'G';
        fill({sample, SensorSample{0x79797979, QByteArray(128, 'y')}});
        QCOMPARE(m_store->slot(0).data.size(), std::size_t(128));
        GSensorList g;
        GpsList gps;
        const SensorDecodeResult r = SensorSampleDecoder::decode(*m_store, DecimalCommaMode::Point, g, gps);
        QVERIFY(!r.ok()); // one field only
        QVERIFY(!r.error.contains(QLatin1Char('y')));
    }
};

QTEST_GUILESS_MAIN(TestSensorSampleDecoder)
#include "tst_sensor_sample_decoder.moc"
