#include "core/sensor/GpsTimeline.h"

#include <QTest>

using namespace trevano;

namespace {

// One GPS record per start time; status 'V' for negative times (their absolute value).
GpsList records(const QList<qint64>& times) {
    GpsList list;
    for (qint64 t : times) {
        GpsInfo info;
        info.time_ms = std::uint32_t(qAbs(t));
        info.status = t < 0 ? 'V' : 'A';
        info.slot = std::uint32_t(list.size() * 11 + 1);
        list.push_back(info);
    }
    return list;
}

} // namespace

class TestGpsTimeline : public QObject {
    Q_OBJECT

private slots:
    // expected: per second up to the listed length, the index into the GPS list (-1 for
    // the placeholder); seconds after the list's end repeat its last value.
    void placement_data() {
        QTest::addColumn<QList<qint64>>("times");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("no GPS samples") << QList<qint64>{} << QList<int>{-1};
        QTest::newRow("1000 and 1900 ms") << QList<qint64>{1000, 1900} << QList<int>{-1, 0, 1, 1};
        QTest::newRow("second 0 twice") << QList<qint64>{0, 500, 2000} << QList<int>{0, 1, 2};
        QTest::newRow("three in one second")
            << QList<qint64>{3000, 3100, 3200} << QList<int>{-1, -1, -1, 0, 2};
        QTest::newRow("gap filled forward")
            << QList<qint64>{2000, 7000} << QList<int>{-1, -1, 0, 0, 0, 0, 0, 1};
        QTest::newRow("not valid records fill their second")
            << QList<qint64>{1000, -2000, 3000} << QList<int>{-1, 0, 1, 2};
        QTest::newRow("1 Hz from 50 ms") << QList<qint64>{50, 1050, 2050} << QList<int>{0, 1, 2};
    }
    void placement() {
        QFETCH(QList<qint64>, times);
        QFETCH(QList<int>, expected);
        const GpsList gps = records(times);
        GpsTimeline timeline;
        timeline.build(gps);
        // Well past the listed length: the last value holds for a recording of any length.
        for (std::size_t s = 0; s < 400; ++s) {
            const int want = expected[qMin<qsizetype>(qsizetype(s), expected.size() - 1)];
            QCOMPARE(timeline.recordIndex(s), want);
            QCOMPARE(timeline.isFilled(s), want >= 0);
            const GpsInfo& shown = timeline.at(s, gps);
            if (want >= 0)
                QCOMPARE(&shown, &gps[std::size_t(want)]);
            else
                QCOMPARE(&shown, &GpsTimeline::placeholder());
        }
    }

    void aFixOnTheEquatorCounts() {
        GpsList gps = records({0, 2000});
        gps[0].latitude = 0.0; // a real fix at latitude 0 is not an empty second
        gps[0].longitude = 10.0;
        GpsTimeline timeline;
        timeline.build(gps);
        QCOMPARE(timeline.recordIndex(0), 0);
        QCOMPARE(timeline.recordIndex(1), 0);
        QCOMPARE(timeline.recordIndex(2), 1);
    }

    // The timeline once ended at second 210 and dropped later records; it has no end now.
    void recordsLateInLongRecordingsArePlaced() {
        const GpsList gps = records({209000, 210000, 210500, 211000, 400000});
        GpsTimeline timeline;
        timeline.build(gps);
        QCOMPARE(timeline.recordIndex(208), -1);
        QCOMPARE(timeline.recordIndex(209), 0);
        QCOMPARE(timeline.recordIndex(210), 1);
        QCOMPARE(timeline.recordIndex(211), 2); // 210500: second 210 is taken, moves on
        QCOMPARE(timeline.recordIndex(212), 3); // 211000: second 211 is taken, moves on
        QCOMPARE(timeline.recordIndex(399), 3);
        QCOMPARE(timeline.recordIndex(400), 4);
        QCOMPARE(timeline.placedSeconds(), std::size_t(401));
        QCOMPARE(timeline.recordIndex(7199), 4);
        QCOMPARE(&timeline.at(7199, gps), &gps[4]);
    }

    // Two hours of 1 Hz fixes: every second shows its own fix, the last one included.
    void twoHoursOfFixes() {
        QList<qint64> times;
        for (qint64 s = 0; s < 7200; ++s)
            times << s * 1000 + 50;
        const GpsList gps = records(times);
        GpsTimeline timeline;
        timeline.build(gps);
        QCOMPARE(timeline.placedSeconds(), std::size_t(7200));
        for (std::size_t s = 0; s < 7200; ++s)
            QCOMPARE(timeline.recordIndex(s), int(s));
        QCOMPARE(timeline.recordIndex(7200), 7199);
    }

    // Times near the end of the 32-bit range place and look up without wrapping around.
    void largestTimes() {
        const GpsList gps = records({1000, 4294967295, 4294967000});
        GpsTimeline timeline;
        timeline.build(gps);
        QCOMPARE(timeline.recordIndex(4294966), 0);
        QCOMPARE(timeline.recordIndex(4294967), 1);
        QCOMPARE(timeline.recordIndex(4294968), 2); // second 4294967 is taken: moves on
        QCOMPARE(timeline.placedSeconds(), std::size_t(4294969));
    }

    void placeholder() {
        const GpsInfo& p = GpsTimeline::placeholder();
        QCOMPARE(p.status, 'A');
        QCOMPARE(p.latitude, 0.0);
        QCOMPARE(p.longitude, 0.0);
        QVERIFY(p.sentence.isEmpty() && p.date_time.isEmpty());
        GpsTimeline timeline;
        timeline.build(records({1000}));
        timeline.clear();
        QCOMPARE(timeline.recordIndex(5), GpsTimeline::kPlaceholder);
        QCOMPARE(&timeline.at(500, {}), &p); // nothing placed: the placeholder
        QCOMPARE(timeline.placedSeconds(), std::size_t(0));
    }
};

QTEST_GUILESS_MAIN(TestGpsTimeline)
#include "tst_gps_timeline.moc"
