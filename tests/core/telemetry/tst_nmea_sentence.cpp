// NMEA 0183 RMC and GGA sentences read into units, and the fixes they make together.

#include "TelemetryFixtures.h"

#include "core/telemetry/NmeaFixBuilder.h"
#include "core/telemetry/NmeaSentence.h"
#include "core/telemetry/TextLines.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QTest>

#include <cmath>
#include <limits>

using namespace trevano;

namespace {

constexpr double kAbsent = std::numeric_limits<double>::quiet_NaN();
constexpr double kKnot = 1852.0 / 3600.0;

qint64 utc(int year, int month, int day, int hours, int minutes, int seconds, int ms = 0) {
    return QDateTime(QDate(year, month, day), QTime(hours, minutes, seconds, ms), Qt::UTC)
        .toMSecsSinceEpoch();
}

qint64 ofDay(int hours, int minutes, int seconds, int ms = 0) {
    return ((hours * 60 + minutes) * 60 + seconds) * 1000 + ms;
}

bool matches(const std::optional<double>& actual, double expected) {
    if (std::isnan(expected))
        return !actual.has_value();
    return actual && std::abs(*actual - expected) < 1e-9;
}

} // namespace

class TestNmeaSentence : public QObject {
    Q_OBJECT

private slots:
    void sentencesReadIntoUnits_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("parses");
        QTest::addColumn<int>("type"); // 0 RMC, 1 GGA
        QTest::addColumn<bool>("valid");
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<double>("speed_mps");
        QTest::addColumn<double>("course");
        QTest::addColumn<double>("altitude");
        QTest::addColumn<qint64>("utc_ms");      // -1: none
        QTest::addColumn<qint64>("time_of_day"); // -1: none

        const double lat = 48 + 7.038 / 60;
        const double lon = 11 + 31.0 / 60;
        // The textbook examples, with the checksums receivers write for them.
        QTest::newRow("RMC") << QByteArray(
                                    "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A")
                             << true << 0 << true << lat << lon << 22.4 * kKnot << 84.4 << kAbsent
                             << utc(1994, 3, 23, 12, 35, 19) << ofDay(12, 35, 19);
        QTest::newRow("GGA") << QByteArray(
                                    "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47")
                             << true << 1 << true << lat << lon << kAbsent << kAbsent << 545.4 << qint64(-1)
                             << ofDay(12, 35, 19);
        QTest::newRow("blanks and line end")
            << QByteArray("  $GPRMC,210710,A,3400.225,N,08403.651,W,0.0,0.0,150107,1.6,W*79\r\n") << true << 0
            << true << 34 + 0.225 / 60 << -(84 + 3.651 / 60) << 0.0 << 0.0 << kAbsent
            << utc(2007, 1, 15, 21, 7, 10) << ofDay(21, 7, 10);
        QTest::newRow("fractions of a second")
            << QByteArray("$GPRMC,190227.696,A,4529.4279,N,00909.0627,E,5.15,311.25,090410,,,A*60") << true
            << 0 << true << 45 + 29.4279 / 60 << 9 + 9.0627 / 60 << 5.15 * kKnot << 311.25 << kAbsent
            << utc(2010, 4, 9, 19, 2, 27, 696) << ofDay(19, 2, 27, 696);
        QTest::newRow("GN talker, south and west, ms, no course")
            << QByteArray("$GNRMC,235959.250,A,3723.2475,S,12158.3416,W,0.0,,010120,,,A*5B") << true << 0
            << true << -(37 + 23.2475 / 60) << -(121 + 58.3416 / 60) << 0.0 << kAbsent << kAbsent
            << utc(2020, 1, 1, 23, 59, 59, 250) << ofDay(23, 59, 59, 250);
        QTest::newRow("lower-case checksum")
            << QByteArray("$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6a") << true << 0
            << true << lat << lon << 22.4 * kKnot << 84.4 << kAbsent << utc(1994, 3, 23, 12, 35, 19)
            << ofDay(12, 35, 19);
        QTest::newRow("no checksum") << QByteArray(
                                            "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,")
                                     << true << 1 << true << lat << lon << kAbsent << kAbsent << 545.4
                                     << qint64(-1) << ofDay(12, 35, 19);
        QTest::newRow("GGA south-west, below sea level")
            << QByteArray("$GPGGA,000001.5,0012.000,S,00030.000,W,2,05,1.2,-12.5,M,,M,,*57") << true << 1
            << true << -0.2 << -0.5 << kAbsent << kAbsent << -12.5 << qint64(-1) << ofDay(0, 0, 1, 500);
        QTest::newRow("leap second, 1999")
            << QByteArray("$GPRMC,235960,A,4807.038,N,01131.000,E,,,010199,,*14") << true << 0 << true << lat
            << lon << kAbsent << kAbsent << kAbsent << utc(1999, 1, 1, 23, 59, 59, 999)
            << ofDay(23, 59, 59, 999);

        // Receivers without a fix, and sentences cut short: read, not valid.
        QTest::newRow("RMC void") << QByteArray("$GPRMC,,V,,,,,,,,,,N*53") << true << 0 << false << kAbsent
                                  << kAbsent << kAbsent << kAbsent << kAbsent << qint64(-1) << qint64(-1);
        QTest::newRow("GGA quality 0")
            << QByteArray("$GPGGA,120000,,,,,0,00,,,M,,M,,*65") << true << 1 << false << kAbsent << kAbsent
            << kAbsent << kAbsent << kAbsent << qint64(-1) << ofDay(12, 0, 0);
        QTest::newRow("RMC mode N")
            << QByteArray("$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W,N*08") << true
            << 0 << false << lat << lon << 22.4 * kKnot << 84.4 << kAbsent << utc(1994, 3, 23, 12, 35, 19)
            << ofDay(12, 35, 19);
        QTest::newRow("cut after the latitude")
            << QByteArray("$GPRMC,123519,A,4807.038,N") << true << 0 << false << kAbsent << kAbsent << kAbsent
            << kAbsent << kAbsent << qint64(-1) << ofDay(12, 35, 19);
        QTest::newRow("minutes of 60")
            << QByteArray("$GPRMC,123519,A,4860.000,N,01131.000,E,022.4,084.4,230394,,*1B") << true << 0
            << false << kAbsent << kAbsent << 22.4 * kKnot << 84.4 << kAbsent << utc(1994, 3, 23, 12, 35, 19)
            << ofDay(12, 35, 19);
        QTest::newRow("letter in a number")
            << QByteArray("$GPRMC,123519,A,48a7.038,N,01131.000,E,022.4,084.4,230394,,*40") << true << 0
            << false << kAbsent << kAbsent << 22.4 * kKnot << 84.4 << kAbsent << utc(1994, 3, 23, 12, 35, 19)
            << ofDay(12, 35, 19);
        QTest::newRow("no hemisphere")
            << QByteArray("$GPRMC,123519,A,4807.038,X,01131.000,E,1.0,1.0,230394,,*0B") << true << 0 << false
            << kAbsent << kAbsent << kKnot << 1.0 << kAbsent << utc(1994, 3, 23, 12, 35, 19)
            << ofDay(12, 35, 19);
        QTest::newRow("longitude past 180")
            << QByteArray("$GPRMC,123519,A,4807.038,N,18030.000,E,1.0,1.0,230394,,*15") << true << 0 << false
            << kAbsent << kAbsent << kKnot << 1.0 << kAbsent << utc(1994, 3, 23, 12, 35, 19)
            << ofDay(12, 35, 19);
        QTest::newRow("exponent and inf are not numbers")
            << QByteArray("$GPRMC,123519,A,4807.038,N,01131.000,E,1e3,inf,230394,,*1B") << true << 0 << true
            << lat << lon << kAbsent << kAbsent << kAbsent << utc(1994, 3, 23, 12, 35, 19)
            << ofDay(12, 35, 19);
        QTest::newRow("minute 60 and day 32")
            << QByteArray("$GPRMC,126019,A,4807.038,N,01131.000,E,1,1,320194,,*1F") << true << 0 << true
            << lat << lon << kKnot << 1.0 << kAbsent << qint64(-1) << qint64(-1);

        // Rejected whole.
        const auto rejected = [](const char* name, const char* text) {
            QTest::newRow(name) << QByteArray(text) << false << 0 << false << kAbsent << kAbsent << kAbsent
                                << kAbsent << kAbsent << qint64(-1) << qint64(-1);
        };
        rejected("wrong checksum", "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6B");
        rejected("one changed digit", "$GPRMC,123519,A,4807.039,N,01131.000,E,022.4,084.4,230394,003.1,W*6A");
        rejected("one checksum digit", "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*4");
        rejected("checksum not hexadecimal",
                 "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*ZZ");
        rejected("another sentence", "$GPVTG,054.7,T,034.4,M,005.5,N,010.2,K*48");
        rejected("no dollar", "GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A");
        rejected("empty", "");
        rejected("dollar alone", "$");
        rejected("lower-case talker", "$gpRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W");
    }
    void sentencesReadIntoUnits() {
        QFETCH(QByteArray, text);
        QFETCH(bool, parses);
        QFETCH(int, type);
        QFETCH(bool, valid);
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        QFETCH(double, speed_mps);
        QFETCH(double, course);
        QFETCH(double, altitude);
        QFETCH(qint64, utc_ms);
        QFETCH(qint64, time_of_day);
        const std::optional<NmeaSentence> s = NmeaSentence::parse(text);
        QCOMPARE(s.has_value(), parses);
        if (!parses)
            return;
        QCOMPARE(int(s->type), type);
        QCOMPARE(s->isValid(), valid);
        QVERIFY2(matches(s->latitude_deg, latitude),
                 qPrintable(QString::number(s->latitude_deg.value_or(-999), 'g', 12)));
        QVERIFY(matches(s->longitude_deg, longitude));
        QVERIFY(matches(s->speed_mps, speed_mps));
        QVERIFY(matches(s->course_deg, course));
        QVERIFY(matches(s->altitude_m, altitude));
        QCOMPARE(s->utcMs().value_or(-1), utc_ms);
        QCOMPARE(s->time_of_day_ms ? qint64(*s->time_of_day_ms) : qint64(-1), time_of_day);
    }

    // The helper the reader tests build sentences with agrees with the textbook checksums.
    void theFixtureChecksumsAreTheTextbookOnes() {
        QCOMPARE(test::nmea("GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W"),
                 QByteArray("$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A"));
        QCOMPARE(test::nmea("GPRMC,,V,,,,,,,,,,N"), QByteArray("$GPRMC,,V,,,,,,,,,,N*53"));
    }

    // A receiver writes RMC and GGA for each fix: one fix, with the altitude of the GGA.
    // What the readers report as a damaged fix when parse() refuses it.
    void fixSentencesAreToldFromOtherText_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("fix_sentence");
        QTest::addColumn<bool>("reads");
        QTest::newRow("RMC") << test::nmea("GPRMC,100000.00,A,5211.4350,N,02047.3690,E,20.0,90.5,131226,,,A")
                             << true << true;
        QTest::newRow("GGA, other talker")
            << test::nmea("GNGGA,100000.00,5211.4350,N,02047.3690,E,1,08,0.9,110.5,M,,M,,") << true << true;
        QTest::newRow("RMC, wrong checksum")
            << QByteArray("$GPRMC,100000.00,A,5211.4350,N,02047.3690,E,20.0,90.5,131226,,,A*00") << true
            << false;
        QTest::newRow("GGA, wrong checksum")
            << QByteArray("$GPGGA,100000.00,5211.4350,N,02047.3690,E,1,08,0.9,110.5,M,,M,,*00") << true
            << false;
        QTest::newRow("GSA") << test::nmea("GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1") << false << false;
        QTest::newRow("too short") << QByteArray("$GPRM") << false << false;
        QTest::newRow("no dollar") << QByteArray("GPRMC,100000.00,A") << false << false;
        QTest::newRow("empty") << QByteArray() << false << false;
    }
    void fixSentencesAreToldFromOtherText() {
        QFETCH(QByteArray, text);
        QFETCH(bool, fix_sentence);
        QFETCH(bool, reads);
        QCOMPARE(NmeaSentence::looksLikeFixSentence(text), fix_sentence);
        QCOMPARE(NmeaSentence::parse(text).has_value(), reads);
    }

    void textSplitsIntoLines_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << QList<QByteArray>{"a", "", "b", ""};
        QTest::newRow("LF, no end after the last") << QByteArray("a\nb") << QList<QByteArray>{"a", "b"};
        QTest::newRow("CR") << QByteArray("a\rb\r") << QList<QByteArray>{"a", "b"};
        QTest::newRow("empty lines") << QByteArray("\n\nc") << QList<QByteArray>{"", "", "c"};
        QTest::newRow("nothing") << QByteArray() << QList<QByteArray>{};
    }
    void textSplitsIntoLines() {
        QFETCH(QByteArray, text);
        QFETCH(QList<QByteArray>, lines);
        TextLines reader(text);
        QList<QByteArray> found;
        QByteArrayView line;
        while (reader.next(line))
            found.append(line.toByteArray());
        QCOMPARE(found, lines);
    }

    void sentencesOfOneFixMakeOneFix() {
        NmeaFixBuilder builder;
        const auto add = [&builder](const char* body, std::uint32_t time_ms) {
            const auto s = NmeaSentence::parse(test::nmea(body));
            QVERIFY2(s, body);
            builder.add(*s, time_ms);
        };
        add("GPRMC,235958,A,4807.038,N,01131.000,E,10.0,90.0,311299,,", 0);
        add("GPGGA,235958,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", 0);
        add("GPGGA,235959,4807.100,N,01131.000,E,1,08,0.9,546.0,M,46.9,M,,", 1000); // GGA alone
        add("GPRMC,235959,A,4807.100,N,01131.000,E,10.0,90.0,311299,,", 1005);      // joins it
        add("GPGGA,000000,4807.200,N,01131.000,E,1,08,0.9,547.0,M,46.9,M,,", 2000); // past midnight
        add("GPRMC,,V,,,,,,,,,,N", 3000);
        add("GPGGA,,,,,,0,00,,,M,,M,,", 3000); // no time: tied by the moment written
        add("GPRMC,,V,,,,,,,,,,N", 4000);
        QCOMPARE(builder.fixCount(), std::size_t(5));
        const std::vector<GpsFix> fixes = builder.finish();
        QCOMPARE(fixes.size(), std::size_t(5));
        QCOMPARE(fixes[0].time_ms, 0u);
        QVERIFY(fixes[0].isValid());
        QCOMPARE(fixes[0].altitude_m, std::optional<double>(545.4));
        QVERIFY(fixes[0].speed_mps && std::abs(*fixes[0].speed_mps - 10 * kKnot) < 1e-12);
        QCOMPARE(fixes[0].utc_ms, std::optional<qint64>(utc(1999, 12, 31, 23, 59, 58)));
        QCOMPARE(fixes[1].time_ms, 1000u);
        QCOMPARE(fixes[1].altitude_m, std::optional<double>(546.0));
        QCOMPARE(fixes[1].course_deg, std::optional<double>(90.0));
        QCOMPARE(fixes[2].time_ms, 2000u);
        QVERIFY(fixes[2].isValid());
        QVERIFY(!fixes[2].speed_mps);
        QCOMPARE(fixes[2].utc_ms, std::optional<qint64>(utc(2000, 1, 1, 0, 0, 0)));
        QCOMPARE(fixes[3].time_ms, 3000u);
        QVERIFY(!fixes[3].isValid());
        QCOMPARE(fixes[3].latitude_deg, 0.0);
        QCOMPARE(fixes[4].time_ms, 4000u);
    }

    void fixesComeOutInTimeOrder() {
        NmeaFixBuilder builder;
        for (std::uint32_t t : {3000u, 1000u, 2000u}) {
            NmeaSentence s;
            s.time_of_day_ms = t;
            builder.add(s, t);
        }
        const std::vector<GpsFix> fixes = builder.finish();
        QCOMPARE(fixes.size(), std::size_t(3));
        QCOMPARE(fixes[0].time_ms, 1000u);
        QCOMPARE(fixes[2].time_ms, 3000u);
    }
    // Sentences with bytes changed, cut or with their checksums recomputed: whatever reads
    // lies within the ranges of its units.
    void damagedSentencesReadWithinRange() {
        const QList<QByteArray> bodies{"GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W",
                                       "GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,",
                                       "GNRMC,235959.250,A,3723.2475,S,12158.3416,W,0.0,,010120,,,A"};
        const QByteArray alphabet = "0123456789.,-+*$ANSEWVMe \r\n\0";
        QRandomGenerator random(4242);
        int read = 0;
        for (int round = 0; round < 30000; ++round) {
            QByteArray body = bodies[qsizetype(random.bounded(quint32(bodies.size())))];
            const int changes = 1 + int(random.bounded(4));
            for (int i = 0; i < changes; ++i)
                body[qsizetype(random.bounded(quint32(body.size())))] =
                    alphabet[qsizetype(random.bounded(quint32(alphabet.size())))];
            if (random.bounded(3) == 0)
                body.truncate(qsizetype(random.bounded(quint32(body.size()))));
            // Half keep the old checksum (mostly rejected), half get a matching one.
            const QByteArray text = random.bounded(2) ? test::nmea(body) : '$' + body + "*6A";
            const std::optional<NmeaSentence> s = NmeaSentence::parse(text);
            if (!s)
                continue;
            ++read;
            QVERIFY(!s->latitude_deg || (*s->latitude_deg >= -90 && *s->latitude_deg <= 90));
            QVERIFY(!s->longitude_deg || (*s->longitude_deg >= -180 && *s->longitude_deg <= 180));
            QCOMPARE(s->latitude_deg.has_value(), s->longitude_deg.has_value());
            QVERIFY(!s->isValid() || s->hasPosition());
            QVERIFY(!s->time_of_day_ms || *s->time_of_day_ms < 24u * 3600 * 1000);
            QVERIFY(!s->speed_mps || (*s->speed_mps >= 0 && std::isfinite(*s->speed_mps)));
            QVERIFY(!s->course_deg || (*s->course_deg >= 0 && *s->course_deg <= 360));
            QVERIFY(!s->altitude_m || std::isfinite(*s->altitude_m));
            QVERIFY(!s->date || s->date->isValid());
        }
        QVERIFY(read > 1000); // the loop reached the fields, not only the checksum check
    }
};

QTEST_GUILESS_MAIN(TestNmeaSentence)
#include "tst_nmea_sentence.moc"
